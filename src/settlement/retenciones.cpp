#include "settlement/retenciones.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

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

namespace {

// The sum of the decimals the doubles stand for, rounded once to the nearest double, so that a
// line total such as 15.045 + 20.06 is the tie 35.105 its cells show and not a double next to it.
double sumaDecimal(std::initializer_list<double> valores) {
    struct Termino {
        unsigned __int128 digitos;
        int exponente;
        bool negativo;
    };
    std::vector<Termino> terminos;
    int menor = 0;
    double doble = 0;
    for (double v : valores) {
        doble += v;
        if (v == 0) continue;
        Termino t{0, 0, std::signbit(v)};
        if (!std::isfinite(v) || !digitosDe(v, t.digitos, t.exponente)) return doble;
        if (terminos.empty() || t.exponente < menor) menor = t.exponente;
        terminos.push_back(t);
    }
    if (terminos.empty()) return doble;
    // Up to 17 digits each, aligned to the smallest place: beyond 36 digits the doubles' sum stands.
    __int128 suma = 0;
    for (const Termino& t : terminos) {
        const int corrimiento = t.exponente - menor;
        if (corrimiento > 19) return doble;
        unsigned __int128 d = t.digitos;
        for (int i = 0; i < corrimiento; ++i) d *= 10;
        suma += t.negativo ? -static_cast<__int128>(d) : static_cast<__int128>(d);
    }
    const bool negativa = suma < 0;
    using u128 = unsigned __int128;
    u128 magnitud = negativa ? u128(-suma) : u128(suma);
    char texto[64];
    char* fin = texto + sizeof texto;
    char* p = fin;
    do {
        *--p = char('0' + int(magnitud % 10));
        magnitud /= 10;
    } while (magnitud != 0);
    std::string decimal(p, fin);
    decimal += 'e';
    decimal += std::to_string(menor);
    double r = 0;
    std::from_chars(decimal.data(), decimal.data() + decimal.size(), r);
    return negativa ? -r : r;
}

}  // namespace

double totalLinea(double cuotaSindical, double contribucionSolidaria, double servicios, double ajustes) {
    return sumaDecimal({cuotaSindical, contribucionSolidaria, servicios, ajustes});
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

db::Money importeDeposito(db::Money cuotas, db::Money contribuciones, db::Money servicios, db::Money ajustes) {
    return cuotas.roundedToCents() + contribuciones.roundedToCents() + servicios.roundedToCents() +
           ajustes.roundedToCents();
}

void Totales::agregar(db::Money cuota, db::Money contribucion, db::Money serv, db::Money aj) {
    sumas_[0] += cuota;
    sumas_[1] += contribucion;
    sumas_[2] += serv;
    sumas_[3] += aj;
    cuotaSindical = sumas_[0].roundedToCents();
    contribucionSolidaria = sumas_[1].roundedToCents();
    servicios = sumas_[2].roundedToCents();
    ajustes = sumas_[3].roundedToCents();
    total = importeDeposito(sumas_[0], sumas_[1], sumas_[2], sumas_[3]);
}

void Totales::agregar(double cuota, double contribucion, double serv, double aj) {
    // An amount no column can hold is left out here; the save refuses it.
    auto guardado = [](double v) {
        try {
            return db::Money::roundHalfEven(v);
        } catch (const std::exception&) {
            return db::Money();
        }
    };
    agregar(guardado(cuota), guardado(contribucion), guardado(serv), guardado(aj));
}

}  // namespace settlement
