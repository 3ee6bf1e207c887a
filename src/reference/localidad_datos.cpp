/*
 * Passes the localities window's reads and writes straight to the table layer, on the transaction
 * the caller gives.
 */
#include "reference/localidad_datos.h"

namespace localidad_datos {

std::vector<Localidad> leerTodas(db::Transaction& Tlocalidad) { return tablas::localidad::todas(Tlocalidad); }

void modificar(db::Transaction& Tlocalidad, const QString& codigoAnterior, const Localidad& nueva) {
    tablas::localidad::modificar(Tlocalidad, codigoAnterior, nueva);
}

}  // namespace localidad_datos
