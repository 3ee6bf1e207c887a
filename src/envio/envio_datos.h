#pragma once
#include <QString>
#include <QStringList>

#include "envio/envio.h"

namespace db {
class Database;
class Transaction;
}  // namespace db

namespace norvalia {
class Conexion;
}  // namespace norvalia

// What the send window asks of the local database before a sending.
namespace envio {

// What the local database says of a period before it is sent: not settled, settled, or
// settled and already sent. Starts the send window's local transaction if needed and leaves
// it active (the caller ends it, after its questions).
enum class EstadoLocalPeriodo { NoLiquidado, Liquidado, Enviado };
EstadoLocalPeriodo estadoLocalPeriodo(db::Transaction& texporta, const QString& periodo);

// A sending cut off in its commit (the program killed or ended by a signal, a power cut, the
// commit's answer lost) left a note in the local database (table "envio_pendiente") that
// names its transaction on the union's server. The next start and the next sending ask the
// server, on a connection of their own, whether that transaction committed, and make the
// local side agree with it.
struct Resolucion {
    QStringList mensajes;       // one for each sending found, for the user
    bool sinVerificar = false;  // a sending the server could not tell about yet: its note stays
};

// Each sending noted in `local`: when the union's server holds it, the period is marked as
// sent on the sending's day, its history row and lines are written as the sending would
// have, and its export file is put in place (unless the local rows changed since: then what
// was sent cannot be told, and only the note goes); when the server does not hold it, the
// note goes and nothing else changes. The mark, the history and the removal of the note are one local
// transaction. A sending the server cannot tell about within `op.plazoRespuesta` (unreachable,
// or its transaction still running there) keeps its note. `servidor` gives the union's server
// and its link settings; it is not opened.
Resolucion resolverInterrumpidos(db::Database& local, const norvalia::Conexion& servidor, const OpcionesEnvio& op);
// The same, given the union's database (its link configured, not opened) instead of its connection.
Resolucion resolverInterrumpidos(db::Database& local, db::Database& servidor, const OpcionesEnvio& op);

}  // namespace envio
