#pragma once
#include <QString>

#include "data/money.h"

class QWidget;
namespace db {
class Transaction;
}

// "Imprimir Boleta" after a sending: when the period's last sending declares more than an
// earlier one whose slip was already printed, the user may print a complementary slip for
// the difference only (same template, due date and bar-code rules, marked "COMPLEMENTARIA -
// envio N") instead of the whole slip. Otherwise the whole slip of `importe` is printed.
// Returns true when a slip was run and recorded.
bool imprimirBoletaDelEnvio(QWidget* parent, const QString& periodo, db::Money importe, db::Transaction& tr);

// The question asked, for a difference over a printed slip.
QString preguntaComplementaria(db::Money diferencia, int envio, int envioImpreso);
