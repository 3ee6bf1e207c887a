#pragma once
#include <QString>

namespace db {
class Database;
}

// Fresh databases for tests: copies of template databases built from the scripts in db/
// (under the build folder, once per test run).
namespace testdb {

// Prepares the embedded engine once per test process (its own root and lock folder).
void initEmbedded();

QString sourceDir();                      // the project's source folder
QString scriptPath(const QString& name);  // db/<name>

// Builds every template database anew; the test run does it first (the test programs build a
// missing one themselves, so each runs on its own too).
void buildTemplates();

// Creates <dir>/<fileName> from db/local_schema.sql (and db/local_seed.sql when seed is true).
QString createLocalDatabase(const QString& dir, bool seed = true, const QString& fileName = "norvalia.fdb");
// Creates <dir>/<fileName> from db/union_schema.sql.
QString createUnionDatabase(const QString& dir, const QString& fileName = "union.fdb");

// Runs one or more ";"-separated statements against a database file and commits.
void exec(const QString& databaseFile, const QString& sql);
// First column of the first row of a select, as text ("" when no row), on a connection of its
// own or on one already open (a server's).
QString scalar(const QString& databaseFile, const QString& sql);
QString scalar(db::Database& database, const QString& sql);
int count(const QString& databaseFile, const QString& table, const QString& where = QString());

}  // namespace testdb
