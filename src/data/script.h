#pragma once
#include <QString>

namespace db {

class Database;

// Runs a script of ";"-terminated statements (no procedures), each committed on its own so
// that tables exist before the rows that follow. "--" line comments are skipped.
void runSqlScript(Database& database, const QString& scriptText);
void runSqlScriptFile(Database& database, const QString& path);

}  // namespace db
