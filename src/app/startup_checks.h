#pragma once
#include <QString>

class TDataModule1;
namespace db {
class DbError;
class Statement;
}  // namespace db

// Points ibd1 at `path` and opens it. Returns "" on success, otherwise the message that
// tells the user which file could not be opened and why (the program then ends).
QString abrirBaseLocal(TDataModule1& dm, const QString& path);
// The message of a local database file that exists but does not open: the file, then the
// Spanish sentence of a common cause (the file not writable, the disk full...) with
// Firebird's text under it, or Firebird's text alone as the reason.
QString mensajeBaseLocalNoAbre(const QString& path, const db::DbError& e);

// Whether the company's data have been entered (a row in "empresa"), read through the
// local database's shared statement, which is left closed.
bool hayEmpresa(db::Statement& sqldm);
