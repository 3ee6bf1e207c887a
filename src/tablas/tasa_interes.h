#pragma once
#include <QDate>
#include <QString>
#include <vector>

#include "data/money.h"
#include "reglas/interes.h"

namespace db {
class Transaction;
}

// Table "tasa_interes": the monthly late-payment rates the office keeps.
namespace tasa_interes {

// Every row, oldest first.
std::vector<TasaInteres> leerTodas(db::Transaction& tr);
// Records the row, replacing the one of the same day.
void grabar(db::Transaction& tr, const TasaInteres& fila);
void borrar(db::Transaction& tr, const QDate& desde);

}  // namespace tasa_interes
