/*
 * Converts between the stored 11-character key and the 13-character masked text, checks the
 * eleventh digit, and vets a CUIT before it enters a file name. The conversions first pad, or cut,
 * to a fixed width, so that each part can be taken by position without length checks.
 */
#include "reglas/cuil.h"

namespace cuil {

QString toKey(const QString& shown) {
    // Longer text is cut to 13. For example, "20-12345678-6" gives "20" + "12345678" + "6".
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

CheckDigit checkDigit(const QString& keyOrShown) {
    // Any 13-character text is read as the shown form, and anything else as the key itself.
    const QString key = keyOrShown.size() == 13 ? toKey(keyOrShown) : keyOrShown;
    if (key.size() != 11) return CheckDigit::Incomplete;
    for (QChar c : key)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return CheckDigit::Incomplete;
    static constexpr int weights[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    // For example, with "2012345678" the sum is 148 and r is 5, so the expected digit is 6 and
    // "20123456786" is Valid.
    for (int i = 0; i < 10; ++i) sum += (key[i].unicode() - '0') * weights[i];
    const int r = sum % 11;
    if (r == 1) return CheckDigit::Wrong;  // 11 - 1 = 10: no valid check digit exists
    const int expected = r == 0 ? 0 : 11 - r;
    return key[10].unicode() - '0' == expected ? CheckDigit::Valid : CheckDigit::Wrong;
}

bool esClaveCompleta(const QString& key) {
    const QString t = key.trimmed();
    if (t.size() != 11) return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

QString claveParaArchivo(const QString& cuit) {
    // The message quotes the trimmed value so the user can see what to correct in the company
    // data.
    if (!esClaveCompleta(cuit))
        throw CuitInvalido(QStringLiteral("El CUIT de la empresa (\"%1\") no tiene 11 digitos: corrijalo en los "
                                          "datos de la empresa.")
                               .arg(cuit.trimmed()));
    return cuit.trimmed();
}

}  // namespace cuil
