#pragma once
#include <QDate>
#include <QString>

#include "report/report.h"
#include "reglas/boleta.h"
#include "reglas/interes.h"

class QWidget;
namespace db {
class Transaction;
}

// The slip of a period paid after its due date: it falls due on the payment day and states
// the capital plus the late-payment interest (the bar code takes that amount under its own
// rule); a second page breaks the interest down.
namespace boleta_atrasada {

// The slip re-dated to the payment day, for the listed period ("mm/20aa").
boleta::Boleta redatar(const QString& razon, const QString& cuit, const QString& periodoListado,
                       const interes::Calculo& c, const QLocale& locale = QLocale());
// The report's data: alias "BB" with the slip, alias "IN" with the breakdown.
report::Data datos(const boleta::Boleta& b, const interes::Calculo& c, const QLocale& locale = QLocale());

// From the slip window: when the period ("mm/20aa") is past its due date on `hoy`, asks the
// payment day (today by default), computes the interest from the rates kept on `tr`, runs the
// slip and its breakdown, and marks the period as printed. Returns nothing when the period is
// not late (the caller prints the plain slip); otherwise whether the slip was printed.
std::optional<bool> imprimirSiVencida(QWidget* parent, db::Transaction& tr, const QString& razon, const QString& cuit,
                                      const QString& periodoListado, db::Money capital, const QDate& hoy);

}  // namespace boleta_atrasada
