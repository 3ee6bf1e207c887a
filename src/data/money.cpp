#include "data/money.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace db {
namespace {

// Rounds value*10^4 to whole ten-thousandths. A tie is recognised with a small tolerance,
// since a decimal half such as 0.12345 reaches us as a double slightly above or below it.
template <typename TieRule>
Money roundWith(double value, TieRule tie) {
    if (!std::isfinite(value)) throw std::invalid_argument("importe no finito");
    const double scaled = value * Money::kScale;
    // Beyond what 64 bits of ten-thousandths hold: refuse rather than wrap around.
    if (std::fabs(scaled) >= 9.2e18) throw std::out_of_range("importe fuera de rango");
    const double lower = std::floor(scaled);
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(scaled));
    if (std::fabs(scaled - lower - 0.5) <= tolerance) return Money::fromUnits(tie(std::int64_t(lower)));
    return Money::fromUnits(std::llround(scaled));
}

}  // namespace

Money Money::roundHalfEven(double value) {
    return roundWith(value, [](std::int64_t base) { return (base % 2 == 0) ? base : base + 1; });
}

Money Money::roundHalfAwayFromZero(double value) {
    // base is floor(scaled): for a negative tie, away from zero is base itself.
    return roundWith(value, [value](std::int64_t base) { return value < 0 ? base : base + 1; });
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
