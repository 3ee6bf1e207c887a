#pragma once
#include <QLocale>
#include <QString>
#include <optional>

#include "data/money.h"

// The deposit slip: one record of six texts read by "boleta.rep" through the alias "BB".
namespace boleta {

struct Boleta {
    QString razon;       // company name
    QString cuit;        // company CUIT as stored (11 digits)
    QString periodo;     // send window: "mmaa"; slip window: "mm/20aa"
    QString vence;       // dd/mm/yyyy
    QString importe;     // "###,##0.00" with the locale's separators
    QString barra;       // bar-code string; empty when the amount does not fit in it
    QString aviso;       // why the slip has no bar code; empty when it has one
    QString marca = {};  // "COMPLEMENTARIA - envio N" on a complementary slip; empty otherwise
    std::optional<db::Money> complementaria = {};  // the difference a complementary slip deposits
};

// The largest amount the bar code's six whole digits and two cents can state.
db::Money importeMaximoBarra();
// The notice on a slip, and on screen, for an amount above importeMaximoBarra().
QString avisoSinBarra();

// "mm/20aa" as the slip window lists a period "mmaa".
QString periodoListado(const QString& periodo);

// Due date from the send window: the 15th of the month after the period ("mmaa").
// Empty when the month is not 01 to 12.
QString venceEnvio(const QString& periodo);
// Due date from the slip window, from the listed period ("mm/20aa"): the same 15th of the
// month after the period as from the send window.
QString venceVentana(const QString& periodoListado);

// "###,##0.00" with the locale's group and decimal separators, rounded to cents.
QString formatImporte(db::Money amount, const QLocale& locale = QLocale());
// The amount's eight characters of the bar code: the first six and the last two
// characters of its "000000.00" form (so a whole part above six digits is cut, and
// a minus sign takes the first position).
QString importeBarra(db::Money amount);

// Bar-code strings: CUIT + period part + amount part, no separators, no check digit. Empty
// for an amount above importeMaximoBarra(): a cut amount would state another deposit.
QString barraEnvio(const QString& cuit, const QString& periodo, db::Money amount);
QString barraVentana(const QString& cuit, const QString& periodoListado, db::Money amount);

// The slip record as each window builds it.
Boleta desdeEnvio(const QString& razon, const QString& cuit, const QString& periodo, db::Money amount,
                  const QLocale& locale = QLocale());
Boleta desdeVentana(const QString& razon, const QString& cuit, const QString& periodoListado, db::Money amount,
                    const QLocale& locale = QLocale());

}  // namespace boleta
