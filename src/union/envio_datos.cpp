/*
 * Reads the period's "enviado" row in the given transaction, which it activates, and sorts it
 * three ways: no row, a sent flag of 1, or anything else (a null flag counts as unsent).
 */
#include "union/envio_datos.h"

#include "data/transaction.h"
#include "tablas/enviado.h"

namespace envio {

EstadoLocalPeriodo estadoLocalPeriodo(db::Transaction& texporta, const QString& periodo) {
    texporta.setActive(true);
    const std::optional<tablas::Enviado> fila = tablas::enviado::leer(texporta, periodo);
    if (!fila) return EstadoLocalPeriodo::NoLiquidado;
    return fila->enviado.value_or(0) == 1 ? EstadoLocalPeriodo::Enviado : EstadoLocalPeriodo::Liquidado;
}

}  // namespace envio
