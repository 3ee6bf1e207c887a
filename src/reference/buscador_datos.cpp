/*
 * Maps each search type name to its window caption and the function that reads its rows; modoDe()
 * scans the table in order and returns the first entry whose name matches exactly, or nullptr when
 * none does.
 */
#include "reference/buscador_datos.h"

#include "tablas/conceptos.h"
#include "tablas/enviado.h"
#include "tablas/legajos.h"
#include "tablas/localidad.h"

namespace buscador_datos {

namespace {
const Modo kModos[] = {
    {"concepto", "Busqueda de Conceptos", &tablas::conceptos::buscarPorNombre},
    {"localidad", "Busqueda en localidades", &tablas::localidad::buscarPorNombre},
    {"afiliado", "Buscando Legajos", &tablas::legajos::buscarPorNombre},
    {"periodo", "Buscando Periodos no enviados",
     [](db::Transaction& tx, const QString& /*patron*/) { return tablas::enviado::sinEnviar(tx); }},
};
}  // namespace

const Modo* modoDe(const QString& tipo) {
    for (const Modo& m : kModos)
        if (tipo == QLatin1String(m.tipo)) return &m;
    return nullptr;
}

}  // namespace buscador_datos
