#pragma once
#include <QDateTime>
#include <QString>
#include <vector>

namespace db {
class Transaction;
}

// Table "envio_pendiente": a sending whose commit on the union's server is under way. Its row
// is committed on its own just before that commit and removed in the transaction that marks
// the period as sent; a row found at any other time is a sending cut off there, which the
// union's server is asked about.
namespace envio_pendiente {

struct EnvioPendiente {
    QString periodo;         // "mmaa"
    int numero = 0;          // the number the sending takes in the period's history
    qint64 transaccion = 0;  // the sending's transaction on the union's server
    QString cuit;            // the company as the union's log row names it
    QDateTime fecha;         // the sending's day and time, as its history keeps them
    QString sha256;          // hex digest of the export file as sent
};

void agregar(db::Transaction& tr, const EnvioPendiente& f);
void quitar(db::Transaction& tr, const QString& periodo);
// Every sending cut off in its commit, oldest first.
std::vector<EnvioPendiente> todos(db::Transaction& tr);

}  // namespace envio_pendiente
