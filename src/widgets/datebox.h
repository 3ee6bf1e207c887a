#pragma once
#include <QDate>
#include <QLineEdit>

namespace widgets {

// A date typed as dd/mm/yyyy. Day zero of the date system (30 December 1899) is shown as an
// empty box, and an empty box gives day zero. A partly typed or impossible date cannot be
// left (the box says so and keeps the focus), so a typed date is never silently lost.
class DateBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);

    QDate date() const;            // day zero when empty (or, if ever read so, when invalid)
    void setDate(const QDate& d);  // day zero and invalid dates show as empty
    bool isEmptyDate() const;
    bool isValidInput() const;  // empty, or a real date

    static QString refusalText();
    // The text a date shows as ("" for day zero); the parsing of a shown text.
    static QString toText(const QDate& d);
    static QDate fromText(const QString& shown, bool* ok = nullptr);

private:
    bool allowLeave(Qt::FocusReason reason);
    bool refusing_ = false;
};

}  // namespace widgets
