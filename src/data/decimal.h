#pragma once
#include <QLocale>
#include <QString>
#include <compare>

#include "data/money.h"

namespace db {

// An exact amount with twelve decimal places: what a worksheet holds while it is edited.
// A withholding stays unrounded (1000,05 x 1,5 % = 15,00075) until the one place where the
// system rounds it: the save makes it a Money (four decimals, a half to even), the screens
// show it rounded to their format. Never a double: typed text, stored amounts and integers
// come in exactly.
class Decimal {
public:
    using Units = __int128;
    static constexpr int kPlaces = 12;
    static constexpr Units kScale = Units(1000000000000LL);

    constexpr Decimal() = default;
    explicit Decimal(Money m) : units_(Units(m.units()) * (kScale / Money::kScale)) {}
    static constexpr Decimal fromUnits(Units u) {
        Decimal d;
        d.units_ = u;
        return d;
    }
    static Decimal fromInt(long long whole) { return fromUnits(Units(whole) * kScale); }
    // "1234.5", "-0,25", "+3": '.' or ',' as the point, no grouping. Beyond twelve places the
    // thirteenth rounds a half away from zero. Throws std::invalid_argument on anything else.
    static Decimal parse(const QString& text);
    // A number written in code (a literal, a constant): read as the decimal of its shortest
    // text, so 15.045 is 15.045. Throws std::invalid_argument for a value that is not finite.
    static Decimal fromDouble(double value);

    constexpr Units units() const { return units_; }
    bool isZero() const { return units_ == 0; }
    bool isNegative() const { return units_ < 0; }

    // this x percentage / 100, exact up to twelve places (a salary of four and a percentage
    // of four give ten); a thirteenth rounds a half away from zero.
    Decimal porcentaje(Decimal percentage) const;

    // The save's rounding: four decimals, a half to even. Throws std::out_of_range beyond
    // what a Money holds.
    Money roundHalfEven() const;
    // To `decimals` places (0 to 4), a half away from zero: what the screens show.
    Money roundHalfAwayFromZero(int decimals) const;
    Money centsHalfAwayFromZero() const { return roundHalfAwayFromZero(2); }

    // Plain text with '.' and no trailing zeros: "1234.5", "0", "-15.00075".
    QString toPlainString() const;

    Decimal operator+(Decimal o) const;
    Decimal operator-(Decimal o) const;
    Decimal operator-() const { return fromUnits(-units_); }
    Decimal& operator+=(Decimal o) { return *this = *this + o; }
    Decimal& operator-=(Decimal o) { return *this = *this - o; }
    friend bool operator==(Decimal a, Decimal b) { return a.units_ == b.units_; }
    friend std::strong_ordering operator<=>(Decimal a, Decimal b) {
        return a.units_ < b.units_   ? std::strong_ordering::less
               : a.units_ > b.units_ ? std::strong_ordering::greater
                                     : std::strong_ordering::equal;
    }

private:
    Units units_ = 0;
};

// The one text of an unrounded amount: rounded to the format's decimals, a half away from
// zero, and shown as textoImporte(Money, ...) shows it. An empty format gives the plain
// decimal with the locale's point.
QString textoImporte(Decimal amount, const QString& format, const QLocale& locale = QLocale());

// Amounts written in code and tests exactly as they read: 15.045_dec, 100_dec.
inline namespace literales {
Decimal operator""_dec(const char* text);
}

}  // namespace db

#include <QMetaType>
Q_DECLARE_METATYPE(db::Decimal)
