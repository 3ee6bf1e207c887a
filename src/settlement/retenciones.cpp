#include "settlement/retenciones.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // Away from a half cent the binary value rounds as its decimal does: the quick way.
    // Only near a half is the decimal reading needed.
    const double scaled = valor * 100.0;
    if (std::fabs(scaled) < 1e15) {
        const double fraction = std::fabs(scaled - std::trunc(scaled));
        if (std::fabs(fraction - 0.5) > 1e-6) {
            const std::int64_t cents = std::llround(scaled);
            return db::Money::fromUnits(cents * (db::Money::kScale / 100));
        }
    }
    // "%.14e" gives the 15 significant digits: d.dddddddddddddde±x
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(valor));
    char digits[16];
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, 14);
    digits[15] = '\0';
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // value = 0.d1d2...d15 * 10^(exponent + 1); cents = value * 100.
    // The digits that make whole cents are the first (exponent + 3).
    const int wholeDigits = exponent + 3;
    std::int64_t cents = 0;
    bool roundUp = false;
    if (wholeDigits > 15) {
        // Beyond what a double can tell apart: every digit is a whole cent.
        cents = std::llround(std::fabs(valor) * 100.0);
    } else if (wholeDigits > 0) {
        for (int i = 0; i < wholeDigits; ++i) cents = cents * 10 + (digits[i] - '0');
        roundUp = digits[wholeDigits] >= '5';
    } else if (wholeDigits == 0) {
        roundUp = digits[0] >= '5';
    }
    if (roundUp) ++cents;
    const std::int64_t units = cents * (db::Money::kScale / 100);
    return db::Money::fromUnits(valor < 0 ? -units : units);
}

db::Money acumular(db::Money caja, double importe) {
    return redondearCentavos(caja.roundedToCents().toDouble() + importe);
}

void Totales::agregar(double cuota, double contribucion, double serv, double aj, double tot) {
    cuotaSindical = acumular(cuotaSindical, cuota);
    contribucionSolidaria = acumular(contribucionSolidaria, contribucion);
    servicios = acumular(servicios, serv);
    ajustes = acumular(ajustes, aj);
    total = acumular(total, tot);
}

}  // namespace settlement
