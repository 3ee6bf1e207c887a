#pragma once
#include <QDate>
#include <QDialog>
#include <optional>

namespace widgets {
class DateBox;
}

// A small modal question for one day (the deposit day, the payment day), shown through the
// modal seam. Its date box is named "fecha".
class DialogoFecha : public QDialog {
    Q_OBJECT
public:
    DialogoFecha(QWidget* parent, const QString& titulo, const QString& pregunta, const QDate& inicial);
    widgets::DateBox* fecha = nullptr;

    // The day chosen, or nothing when the question was cancelled or left empty.
    static std::optional<QDate> pedir(QWidget* parent, const QString& titulo, const QString& pregunta,
                                      const QDate& inicial);
};
