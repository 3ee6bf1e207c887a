#pragma once
#include <QString>

#include "envio/mensajes_envio.h"

namespace db {
class Database;
}  // namespace db

namespace envio {

class Corrida;
class CorteDelEnvio;

// The commit stage of a sending whose rows are all on the server, in the export file and in
// the local transaction. The file is completed first, so that a file that cannot be completed
// leaves nothing committed; then the sending's note is committed locally on its own; then the
// server commits, so that a period is never marked as sent while the union has nothing of it;
// then the local mark, whose transaction removes the note; then the file takes its final name.
// When the server's answer to its commit is lost, the server is asked on a new connection
// whether it took the sending, not guessed. Returns how the sending ended (Completo or
// CompletoSinArchivo when it went through); the caller rolls back and reports.
Final confirmar(Corrida& corrida, CorteDelEnvio& corte);

// Removes the sending's note once the server is known not to hold the sending; a failure
// leaves it for the next start or sending, which find the server without it.
void soltarNota(db::Database& local, const QString& periodo) noexcept;

}  // namespace envio
