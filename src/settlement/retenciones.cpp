#include "settlement/retenciones.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace settlement {

std::optional<double> porcentaje(const std::vector<Concepto>& conceptos, int codigo) {
    for (const Concepto& c : conceptos)
        if (c.codigo == codigo) return c.valor;
    return std::nullopt;
}

namespace {

// The significant digits of a double's shortest text and the power of ten of the last one.
bool digitosDe(double v, unsigned __int128& digitos, int& exponente) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string_view t(buf, std::size_t(res.ptr - buf));
    const auto e = t.find('e');
    if (res.ec != std::errc() || e == std::string_view::npos) return false;
    digitos = 0;
    int cifras = 0;
    for (char c : t.substr(0, e)) {
        if (c == '.') continue;
        digitos = digitos * 10 + unsigned(c - '0');
        ++cifras;
    }
    int potencia = 0;
    std::from_chars(t.data() + e + 1 + (t[e + 1] == '+'), t.data() + t.size(), potencia);
    exponente = potencia - (cifras - 1);
    return true;
}

// sueldo * porcentaje / 100 worked out on the decimals the two doubles stand for, then rounded
// once to the nearest double: 1000.05 at 1.5 % is 15.00075, as by hand, and not the
// 15.000749999999998 that two rounded double operations give. A tie at the fifth decimal then
// stays a tie for the save's rounding.
double porcentajeDe(double sueldo, double porcentaje) {
    unsigned __int128 a = 0, b = 0;
    int ea = 0, eb = 0;
    if (!std::isfinite(sueldo) || !std::isfinite(porcentaje) || sueldo == 0 || porcentaje == 0 ||
        !digitosDe(sueldo, a, ea) || !digitosDe(porcentaje, b, eb))
        return sueldo * porcentaje / 100;
    // At most 17 digits each: the product has at most 34 and fits in 128 bits.
    unsigned __int128 producto = a * b;
    char texto[64];
    char* fin = texto + sizeof texto;
    char* p = fin;
    do {
        *--p = char('0' + int(producto % 10));
        producto /= 10;
    } while (producto != 0);
    std::string decimal(p, fin);
    decimal += 'e';
    decimal += std::to_string(ea + eb - 2);
    double r = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), r);
    return (std::signbit(sueldo) != std::signbit(porcentaje)) ? -r : r;
}

}  // namespace

Retenciones calcularRetenciones(double sueldo, bool afiliado, double porcentajeCuota, double porcentajeContribucion) {
    Retenciones r;
    r.cuotaSindical = afiliado ? porcentajeDe(sueldo, porcentajeCuota) : 0;
    r.contribucionSolidaria = porcentajeDe(sueldo, porcentajeContribucion);
    return r;
}

double totalLinea(double cuotaSindical, double contribucionSolidaria, double servicios, double ajustes) {
    return cuotaSindical + contribucionSolidaria + servicios + ajustes;
}

db::Money totalLinea(db::Money cuotaSindical, db::Money contribucionSolidaria, db::Money servicios, db::Money ajustes) {
    return cuotaSindical + contribucionSolidaria + servicios + ajustes;
}

ImportesLinea conSueldo(ImportesLinea linea, double sueldo, double porcentajeCuota, double porcentajeContribucion) {
    if (sueldo != 0) {
        const Retenciones r = calcularRetenciones(sueldo, linea.afiliado, porcentajeCuota, porcentajeContribucion);
        linea.cuotaSindical = r.cuotaSindical;
        linea.contribucionSolidaria = r.contribucionSolidaria;
    }
    return conTotal(linea);
}

ImportesLinea conTotal(ImportesLinea linea) {
    linea.total = totalLinea(linea.cuotaSindical, linea.contribucionSolidaria, linea.servicios, linea.ajustes);
    return linea;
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
