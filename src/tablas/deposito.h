#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace db {
class Transaction;
}

// Table "deposito": the day each sent period was deposited.
namespace deposito {

struct Deposito {
    QString periodo;  // "mmaa"
    QDate fecha;
};

std::vector<Deposito> leerTodas(db::Transaction& tr);
std::optional<QDate> fechaDe(db::Transaction& tr, const QString& periodo);
// Records or replaces the period's deposit day.
void registrar(db::Transaction& tr, const Deposito& fila);
void anular(db::Transaction& tr, const QString& periodo);

}  // namespace deposito
