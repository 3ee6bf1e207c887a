#include "data/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

namespace db {
namespace {

// Where the part below the rounding step stands against its half.
enum class Resto { Cero, Debajo, Mitad, Encima };

// A double as the decimal it means: its shortest text that reads back as the same double,
// split at ten-thousandths into whole units and the class of what lies below them.
struct Decimal {
    bool negativo = false;
    std::int64_t unidades = 0;  // |value| * 10^4, truncated
    Resto resto = Resto::Cero;
};

Resto claseDeResto(std::string_view digitos) {
    const auto distinto = digitos.find_first_not_of('0');
    if (distinto == std::string_view::npos) return Resto::Cero;
    if (distinto > 0 || digitos[0] < '5') return Resto::Debajo;
    if (digitos[0] > '5') return Resto::Encima;
    return digitos.find_first_not_of('0', 1) == std::string_view::npos ? Resto::Mitad : Resto::Encima;
}

[[noreturn]] void fueraDeRango() { throw std::out_of_range("importe fuera de rango"); }

std::int64_t sumar(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) fueraDeRango();
    return r;
}

Decimal decimalDe(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("importe no finito");
    Decimal d;
    d.negativo = std::signbit(value);
    if (value == 0) return d;
    // Scientific form "d.ddde+XX": the significant digits and the power of ten of the first one.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string_view texto(buf, std::size_t(res.ptr - buf));
    const auto e = texto.find('e');
    std::string digitos;
    for (char c : texto.substr(0, e))
        if (c != '.') digitos += c;
    int exponente = 0;
    std::from_chars(texto.data() + e + 1 + (texto[e + 1] == '+'), texto.data() + texto.size(), exponente);
    // Digits before the point of |value| * 10^4.
    const int enteros = exponente + 1 + 4;
    if (enteros > 19) fueraDeRango();
    for (int i = 0; i < enteros; ++i) {
        const int digito = i < int(digitos.size()) ? digitos[std::size_t(i)] - '0' : 0;
        if (__builtin_mul_overflow(d.unidades, 10, &d.unidades)) fueraDeRango();
        d.unidades = sumar(d.unidades, digito);
    }
    if (enteros >= int(digitos.size())) return d;
    if (enteros >= 0) {
        d.resto = claseDeResto(std::string_view(digitos).substr(std::size_t(enteros)));
    } else {
        d.resto = Resto::Debajo;  // zeros come first: below a half of a unit
    }
    return d;
}

Resto complemento(Resto r) {
    switch (r) {
    case Resto::Debajo: return Resto::Encima;
    case Resto::Encima: return Resto::Debajo;
    default: return r;
    }
}

// Rounds base + value, taken as exact decimals, to a multiple of `paso` ten-thousandths;
// `empate` gives the magnitude of a tie from the magnitude below it.
template <typename Empate>
Money redondear(Money base, double value, std::int64_t paso, Empate empate) {
    const Decimal d = decimalDe(value);
    // total = entero + fraccion, the fraction below one unit and with the sign of `fraccionNegativa`.
    std::int64_t entero = sumar(base.units(), d.negativo ? -d.unidades : d.unidades);
    Resto resto = d.resto;
    bool fraccionNegativa = d.negativo;
    if (resto != Resto::Cero) {
        // Bring the fraction to the sign of the whole part: 5 - 0.3 is 4 + 0.7.
        if (entero > 0 && fraccionNegativa) {
            entero -= 1;
            resto = complemento(resto);
            fraccionNegativa = false;
        } else if (entero < 0 && !fraccionNegativa) {
            entero += 1;
            resto = complemento(resto);
            fraccionNegativa = true;
        }
    }
    const bool negativo = entero < 0 || (entero == 0 && fraccionNegativa && resto != Resto::Cero);
    const std::int64_t magnitud = entero < 0 ? -entero : entero;
    const std::int64_t pasos = magnitud / paso;
    const std::int64_t sobra = magnitud % paso;
    // Where magnitude - pasos * paso stands against half a step.
    Resto posicion;
    if (paso == 1) {
        posicion = resto;
    } else if (sobra == 0 && resto == Resto::Cero) {
        posicion = Resto::Cero;
    } else if (2 * sobra < paso) {
        posicion = Resto::Debajo;
    } else if (2 * sobra > paso) {
        posicion = Resto::Encima;
    } else {
        posicion = resto == Resto::Cero ? Resto::Mitad : Resto::Encima;
    }
    std::int64_t resultado = pasos;
    if (posicion == Resto::Encima) resultado = pasos + 1;
    else if (posicion == Resto::Mitad) resultado = empate(pasos);
    std::int64_t unidades;
    if (__builtin_mul_overflow(resultado, paso, &unidades)) fueraDeRango();
    return Money::fromUnits(negativo ? -unidades : unidades);
}

std::int64_t haciaElPar(std::int64_t pasos) { return pasos % 2 == 0 ? pasos : pasos + 1; }
std::int64_t lejosDeCero(std::int64_t pasos) { return pasos + 1; }

}  // namespace

Money Money::roundHalfEven(double value) { return redondear(Money(), value, 1, haciaElPar); }

Money Money::roundHalfAwayFromZero(double value) { return redondear(Money(), value, 1, lejosDeCero); }

Money Money::centsHalfAwayFromZero(double value) { return centsHalfAwayFromZero(value, Money()); }

Money Money::centsHalfAwayFromZero(double value, Money plus) {
    return redondear(plus, value, kScale / 100, lejosDeCero);
}

Money Money::parse(const QString& text) {
    QString t = text.trimmed();
    t.replace(',', '.');
    if (t.isEmpty()) throw std::invalid_argument("importe vacío");
    bool negative = false;
    int i = 0;
    if (t[0] == '-' || t[0] == '+') { negative = t[0] == '-'; i = 1; }
    std::int64_t whole = 0, frac = 0;
    int fracDigits = 0;
    bool seenDigit = false, seenPoint = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == '.' && !seenPoint) { seenPoint = true; continue; }
        if (!c.isDigit()) throw std::invalid_argument("importe inválido");
        seenDigit = true;
        const int d = c.digitValue();
        if (!seenPoint) {
            if (whole > (INT64_MAX / kScale - 9) / 10) throw std::invalid_argument("importe demasiado grande");
            whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (fracDigits == 4) {
            // Fifth decimal: round half away from zero, as a person reading the amount would.
            if (d >= 5) frac += 1;
            ++fracDigits;
        }
    }
    if (!seenDigit) throw std::invalid_argument("importe inválido");
    for (int k = std::min(fracDigits, 4); k < 4; ++k) frac *= 10;
    const std::int64_t units = whole * kScale + frac;
    return fromUnits(negative ? -units : units);
}

Money Money::roundedToCents() const {
    const std::int64_t a = units_ < 0 ? -units_ : units_;
    std::int64_t cents = (a + 50) / 100 * 100;
    return fromUnits(units_ < 0 ? -cents : cents);
}

QString Money::toPlainString() const {
    const std::int64_t a = units_ < 0 ? -units_ : units_;
    QString s = QString::number(a / kScale);
    std::int64_t frac = a % kScale;
    if (frac != 0) {
        QString f = QString::number(frac).rightJustified(4, '0');
        while (f.endsWith('0')) f.chop(1);
        s += '.' + f;
    }
    return units_ < 0 ? '-' + s : s;
}

QString Money::toFixed4() const {
    const std::int64_t a = units_ < 0 ? -units_ : units_;
    const QString s = QString::number(a / kScale) + '.' + QString::number(a % kScale).rightJustified(4, '0');
    return units_ < 0 ? '-' + s : s;
}

}  // namespace db
