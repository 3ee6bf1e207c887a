#pragma once
#include <QString>
#include <vector>

namespace db {
class Database;
}

// Every object a database holds besides its rows (tables and their columns, indexes,
// constraints, triggers, procedures, functions, packages, exceptions, generators, domains,
// blob filters, collations, roles, files, user mappings and grants), described so that two
// databases made from the same script by the same engine describe alike: what decides
// whether a restored backup holds anything the program did not put there. A backup can carry
// code (a trigger, an index's expression) or reach outside (an external table, a UDF, a grant
// to another user); the program's schema has none of those.
namespace objetos {

struct Objeto {
    QString clave;        // what it is, free of the names the engine makes up ("RDB$PRIMARY3", "INTEG_7")
    QString descripcion;  // the rest of what it is: two objects with the same key differ when this does
    QString frase;        // how the user reads it: "el disparador \"x\" de la tabla \"t\""
    QString tabla;        // the table it belongs to; empty for the others
};
using Objetos = std::vector<Objeto>;

// Reads them from the system tables of an open database; throws db::DbError.
Objetos describir(db::Database& base);

// Lines for the user, one per object: what `encontrado` has that `programa` has not or has
// otherwise, and what it lacks, except the tables added to the schema later (and what belongs
// to them) and the indexes the program adds by itself on opening, which an older database lacks.
QString diferencias(const Objetos& programa, const Objetos& encontrado);

// The objects of a fresh database made from the program's own script by this engine, built
// once per process inside a private folder made in `carpetaDeTrabajo`; throws db::DbError.
const Objetos& delPrograma(const QString& carpetaDeTrabajo);

// The differences of an open database (opened with its database triggers off) from the
// program's; empty when it holds only the program's objects.
QString ajenos(db::Database& base, const QString& carpetaDeTrabajo);

}  // namespace objetos
