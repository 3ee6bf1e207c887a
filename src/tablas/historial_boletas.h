#pragma once
#include <QDateTime>
#include <QString>
#include <vector>

#include "data/money.h"

namespace db {
class Transaction;
}

// Table "historial_boletas": every slip run for a sending of a period (the whole amount or,
// for a complementary slip, the difference over an earlier printed one). Rows are only added.
namespace historial_boletas {

struct HistorialBoleta {
    QString periodo;
    int numero = 0;  // the sending the slip belongs to
    QDateTime fecha;
    db::Money importe;
    bool complementaria = false;
};

void agregar(db::Transaction& tr, const HistorialBoleta& f);
// The slips of a period, oldest first.
std::vector<HistorialBoleta> delPeriodo(db::Transaction& tr, const QString& periodo);
// The slips of every period.
std::vector<HistorialBoleta> todas(db::Transaction& tr);

}  // namespace historial_boletas
