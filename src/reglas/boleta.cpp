/*
 * Derives the deposit slip's texts from a company, a period and an amount. desdeEnvio and
 * desdeVentana get the period as "mmaa" or as "mm/20aa". From it, each derives the due date and
 * the bar code, and conAviso adds the notice when the amount was too large for a bar code. Amounts
 * are turned into whole cents before they are placed in the bar code.
 */
#include "reglas/boleta.h"

#include <cstdlib>

namespace boleta {

namespace {

// Delphi's Copy(s, 1, n) and Copy(s, Length(s) - n + 1, n): short texts give what they have.
QString firstChars(const QString& s, int n) { return s.left(n); }
QString lastChars(const QString& s, int n) { return s.right(n); }

// Amount rounded to cents, as whole cents.
qint64 cents(db::Money amount) { return amount.roundedToCents().units() / (db::Money::kScale / 100); }

}  // namespace

QString periodoListado(const QString& periodo) {
    // For example, "0325" becomes "03/2025".
    return firstChars(periodo, 2) + QStringLiteral("/20") + lastChars(periodo, 2);
}

QString venceEnvio(const QString& periodo) {
    bool monthOk = false, yearOk = false;
    const int month = firstChars(periodo, 2).toInt(&monthOk);
    const QString aa = lastChars(periodo, 2);
    const int year = aa.toInt(&yearOk);
    if (!monthOk || month < 1 || month > 12) return QString();
    // Only December rolls the year. "1224" gives 15/01/2025, and "1299" wraps to "00", giving
    // 15/01/2000. For other months the last two characters are appended as they are, so "0325"
    // gives 15/04/2025.
    if (month == 12) {
        if (!yearOk) return QString();
        return QStringLiteral("15/01/20") + QStringLiteral("%1").arg((year + 1) % 100, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("15/%1/20").arg(month + 1, 2, 10, QLatin1Char('0')) + aa;
}

QString venceVentana(const QString& periodoListado) {
    const QString listado = periodoListado.trimmed();
    // The listed form is turned back into "mmaa": "03/2025" becomes "03" plus "25", which is
    // "0325".
    return venceEnvio(firstChars(listado, 2) + lastChars(listado, 2));
}

// 99999999 cents is 999,999.99, the most that six whole digits and two cent digits hold.
db::Money importeMaximoBarra() { return db::Money::fromUnits(99999999 * (db::Money::kScale / 100)); }

QString avisoSinBarra() {
    return QStringLiteral(
        "El importe supera $ 999.999,99, el máximo que admite el código de barras:\n"
        "esta boleta no lleva código de barras. Deposite el importe en la ventanilla del banco.");
}

QString formatImporte(db::Money amount, const QLocale& locale) {
    return db::textoImporte(amount, QStringLiteral("###,##0.00"), locale);
}

QString importeBarra(db::Money amount) {
    const qint64 c = cents(amount);
    const qint64 a = std::llabs(c);
    // "000000.00": at least six whole digits, a leading minus sign for negatives.
    const QString form = (c < 0 ? QStringLiteral("-") : QString()) +
                         QStringLiteral("%1").arg(a / 100, 6, 10, QLatin1Char('0')) + QLatin1Char('.') +
                         QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    // For example, 1234.56 gives c = 123456 and the form "001234.56". Its first six characters
    // "001234" and last two "56" make "00123456".
    return firstChars(form, 6) + lastChars(form, 2);
}

QString barraEnvio(const QString& cuit, const QString& periodo, db::Money amount) {
    // The comparison uses the rounded amount, so an amount that rounds to 999,999.99 still gets a
    // bar code.
    if (amount.roundedToCents() > importeMaximoBarra()) return QString();
    return cuit + periodoListado(periodo) + importeBarra(amount);
}

QString barraVentana(const QString& cuit, const QString& listado, db::Money amount) {
    if (amount.roundedToCents() > importeMaximoBarra()) return QString();
    // Unlike barraEnvio, which embeds "03/2025" with its slash, this takes "03" and "2025" and
    // gives "032025".
    return cuit + firstChars(listado, 2) + lastChars(listado, 4) + importeBarra(amount);
}

namespace {

Boleta conAviso(Boleta b) {
    if (b.barra.isEmpty()) b.aviso = avisoSinBarra();
    return b;
}

}  // namespace

Boleta desdeEnvio(const QString& razon, const QString& cuit, const QString& periodo, db::Money amount,
                  const QLocale& locale) {
    // aviso starts empty and is filled in by conAviso, while marca and complementaria keep their
    // empty defaults.
    return conAviso({razon,
                     cuit,
                     periodo,
                     venceEnvio(periodo),
                     formatImporte(amount, locale),
                     barraEnvio(cuit, periodo, amount),
                     {}});
}

Boleta desdeVentana(const QString& razon, const QString& cuit, const QString& listado, db::Money amount,
                    const QLocale& locale) {
    return conAviso({razon,
                     cuit,
                     listado,
                     venceVentana(listado),
                     formatImporte(amount, locale),
                     barraVentana(cuit, listado, amount),
                     {}});
}

}  // namespace boleta
