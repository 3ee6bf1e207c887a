/*
 * Converts CUIL text between the 13-character shown form, with dashes at positions 2 and 11, and
 * the 11-character stored key.
 */
#include "reference/cuil.h"

namespace cuil {

QString toKey(const QString& shown) {
    // Padding or cutting to 13 first lets any text be sliced: "20-12345678-9" gives "20123456789".
    const QString t = shown.leftJustified(13, QLatin1Char(' '), true);
    return t.mid(0, 2) + t.mid(3, 8) + t.mid(12, 1);
}

QString toShown(const QString& key) {
    const QString k = key.leftJustified(11, QLatin1Char(' '), true);
    return k.mid(0, 2) + QLatin1Char('-') + k.mid(2, 8) + QLatin1Char('-') + k.mid(10, 1);
}

bool hasNoDigits(const QString& shown) {
    for (QChar c : toKey(shown))
        if (c.isDigit()) return false;
    return true;
}

}  // namespace cuil
