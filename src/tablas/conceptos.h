#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "data/money.h"

namespace db {
class Transaction;
}

namespace tablas {

// A row of "conceptos", a withholding concept, in the table's column order.
struct Concepto {
    QString codigo;  // as typed: the key, not trimmed (the column is an integer)
    QString nombre;
    db::Money valor;  // the percentage; none reads as 0
    bool afiliados = false;
};

namespace conceptos {

// The concept of a code, nothing when there is none.
std::optional<Concepto> leer(db::Transaction& tx, const QString& codigo);
// Every concept, by code.
std::vector<Concepto> todos(db::Transaction& tx);
// Writes the concept under its code, replacing an existing one.
void grabar(db::Transaction& tx, const Concepto& c);
void borrar(db::Transaction& tx, const QString& codigo);

}  // namespace conceptos
}  // namespace tablas

// The search dialog's list of concepts.
namespace tablas {
struct Listado;
namespace conceptos {
// Every column of the concepts whose name, in upper case, is like `patron`, by name.
Listado buscarPorNombre(db::Transaction& tx, const QString& patron);
}  // namespace conceptos
}  // namespace tablas
