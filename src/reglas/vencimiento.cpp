/*
 * Works out due dates from the slip's rule and builds the reminder's notices. avisos checks the
 * previous month, then every sent period not yet deposited, formats each notice through aviso and
 * cuando, and sorts them by due date. textoRecordatorio joins their lines, and errorFechaDeposito
 * checks a deposit day against the sending and today.
 */
#include "reglas/vencimiento.h"

#include <QStringList>
#include <algorithm>

#include "reglas/boleta.h"
#include "reglas/periodo.h"

namespace vencimiento {

namespace {

QString fecha(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QString dias(int n) { return n == 1 ? QStringLiteral("1 dia") : QStringLiteral("%1 dias").arg(n); }

// "vence el 15/12/2026 (faltan 2 dias)", "vence hoy, 15/12/2026", "vencio el 15/11/2026 (hace 28 dias)".
QString cuando(const QDate& vence, const QDate& hoy) {
    // daysTo counts from hoy to vence: positive before the due date, negative after it.
    const int faltan = int(hoy.daysTo(vence));
    if (faltan == 0) return QStringLiteral("vence hoy, ") + fecha(vence);
    if (faltan > 0)
        return QStringLiteral("vence el %1 (%2 %3)")
            .arg(fecha(vence), faltan == 1 ? QStringLiteral("falta") : QStringLiteral("faltan"), dias(faltan));
    return QStringLiteral("vencio el %1 (hace %2)").arg(fecha(vence), dias(-faltan));
}

Aviso aviso(const QString& periodo, const QDate& hoy, const QString& estado) {
    const QDate vence = fechaVence(periodo);
    return {periodo, vence,
            QStringLiteral("Periodo %1: %2; %3").arg(boleta::periodoListado(periodo), cuando(vence, hoy), estado)};
}

}  // namespace

QDate fechaVence(const QString& periodo) {
    // Parses the slip's dd/MM/yyyy text; text that does not parse gives an invalid QDate.
    return QDate::fromString(boleta::venceEnvio(periodo), QStringLiteral("dd/MM/yyyy"));
}

QString periodoDe(const QDate& dia) { return reglas::Periodo::deFecha(dia).mmaa(); }

int diasDesdeVencimiento(const QString& periodo, const QDate& dia) { return int(fechaVence(periodo).daysTo(dia)); }

std::vector<Aviso> avisos(const std::vector<EstadoPeriodo>& periodos, const QDate& hoy) {
    std::vector<Aviso> out;
    // When no period is known at all, there is no notice, not even for the previous month.
    if (periodos.empty()) return out;
    const QString anterior = periodoDe(hoy.addMonths(-1));
    const auto it =
        std::find_if(periodos.begin(), periodos.end(), [&](const EstadoPeriodo& p) { return p.periodo == anterior; });
    // E.g. on 10/01/2027 the previous period is "1226", due 15/01/2027: 5 days ahead, which is
    // within 7, so it is reported unless it was sent. A past due date gives a negative count and
    // also qualifies.
    if ((it == periodos.end() || !it->enviado) && hoy.daysTo(fechaVence(anterior)) <= 7)
        out.push_back(
            aviso(anterior, hoy,
                  it == periodos.end() ? QStringLiteral("no fue liquidado") : QStringLiteral("no fue enviado")));
    for (const EstadoPeriodo& p : periodos) {
        const QDate vence = fechaVence(p.periodo);
        // Periods whose text gives no due date are skipped; a due date of today is not yet past.
        if (p.enviado && !p.deposito && vence.isValid() && vence < hoy)
            out.push_back(aviso(p.periodo, hoy, QStringLiteral("enviado, no depositado")));
    }
    // stable_sort keeps insertion order among notices with equal due dates.
    std::stable_sort(out.begin(), out.end(), [](const Aviso& a, const Aviso& b) { return a.vence < b.vence; });
    return out;
}

QString textoRecordatorio(const std::vector<Aviso>& avisos) {
    QStringList lineas{QStringLiteral("Periodos que requieren atencion:"), QString()};
    for (const Aviso& a : avisos) lineas << a.texto;
    return lineas.join(QLatin1Char('\n'));
}

QString errorFechaDeposito(const QDate& fecha, const QDate& envio, const QDate& hoy) {
    if (!fecha.isValid()) return QStringLiteral("Ingrese la fecha del deposito.");
    // An unknown sending day skips that bound, leaving only the check against today.
    if (envio.isValid() && fecha < envio)
        return QStringLiteral("La fecha del deposito no puede ser anterior al envio (%1).")
            .arg(envio.toString(QStringLiteral("dd/MM/yyyy")));
    if (fecha > hoy)
        return QStringLiteral("La fecha del deposito no puede ser posterior a hoy (%1).")
            .arg(hoy.toString(QStringLiteral("dd/MM/yyyy")));
    return QString();
}

}  // namespace vencimiento
