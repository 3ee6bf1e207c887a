/*
 * Computes simple daily late-payment interest and the texts that explain it. calcular sorts the
 * rates by starting day and walks each late day. For each day it takes the rate in force from
 * tasaDelDia, adds it to one running sum and groups consecutive days of one rate into stretches.
 * The sum becomes cents once, through dividirRedondeando, and textoTramos and avisoSinTasa only
 * read the finished Calculo.
 */
#include "reglas/interes.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

namespace interes {

namespace {

// The row in force on `dia`: the latest one starting on or before it.
const tasa_interes::TasaInteres* tasaDelDia(const std::vector<tasa_interes::TasaInteres>& tasas, const QDate& dia) {
    // The rates must already be sorted by desde: the last one not after the day wins, and null
    // means none starts on or before it.
    const tasa_interes::TasaInteres* vigente = nullptr;
    for (const tasa_interes::TasaInteres& t : tasas)
        if (t.desde <= dia) vigente = &t;
    return vigente;
}

// numerator / denominator to the nearest whole, a half away from zero (denominator > 0).
qint64 dividirRedondeando(__int128 numerador, __int128 denominador) {
    const __int128 absoluto = numerador < 0 ? -numerador : numerador;
    // Rounds by adding half the divisor before dividing the absolute value: 7/2 gives (14+2)/4 =
    // 4, and -7/2 gives -4.
    const __int128 cociente = (2 * absoluto + denominador) / (2 * denominador);
    return qint64(numerador < 0 ? -cociente : cociente);
}

QString fecha(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
QString dias(int n) { return n == 1 ? QStringLiteral("1 dia") : QStringLiteral("%1 dias").arg(n); }

}  // namespace

Calculo calcular(db::Money capital, const QDate& vence, const QDate& pago,
                 std::vector<tasa_interes::TasaInteres> tasas) {
    std::sort(tasas.begin(), tasas.end(), [](const auto& a, const auto& b) { return a.desde < b.desde; });
    Calculo c{capital, vence, pago, 0, 0, {}, {}, capital};
    // The sum of the daily monthly rates, in ten-thousandths of a percent.
    __int128 sumaTasas = 0;
    // Starts the day after the due date, so a payment on or before the due date gives zero days
    // and no interest.
    for (QDate dia = vence.addDays(1); dia <= pago; dia = dia.addDays(1)) {
        const tasa_interes::TasaInteres* t = tasaDelDia(tasas, dia);
        ++c.dias;
        if (t)
            sumaTasas += t->tasa.units();
        else
            ++c.diasSinTasa;
        // A day joins the last stretch only when both have no rate, or both have the rate that
        // starts on the same day.
        const bool mismoTramo = !c.tramos.empty() && c.tramos.back().tasa.has_value() == bool(t) &&
                                (!t || c.tramos.back().tasa->desde == t->desde);
        if (mismoTramo) {
            c.tramos.back().hasta = dia;
            ++c.tramos.back().dias;
        } else {
            c.tramos.push_back({dia, dia, 1, t ? std::optional<tasa_interes::TasaInteres>(*t) : std::nullopt});
        }
    }
    // capital units / 10^4 * (sum / 10^4) / 30 / 100, in cents: capital units * sum / (3 * 10^9).
    const qint64 centavos = dividirRedondeando(__int128(capital.units()) * sumaTasas, __int128(3000000000LL));
    c.interes = db::Money::fromUnits(centavos * (db::Money::kScale / 100));
    c.total = capital + c.interes;
    return c;
}

QString textoTramos(const Calculo& c, const QLocale& locale) {
    QStringList lineas;
    for (const Tramo& t : c.tramos) {
        const QString periodo = QStringLiteral("%1 al %2: %3").arg(fecha(t.desde), fecha(t.hasta), dias(t.dias));
        if (t.tasa)
            lineas << periodo +
                          QStringLiteral(" al %1 % mensual")
                              .arg(db::textoImporte(t.tasa->tasa, QStringLiteral("0.0000"), locale)) +
                          (t.tasa->fuente.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(t.tasa->fuente));
        else
            lineas << periodo + QStringLiteral(" sin tasa cargada, sin interes");
    }
    return lineas.join(QLatin1Char('\n'));
}

QString avisoSinTasa(const Calculo& c) {
    if (c.diasSinTasa == 0) return QString();
    return QStringLiteral(
               "No hay tasa de interes cargada para %1 de los %2 de atraso: esos dias no llevan interes.\n"
               "Puede cargar las tasas en Mantenimiento - Tasas de interes.")
        .arg(dias(c.diasSinTasa), dias(c.dias));
}

}  // namespace interes
