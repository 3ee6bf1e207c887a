#include "settlement/retenciones.h"

#include <cmath>

namespace settlement {

std::optional<double> porcentaje(const std::vector<Concepto>& conceptos, int codigo) {
    for (const Concepto& c : conceptos)
        if (c.codigo == codigo) return c.valor;
    return std::nullopt;
}

Retenciones calcularRetenciones(double sueldo, bool afiliado, double porcentajeCuota, double porcentajeContribucion) {
    Retenciones r;
    r.cuotaSindical = afiliado ? sueldo * porcentajeCuota / 100 : 0;
    r.contribucionSolidaria = sueldo * porcentajeContribucion / 100;
    return r;
}

double totalLinea(double cuotaSindical, double contribucionSolidaria, double servicios, double ajustes) {
    return cuotaSindical + contribucionSolidaria + servicios + ajustes;
}

db::Money totalLinea(db::Money cuotaSindical, db::Money contribucionSolidaria, db::Money servicios, db::Money ajustes) {
    return cuotaSindical + contribucionSolidaria + servicios + ajustes;
}

db::Money redondearCentavos(double valor) {
    if (!std::isfinite(valor)) return db::Money();
    return db::Money::centsHalfAwayFromZero(valor);
}

db::Money acumular(db::Money caja, double importe) {
    // Added as decimals, not as doubles: 0.01 + 2.355 is 2.365, a tie, where the doubles give
    // 2.3649999999999998.
    if (!std::isfinite(importe)) return caja.roundedToCents();
    return db::Money::centsHalfAwayFromZero(importe, caja.roundedToCents());
}

void Totales::agregar(double cuota, double contribucion, double serv, double aj, double tot) {
    cuotaSindical = acumular(cuotaSindical, cuota);
    contribucionSolidaria = acumular(contribucionSolidaria, contribucion);
    servicios = acumular(servicios, serv);
    ajustes = acumular(ajustes, aj);
    total = acumular(total, tot);
}

}  // namespace settlement
