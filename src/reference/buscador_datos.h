#pragma once
#include <QString>

#include "tablas/listado.h"

namespace db {
class Transaction;
}

// The search dialog's modes: the list each one shows, read through its table's module.
namespace buscador_datos {

struct Modo {
    const char* tipo;     // the key given to PrepararBusqueda
    const char* caption;  // the dialog's caption
    // The mode's rows for a search pattern ("%" lists them all).
    tablas::Listado (*leer)(db::Transaction& tx, const QString& patron);
};

// The mode of a key ("concepto", "localidad", "afiliado", "periodo"); nullptr for any other.
const Modo* modoDe(const QString& tipo);

}  // namespace buscador_datos
