#pragma once
#include <QString>

namespace db {

class Database;

// Runs a script of ";"-terminated statements (no procedures). Each DDL statement is committed
// at once so that tables exist before the rows that follow; the rows are committed at the end.
// "--" line comments are skipped.
void runSqlScript(Database& database, const QString& scriptText);
void runSqlScriptFile(Database& database, const QString& path);

}  // namespace db
