#pragma once
#include <QString>
#include <vector>

#include "tablas/localidad.h"

namespace db {
class Transaction;
}

// The localities window's data work, within its transaction, which the window keeps open for
// its whole life and rolls back at the end.
namespace localidad_datos {

using Localidad = tablas::Localidad;

// Every locality in code order.
std::vector<Localidad> leerTodas(db::Transaction& Tlocalidad);
// Posts an edited row: the row is found by its code as it was before the edit, and the code
// itself is not changed.
void modificar(db::Transaction& Tlocalidad, const QString& codigoAnterior, const Localidad& nueva);

}  // namespace localidad_datos
