#include "data/money.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

#include <QStringList>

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
        case Resto::Debajo:
            return Resto::Encima;
        case Resto::Encima:
            return Resto::Debajo;
        default:
            return r;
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
    if (posicion == Resto::Encima)
        resultado = pasos + 1;
    else if (posicion == Resto::Mitad)
        resultado = empate(pasos);
    std::int64_t unidades;
    if (__builtin_mul_overflow(resultado, paso, &unidades)) fueraDeRango();
    return Money::fromUnits(negativo ? -unidades : unidades);
}

std::int64_t haciaElPar(std::int64_t pasos) { return pasos % 2 == 0 ? pasos : pasos + 1; }
std::int64_t lejosDeCero(std::int64_t pasos) { return pasos + 1; }

// `value` rounded to `decimals` places (0 to 4), a half away from zero, read as roundHalfEven reads it.
Money redondearLejosDeCero(double value, int decimals) {
    std::int64_t paso = 1;
    for (int d = std::clamp(decimals, 0, 4); d < 4; ++d) paso *= 10;
    return redondear(Money(), value, paso, lejosDeCero);
}

}  // namespace

Money Money::roundHalfEven(double value) { return redondear(Money(), value, 1, haciaElPar); }

Money Money::parse(const QString& text) {
    QString t = text.trimmed();
    t.replace(',', '.');
    if (t.isEmpty()) throw std::invalid_argument("importe vacío");
    bool negative = false;
    int i = 0;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        i = 1;
    }
    std::int64_t whole = 0, frac = 0;
    int fracDigits = 0;
    bool seenDigit = false, seenPoint = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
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

Money Money::rounded(int decimals) const {
    std::int64_t paso = 1;
    for (int d = std::clamp(decimals, 0, 4); d < 4; ++d) paso *= 10;
    const std::int64_t a = units_ < 0 ? -units_ : units_;
    const std::int64_t r = (a + paso / 2) / paso * paso;
    return fromUnits(units_ < 0 ? -r : r);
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

namespace {

// One section of a display format: the text around the digits and what the digits ask for.
struct Seccion {
    QString prefijo, sufijo;
    int minEnteros = 0;
    bool agrupa = false;
    int minDecimales = 0, maxDecimales = 0;
};

Seccion leerSeccion(const QString& s) {
    static const QString marcas = QStringLiteral("0#,.");
    Seccion r;
    qsizetype primero = -1, ultimo = -1;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (marcas.contains(s[i])) {
            if (primero < 0) primero = i;
            ultimo = i;
        }
    if (primero < 0) {
        r.prefijo = s;
        return r;
    }
    r.prefijo = s.left(primero);
    r.sufijo = s.mid(ultimo + 1);
    const QString cuerpo = s.mid(primero, ultimo - primero + 1);
    const qsizetype punto = cuerpo.indexOf(QLatin1Char('.'));
    const QString entero = punto < 0 ? cuerpo : cuerpo.left(punto);
    const QString fraccion = punto < 0 ? QString() : cuerpo.mid(punto + 1);
    r.agrupa = entero.contains(QLatin1Char(','));
    r.minEnteros = int(entero.count(QLatin1Char('0')));
    r.minDecimales = int(fraccion.count(QLatin1Char('0')));
    r.maxDecimales = r.minDecimales + int(fraccion.count(QLatin1Char('#')));
    return r;
}

// The digits of |amount| (already rounded) as the section asks for them.
QString digitos(Money amount, const Seccion& s, const QLocale& locale) {
    const std::int64_t a = amount.units() < 0 ? -amount.units() : amount.units();
    QString entero = QString::number(a / Money::kScale);
    if (entero == QLatin1String("0") && s.minEnteros == 0) entero.clear();
    while (entero.size() < s.minEnteros) entero.prepend(QLatin1Char('0'));
    if (s.agrupa) {
        const QString grupo = locale.groupSeparator();
        for (qsizetype i = entero.size() - 3; i > 0; i -= 3) entero.insert(i, grupo);
    }
    QString fraccion = QString::number(a % Money::kScale).rightJustified(4, QLatin1Char('0'));
    fraccion.truncate(std::min(s.maxDecimales, 4));
    while (fraccion.size() > s.minDecimales && fraccion.endsWith(QLatin1Char('0'))) fraccion.chop(1);
    while (fraccion.size() < s.minDecimales) fraccion += QLatin1Char('0');
    QString texto = entero;
    if (!fraccion.isEmpty()) texto += locale.decimalPoint() + fraccion;
    return texto.isEmpty() ? QStringLiteral("0") : texto;
}

bool esMoneda(const QString& format) { return format == QLatin1String("currency"); }

// The section that shows an amount of this sign, and its decimals.
Seccion seccionPara(const QString& format, bool negativo, bool* usaNegativa) {
    const QStringList secciones = format.split(QLatin1Char(';'));
    *usaNegativa = negativo && secciones.size() > 1 && !secciones.at(1).isEmpty();
    return leerSeccion(*usaNegativa ? secciones.at(1) : secciones.first());
}

}  // namespace

QString textoImporte(Money amount, const QString& format, const QLocale& locale) {
    if (esMoneda(format)) {
        // The locale's currency pattern around our own digits, so the rounding stays ours.
        const Money r = amount.rounded(2);
        Seccion s;
        s.minEnteros = 1;
        s.agrupa = true;
        s.minDecimales = s.maxDecimales = 2;
        const bool negativo = r.units() < 0;
        const QString patron = locale.toCurrencyString(negativo ? -1.0 : 1.0, QString(), 2);
        QString texto = patron;
        return texto.replace(locale.toString(1.0, 'f', 2), digitos(r, s, locale));
    }
    bool usaNegativa = false;
    Seccion s = seccionPara(format, amount.units() < 0, &usaNegativa);
    Money r = amount.rounded(s.maxDecimales);
    if (r.units() == 0 && usaNegativa) {
        // A negative amount that shows as zero is shown as zero, without its sign.
        s = seccionPara(format, false, &usaNegativa);
        r = Money();
    }
    const bool signo = r.units() < 0 && !usaNegativa;
    return (signo ? locale.negativeSign() : QString()) + s.prefijo + digitos(r, s, locale) + s.sufijo;
}

int decimalesDelFormato(const QString& format, bool negativo) {
    bool usaNegativa = false;
    return esMoneda(format) ? 2 : std::min(seccionPara(format, negativo, &usaNegativa).maxDecimales, 4);
}

QString textoImporte(double amount, const QString& format, const QLocale& locale) {
    const int decimales = decimalesDelFormato(format, std::signbit(amount));
    try {
        return textoImporte(redondearLejosDeCero(amount, decimales), format, locale);
    } catch (const std::exception&) {
        return locale.toString(amount, 'f', decimales);
    }
}

}  // namespace db
