#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace db {
class Database;
}

// The tables of a database and their columns in order: what decides whether a file is this
// program's local database (inserts name no columns, so the order is part of the format).
namespace esquema {

struct Tabla {
    QString nombre;
    QStringList columnas;
    // Each column's type, in the same order, written as the script writes it, lower case and
    // without blanks: "varchar(11)", "integer", "numeric(18,4)", "date". Empty when not read.
    QStringList tipos = {};
    bool operator==(const Tabla&) const = default;
};
using Esquema = std::vector<Tabla>;

// The tables a script creates, in the script's order. Quoted names keep their case,
// unquoted ones are upper-cased as the server does; constraints are not columns.
Esquema leerScript(const QString& script);

// The local schema the program was built with (db/local_schema.sql, carried inside it).
const Esquema& delPrograma();

// The user tables of an open database (views left out), read from the system tables.
Esquema leerBase(db::Database& base);

// Empty when every expected table is found with exactly its columns in their order and of
// their types, and no other table is there; otherwise what is missing, different or
// unknown, one line per table or column.
QString diferencias(const Esquema& esperado, const Esquema& encontrado);

// Databases made before an index was added to the schema get it on opening: the stored
// lines' period, which the save, the recall and the list read by. Returns the indexes made;
// a database that cannot take them (read-only, say) still works, only slower.
QStringList agregarIndicesFaltantes(db::Database& base);
// The names of those indexes: a database without them is still this program's.
const QStringList& indicesAgregados();

// Tables the schema gained after databases were in use: a database or a backup without them
// is still this program's, and gets them, with their indexes, when the program opens it.
const QStringList& tablasAgregadas();
// Creates the added tables a database lacks, from the program's own script. Returns the
// tables made; throws db::DbError when the database refuses them.
QStringList agregarTablasFaltantes(db::Database& base);
QStringList agregarTablasFaltantes(const QString& archivo);
// The program's schema as a database read as `encontrado` must have it: without the added
// tables it lacks, which it gets on opening.
Esquema delProgramaPara(const Esquema& encontrado);

}  // namespace esquema
