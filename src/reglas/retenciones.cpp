/*
 * Computes a worksheet line's withholdings and total from its salary, and keeps the column boxes
 * as exact four-decimal sums. Every change goes through Totales::agregar or quitar, which update
 * sumas_ and then call redondear. So columnas and total are rebuilt from the exact sums each time
 * and are never added up from rounded figures.
 */
#include "reglas/retenciones.h"

#include <stdexcept>
#include <vector>

namespace settlement {

std::optional<db::Decimal> porcentaje(const std::vector<Concepto>& conceptos, int codigo) {
    for (const Concepto& c : conceptos)
        if (c.codigo == codigo) return c.valor;
    return std::nullopt;
}

Retenciones calcularRetenciones(db::Decimal sueldo, bool afiliado, db::Decimal porcentajeCuota,
                                db::Decimal porcentajeContribucion) {
    Retenciones r;
    r.cuotaSindical = afiliado ? sueldo.porcentaje(porcentajeCuota) : db::Decimal();
    r.contribucionSolidaria = sueldo.porcentaje(porcentajeContribucion);
    return r;
}

ImportesLinea conSueldo(ImportesLinea linea, db::Decimal sueldo, db::Decimal porcentajeCuota,
                        db::Decimal porcentajeContribucion) {
    // A zero salary keeps the withholdings already on the line; only the total is recomputed.
    if (!sueldo.isZero()) {
        const Retenciones r = calcularRetenciones(sueldo, linea.afiliado, porcentajeCuota, porcentajeContribucion);
        linea.importes.cuotaSindical = r.cuotaSindical;
        linea.importes.contribucionSolidaria = r.contribucionSolidaria;
    }
    return conTotal(linea);
}

ImportesLinea conTotal(ImportesLinea linea) {
    linea.total = reglas::totalLinea(linea.importes);
    return linea;
}

db::Money redondearCentavos(db::Decimal valor) { return valor.centsHalfAwayFromZero(); }

reglas::Importes aporteDe(const reglas::ImportesExactos& linea) {
    return linea.convertidos<db::Money>([](db::Decimal v) {
        try {
            return v.roundHalfEven();
        } catch (const std::out_of_range&) {
            return db::Money();
        }
    });
}

void Totales::agregar(const reglas::ImportesExactos& linea) { agregar(aporteDe(linea)); }

void Totales::agregar(const reglas::Importes& linea) {
    sumas_ += linea;
    redondear();
}

void Totales::quitar(const reglas::Importes& linea) {
    sumas_ += -linea;
    redondear();
}

void Totales::redondear() {
    columnas = sumas_.convertidos<db::Money>([](db::Money m) { return m.roundedToCents(); });
    // The total is taken from the exact sums, each deposited column rounded once.
    total = reglas::importeDeposito(sumas_);
}

}  // namespace settlement
