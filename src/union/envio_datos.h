#pragma once
#include <QString>

namespace db {
class Transaction;
}  // namespace db

// What the send window asks of the local database before a sending.
namespace envio {

// What the local database says of a period before it is sent: not settled, settled, or
// settled and already sent. Starts the send window's local transaction if needed and leaves
// it active (the caller ends it, after its questions).
enum class EstadoLocalPeriodo { NoLiquidado, Liquidado, Enviado };
EstadoLocalPeriodo estadoLocalPeriodo(db::Transaction& texporta, const QString& periodo);

}  // namespace envio
