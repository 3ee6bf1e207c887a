#pragma once
#include <cstdint>
#include <QLocale>
#include <QString>

namespace db {

// Exact amount with four decimal places, as the databases keep money.
// Stored as ten-thousandths in a 64-bit integer; never a double internally.
class Money {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t tenThousandths) {
        Money m;
        m.units_ = tenThousandths;
        return m;
    }
    static Money fromInt(std::int64_t whole) { return fromUnits(whole * kScale); }
    // A floating-point column's value (the only double that reaches an amount), a half to even.
    // A double stands for the decimal of its shortest text that reads back as the same double
    // (60000.0003, 0.00005), so a tie is a tie at any magnitude and nothing else is.
    // Throws std::out_of_range beyond what 64 bits of ten-thousandths hold.
    static Money roundHalfEven(double value);
    // "1234.5", "-0.25", "12,50" (comma taken as decimal point); throws std::invalid_argument on anything else.
    static Money parse(const QString& text);

    constexpr std::int64_t units() const { return units_; }
    double toDouble() const { return double(units_) / kScale; }
    // Rounded to two decimals, half away from zero (what the screens show).
    Money roundedToCents() const;
    // Rounded to `decimals` places (0 to 4), half away from zero.
    Money rounded(int decimals) const;
    // Plain decimal text with '.' and no trailing zeros: "1234.5", "0", "-3.25".
    QString toPlainString() const;
    // Always four decimals with '.': "1234.5000" (what Firebird takes as text).
    QString toFixed4() const;

    Money operator+(Money o) const { return fromUnits(units_ + o.units_); }
    Money operator-(Money o) const { return fromUnits(units_ - o.units_); }
    Money& operator+=(Money o) {
        units_ += o.units_;
        return *this;
    }
    Money operator-() const { return fromUnits(-units_); }
    auto operator<=>(const Money&) const = default;

private:
    std::int64_t units_ = 0;
};

// The one text of an amount for screens, reports, previews and files. `format` is a display
// format of the kind "###,##0.00" or ",0.00;-,0.00": "0" a digit always shown, "#" a digit
// shown when needed, "," before the point groups thousands, an optional second section
// (after ";") for negative amounts, text around the digits kept as it stands. "currency" gives
// the locale's currency form with two decimals. The amount is rounded to the format's
// decimals (at most four) from its exact value, a half away from zero; a negative amount that
// rounds to zero shows as zero. Separators follow `locale`.
QString textoImporte(Money amount, const QString& format, const QLocale& locale = QLocale());
// The decimals a display format shows for an amount of this sign (at most four; two for "currency").
int decimalesDelFormato(const QString& format, bool negativo);
// The same for an amount kept unrounded in a double: it stands for the decimal of its
// shortest text, and that decimal is what gets rounded. Values no Money holds (infinite, or
// beyond its range) fall back to the locale's own formatting.
QString textoImporte(double amount, const QString& format, const QLocale& locale = QLocale());

}  // namespace db

#include <QMetaType>
Q_DECLARE_METATYPE(db::Money)
