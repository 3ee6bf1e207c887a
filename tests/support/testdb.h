#pragma once
#include <QString>

// Fresh databases for tests, built from the scripts in db/ inside a temporary folder.
namespace testdb {

// Prepares the embedded engine once per test process (its own root and lock folder).
void initEmbedded();

QString sourceDir();                      // the project's source folder
QString scriptPath(const QString& name);  // db/<name>

// Creates <dir>/<fileName> from db/local_schema.sql (and db/local_seed.sql when seed is true).
QString createLocalDatabase(const QString& dir, bool seed = true, const QString& fileName = "norvalia.fdb");
// Creates <dir>/<fileName> from db/union_schema.sql.
QString createUnionDatabase(const QString& dir, const QString& fileName = "union.fdb");

// Runs one or more ";"-separated statements against a database file and commits.
void exec(const QString& databaseFile, const QString& sql);
// First column of the first row of a select, as text ("" when no row).
QString scalar(const QString& databaseFile, const QString& sql);
int count(const QString& databaseFile, const QString& table, const QString& where = QString());

}  // namespace testdb
