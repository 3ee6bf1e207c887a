/*
 * Implements the exact decimal amount: a value is a signed 128-bit count of 10^-12 units, text and
 * doubles are read into that count, and results leave either as Money (four decimals), through one
 * of two roundings, or as plain text. Sums, differences, percentage products and conversions to
 * Money check for overflow and throw std::out_of_range; unreadable input throws
 * std::invalid_argument. textoImporte rounds to the format's decimals and hands the Money on to
 * its Money overload.
 */
#include "data/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace db {
namespace {

using Units = Decimal::Units;

// Whole digits a text may have: the product of two such amounts still fits in 128 bits.
constexpr int kMaxWholeDigits = 24;

[[noreturn]] void fueraDeRango() { throw std::out_of_range("importe fuera de rango"); }

// Has no overflow check; the callers here pass at most kPlaces (12).
Units potencia10(int n) {
    Units p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// |value| / divisor, a half away from zero, with the sign of value.
Units dividirLejosDeCero(Units value, Units divisor) {
    // Works on the magnitude, so that rounding is the same on both sides of zero. Example: 7/2
    // gives 3 with remainder 1, and 2*1 >= 2 makes it 4; -7/2 gives -4.
    const bool negativo = value < 0;
    const Units a = negativo ? -value : value;
    Units q = a / divisor;
    if (2 * (a % divisor) >= divisor) ++q;
    return negativo ? -q : q;
}

Money aMoney(Units tenThousandths) {
    // Checked before narrowing to int64, since a Decimal can hold far more than a Money can.
    if (tenThousandths > Units(std::numeric_limits<std::int64_t>::max()) ||
        tenThousandths < Units(std::numeric_limits<std::int64_t>::min()))
        fueraDeRango();
    return Money::fromUnits(std::int64_t(tenThousandths));
}

}  // namespace

Decimal Decimal::parse(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) throw std::invalid_argument("importe vacío");
    qsizetype i = 0;
    bool negativo = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negativo = t[0] == QLatin1Char('-');
        i = 1;
    }
    Units entero = 0, fraccion = 0;
    int enteros = 0, decimales = 0;
    bool punto = false, digito = false, redondeaArriba = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // Only the first '.' or ',' counts as the point; a second one reaches the digit test and
        // is rejected.
        if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !punto) {
            punto = true;
            continue;
        }
        // QChar::isDigit also accepts digits of other scripts; the code-point test keeps only
        // ASCII '0' to '9'.
        if (!c.isDigit() || c.unicode() > 127) throw std::invalid_argument("importe inválido");
        digito = true;
        const int d = c.digitValue();
        if (!punto) {
            // A limit of 24 whole digits keeps entero * kScale and a later product inside 128
            // bits.
            if (++enteros > kMaxWholeDigits) throw std::invalid_argument("importe demasiado grande");
            entero = entero * 10 + d;
        } else if (decimales < kPlaces) {
            fraccion = fraccion * 10 + d;
            ++decimales;
        } else if (decimales++ == kPlaces) {
            redondeaArriba = d >= 5;  // the thirteenth place: a half away from zero
        }
    }
    // Rejects a sign or a point with no digits, such as "-" or ",".
    if (!digito) throw std::invalid_argument("importe inválido");
    // Pads a short fraction to twelve places. Example: "1.5" leaves fraccion 5, and eleven
    // multiplications make it 500000000000.
    for (int k = std::min(decimales, kPlaces); k < kPlaces; ++k) fraccion *= 10;
    // The rounding unit is added to the magnitude before the sign is applied, so it rounds away
    // from zero in both directions.
    const Units u = entero * kScale + fraccion + (redondeaArriba ? 1 : 0);
    return fromUnits(negativo ? -u : u);
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("importe no finito");
    char buf[400];
    // Fixed notation with no precision gives the shortest text that reads back as the same double;
    // 400 bytes fit the largest double's roughly 309 whole digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (r.ec != std::errc()) throw std::invalid_argument("importe inválido");
    return parse(QString::fromLatin1(buf, r.ptr - buf));
}

Decimal Decimal::porcentaje(Decimal percentage) const {
    Units producto;
    if (__builtin_mul_overflow(units_, percentage.units_, &producto)) fueraDeRango();
    // The product of two scaled values carries 10^24 per unit, so dividing by kScale*100 brings it
    // back to 10^-12 units and divides by 100 at once. Example: 1000.05 x 1.5 gives 1500.075 x
    // 10^24, and the division leaves 15.00075.
    return fromUnits(dividirLejosDeCero(producto, kScale * 100));
}

Money Decimal::roundHalfEven() const {
    // paso is the number of Decimal units in one Money unit.
    constexpr Units paso = kScale / Money::kScale;
    const bool negativo = units_ < 0;
    const Units a = negativo ? -units_ : units_;
    Units q = a / paso;
    const Units resto = a % paso;
    // Rounds up past the half, and at exactly half only when that makes q even. Example: 0.00005
    // stays 0.0000, and 0.00015 becomes 0.0002.
    if (2 * resto > paso || (2 * resto == paso && q % 2 != 0)) ++q;
    return aMoney(negativo ? -q : q);
}

Money Decimal::roundHalfAwayFromZero(int decimals) const {
    // A decimals value outside 0 to 4 is clamped; for example, 7 is treated as 4.
    const int d = std::clamp(decimals, 0, 4);
    const Units pasos = dividirLejosDeCero(units_, potencia10(kPlaces - d));
    // Counts steps of 10^-d, then scales them to Money's four-decimal units. Example: 15.00075
    // with d=2 gives 1500 steps (0.075 of a step is below a half), and 1500 x 100 = 150000 Money
    // units, that is 15.00.
    return aMoney(pasos * potencia10(4 - d));
}

QString Decimal::toPlainString() const {
    const bool negativo = units_ < 0;
    Units a = negativo ? -units_ : units_;
    Units entero = a / kScale;
    Units fraccion = a % kScale;
    QString e;
    // A do-while loop, so that zero still writes "0".
    do {
        e.prepend(QLatin1Char(char('0' + int(entero % 10))));
        entero /= 10;
    } while (entero != 0);
    if (fraccion != 0) {
        QString f;
        // Writes all twelve places, leading zeros included, so that a fraction such as 0.05 keeps
        // its zero; the trailing zeros are removed afterwards.
        for (int i = 0; i < kPlaces; ++i) {
            f.prepend(QLatin1Char(char('0' + int(fraccion % 10))));
            fraccion /= 10;
        }
        while (f.endsWith(QLatin1Char('0'))) f.chop(1);
        e += QLatin1Char('.') + f;
    }
    return negativo ? QLatin1Char('-') + e : e;
}

Decimal Decimal::operator+(Decimal o) const {
    Units r;
    if (__builtin_add_overflow(units_, o.units_, &r)) fueraDeRango();
    return fromUnits(r);
}

Decimal Decimal::operator-(Decimal o) const {
    Units r;
    if (__builtin_sub_overflow(units_, o.units_, &r)) fueraDeRango();
    return fromUnits(r);
}

QString textoImporte(Decimal amount, const QString& format, const QLocale& locale) {
    // With no format, the full unrounded value is shown, with only the point swapped for the
    // locale's.
    if (format.isEmpty()) return amount.toPlainString().replace(QLatin1Char('.'), locale.decimalPoint());
    try {
        // The decimal count comes from the format and may depend on the sign, so the sign is
        // passed along with the format.
        return textoImporte(amount.roundHalfAwayFromZero(decimalesDelFormato(format, amount.isNegative())), format,
                            locale);
    } catch (const std::out_of_range&) {
        // An amount too large for Money cannot be rounded, so it falls back to the plain unrounded
        // text.
        return amount.toPlainString().replace(QLatin1Char('.'), locale.decimalPoint());
    }
}

inline namespace literales {
// A raw literal operator receives the characters exactly as written, so 15.045_dec is parsed as
// text and never passes through a double.
Decimal operator""_dec(const char* text) { return Decimal::parse(QString::fromLatin1(text)); }
}  // namespace literales

}  // namespace db
