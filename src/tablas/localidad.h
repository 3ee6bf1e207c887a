#pragma once
#include <QString>
#include <optional>
#include <vector>

namespace db {
class Transaction;
}

namespace tablas {

struct Listado;

// A row of "localidad", in the table's column order.
struct Localidad {
    QString codigo;  // the key: 3 characters, compared as stored
    QString nombre;
    QString codpostal;
    QString provincia;
    bool operator==(const Localidad&) const = default;
};

namespace localidad {

// The locality's name, nothing when no locality has that code.
std::optional<QString> nombre(db::Transaction& tx, const QString& codigo);
// Every locality in code order.
std::vector<Localidad> todas(db::Transaction& tx);
// Writes the name, postal code and province of the row whose code is `codigoAnterior`; the
// code itself is never changed (a code without a row changes nothing).
void modificar(db::Transaction& tx, const QString& codigoAnterior, const Localidad& nueva);
// Every column of the localities whose name, in upper case, is like `patron`, by name.
Listado buscarPorNombre(db::Transaction& tx, const QString& patron);

}  // namespace localidad
}  // namespace tablas
