#pragma once
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {
class Statement;
}

// The search dialog's queries: one statement per mode, and the reading of its rows.
namespace buscador_datos {

struct Modo {
    const char* tipo;     // the key given to PrepararBusqueda
    const char* caption;  // the dialog's caption
    const char* sql;
    bool conParametro;  // the statement takes the search pattern as its first parameter
};

// The mode of a key ("concepto", "localidad", "afiliado", "periodo"); nullptr for any other.
const Modo* modoDe(const QString& tipo);

// Sets the mode's statement on `st`, with `patron` as its first parameter when it takes one.
void prepararConsulta(db::Statement& st, const Modo& modo, const QString& patron);

struct Filas {
    QStringList nombres;                       // the statement's columns, in order
    std::vector<std::vector<QVariant>> filas;  // every row, values in column order
};
// Executes the statement, reads every row and closes it.
Filas leerFilas(db::Statement& st);

}  // namespace buscador_datos
