/*
 * Prints the slip of a period that is paid late. imprimirSiVencida decides whether the period is
 * late, asks the payment day and computes the interest from the stored rates. redatar then builds
 * the slip at the total, and datos adds the breakdown for the second report. Only after the report
 * runs are the history and the period's mark written. The caller's transaction is rolled back
 * before the dialog and is then reused for the rates and the marks.
 */
#include "boletas/boleta_atrasada.h"

#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "boletas/boleta_datos.h"
#include "boletas/boleta_reporte.h"
#include "historial/historial_datos.h"
#include "widgets/dialogo_fecha.h"
#include "reglas/vencimiento.h"
#include "vencimientos/vencimientos_datos.h"

namespace boleta_atrasada {

namespace {
QString fecha(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
// Takes the first two and the last two characters of the listed period: "07/2031" gives "0731".
QString mmaa(const QString& listado) { return listado.trimmed().left(2) + listado.trimmed().right(2); }
}  // namespace

boleta::Boleta redatar(const QString& razon, const QString& cuit, const QString& listado, const interes::Calculo& c,
                       const QLocale& locale) {
    // The slip is built for c.total, the capital plus the interest, so it states that total; its
    // due date is then moved to the payment day.
    boleta::Boleta b = boleta::desdeVentana(razon, cuit, listado, c.total, locale);
    b.vence = fecha(c.pago);
    return b;
}

report::Data datos(const boleta::Boleta& b, const interes::Calculo& c, const QLocale& locale) {
    report::Data d = boleta::reportData(b);
    // Alias "IN" holds one record, read by the breakdown page.
    d.aliases.insert(QStringLiteral("IN"),
                     {QVariantMap{
                         {QStringLiteral("capital"), boleta::formatImporte(c.capital, locale)},
                         {QStringLiteral("vence"), fecha(c.vence)},
                         {QStringLiteral("pago"), fecha(c.pago)},
                         {QStringLiteral("dias"), QString::number(c.dias)},
                         {QStringLiteral("tasas"), interes::textoTramos(c, locale)},
                         {QStringLiteral("interes"), boleta::formatImporte(c.interes, locale)},
                         {QStringLiteral("total"), boleta::formatImporte(c.total, locale)},
                         {QStringLiteral("aviso"),
                          c.diasSinTasa > 0 ? interes::avisoSinTasa(c).section(QLatin1Char('\n'), 0, 0) : QString()},
                     }});
    return d;
}

std::optional<bool> imprimirSiVencida(QWidget* parent, db::Transaction& tr, const QString& razon, const QString& cuit,
                                      const QString& listado, db::Money capital, const QDate& hoy) {
    const QString periodo = mmaa(listado);
    const QDate vence = vencimiento::fechaVence(periodo);
    // An unreadable period, or one not yet past its due date, returns nothing, and the caller
    // prints the plain slip.
    if (!vence.isValid() || hoy <= vence) return std::nullopt;
    tr.rollback();  // the caller's read ends before the question waits for the user
    const std::optional<QDate> pago = DialogoFecha::pedir(
        parent, QStringLiteral("Boleta fuera de termino"),
        QStringLiteral("El periodo %1 vencio el %2.\nFecha de pago:").arg(listado.trimmed(), fecha(vence)), hoy);
    // Closing the dialog returns false: the period is late, but nothing was printed or recorded.
    if (!pago) return false;
    // Paid on or before the due date: the plain slip.
    if (*pago <= vence) return std::nullopt;

    // The rates are read on `tr` after its rollback.
    const interes::Calculo c = interes::calcular(capital, vence, *pago, vencimientos_datos::leerTasas(tr));
    // The warning is shown before the report runs, whenever interes::avisoSinTasa has something to
    // say.
    if (const QString aviso = interes::avisoSinTasa(c); !aviso.isEmpty()) modal::message(parent, aviso);
    const boleta::Boleta b = redatar(razon, cuit, listado, c);
    if (!b.aviso.isEmpty()) modal::message(parent, b.aviso);
    // A report that was cancelled or failed returns false before anything is recorded.
    if (!report::run(parent, QStringList{QStringLiteral("boleta.rep"), QStringLiteral("interes.rep")},
                     QStringLiteral("Impresion Boleta"), datos(b, c)))
        return false;
    // The history note and the printed mark are committed together, in one unit of work.
    db::UnitOfWork marca(tr);
    historial::anotarBoleta(tr, periodo, std::nullopt);
    boleta_datos::marcarImpresa(tr, periodo);
    marca.commit();
    return true;
}

}  // namespace boleta_atrasada
