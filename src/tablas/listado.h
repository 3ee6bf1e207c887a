#pragma once
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {
class Statement;
}

namespace tablas {

// The rows of a list shown as they come, column by column: the search dialog's lists.
struct Listado {
    QStringList nombres;                       // the statement's columns, in order
    std::vector<std::vector<QVariant>> filas;  // every row, values in column order
};

// Executes the statement, reads every row and closes it.
Listado leerListado(db::Statement& st);

}  // namespace tablas
