#pragma once
#include <QDate>
#include <QString>
#include <vector>

#include "data/money.h"

namespace db {
class Transaction;
}

// Table "tasa_interes": the monthly late-payment rates the office keeps.
namespace tasa_interes {

struct TasaInteres {
    QDate desde;     // first day the rate is valid; it holds until the next row's day
    db::Money tasa;  // monthly rate in percent, four decimals (4.5 is 4,5 % a month)
    QString fuente;  // where the rate comes from ("BNA tasa activa")
};

// Every row, oldest first.
std::vector<TasaInteres> leerTodas(db::Transaction& tr);
// Records the row, replacing the one of the same day.
void grabar(db::Transaction& tr, const TasaInteres& fila);
void borrar(db::Transaction& tr, const QDate& desde);

}  // namespace tasa_interes
