/*
 * Thin wrappers over the "enviado" and company tables for the slip windows. Each call works on the
 * caller's transaction, and only leerPeriodos puts its read inside a unit of work of its own.
 */
#include "boletas/boleta_datos.h"

#include "data/transaction.h"

namespace boleta_datos {

std::vector<tablas::Enviado> leerPeriodos(db::Transaction& tr) {
    const db::UnitOfWork lectura(tr);
    return tablas::enviado::todosPorTextoDescendente(tr);
}

std::optional<tablas::Empresa> leerEmpresa(db::Transaction& tr) { return tablas::empresa::leer(tr); }

std::optional<db::Money> importeDelPeriodo(db::Transaction& tr, const QString& periodo) {
    const std::optional<tablas::Enviado> fila = tablas::enviado::leer(tr, periodo);
    if (!fila) return std::nullopt;
    // A period row with no stored amount gives a zero amount, unlike a missing row, which gives
    // nothing.
    return fila->importe.value_or(db::Money());
}

void marcarImpresa(db::Transaction& tr, const QString& periodo) { tablas::enviado::marcarImpresa(tr, periodo); }

}  // namespace boleta_datos
