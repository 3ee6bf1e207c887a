#pragma once
#include <QString>

// The checks a restored database passes before it may replace the program's own.
namespace backup {

// Opens a database file with its database triggers off and checks that it is online, that
// every table of its own can be read, that it is this program's local database (the tables of
// the shipped schema and no other, with their columns in order and of their types, and no
// object the schema does not define: see objetos_base.h) and that every company CUIT is
// eleven digits; false (with the reason) otherwise. A database made before a table was added
// to the schema is accepted and gets the table.
bool checkRestoredDatabase(const QString& file, QString* reason = nullptr);
// The same check of the objects alone, for a restore without rows: nothing is read or added.
bool checkRestoredObjects(const QString& file, QString* reason = nullptr);

}  // namespace backup
