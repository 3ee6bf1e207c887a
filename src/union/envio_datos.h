#pragma once
#include <QString>

namespace db {
class Statement;
class Transaction;
}  // namespace db

// What the send window asks of the local database before a sending.
namespace envio {

// What the local database says of a period before it is sent: not settled, settled, or
// settled and already sent. Reads through the send window's own statement and leaves its
// transaction as it was (the caller ends it).
enum class EstadoLocalPeriodo { NoLiquidado, Liquidado, Enviado };
EstadoLocalPeriodo estadoLocalPeriodo(db::Transaction& texporta, db::Statement& sqlexporta, const QString& periodo);

}  // namespace envio
