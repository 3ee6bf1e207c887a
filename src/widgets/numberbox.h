#pragma once
#include <QLineEdit>

#include "data/decimal.h"

namespace widgets {

// A number shown through a display format ("##,##0.00": thousands grouped, two decimals)
// while the box does not have the focus, and as the plain number while it is edited.
// Only digits, one decimal separator ("." and "," both give the locale's) and a leading
// minus can be typed or pasted, with at most twelve digits before the separator (the money
// columns hold no more); the value keeps every decimal typed, the format only rounds what
// is shown.
class NumberBox : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberBox(QWidget* parent = nullptr);

    // The number exactly as typed: no double ever carries it.
    db::Decimal value() const { return value_; }
    void setValue(db::Decimal v);
    void setDisplayFormat(const QString& format);
    const QString& displayFormat() const { return format_; }
    // Whole numbers only (no decimal separator can be typed).
    void setIntegerOnly(bool on) { integerOnly_ = on; }

    // FormatFloat-style formatting: "0" a digit always shown, "#" a digit shown when needed,
    // "," anywhere before the point groups thousands. An empty format gives the shortest text.
    static QString format(db::Decimal v, const QString& fmt);
    // The plain text of a value as it is edited ("1234,5" in a comma locale).
    static QString editingText(db::Decimal v);
    static constexpr int kMaxWholeDigits = 12;
    // Reads what the user typed; "" and "-" read as 0. Grouping, exponents and more than
    // kMaxWholeDigits whole digits are not accepted.
    static db::Decimal parse(const QString& text, bool* ok = nullptr);

signals:
    void valueChanged(db::Decimal value);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showValue();
    db::Decimal value_;
    QString format_;
    bool integerOnly_ = false;
    bool edited_ = false;
};

}  // namespace widgets
