#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "data/money.h"

// One monthly late-payment rate as the office keeps it (table "tasa_interes").
namespace tasa_interes {

struct TasaInteres {
    QDate desde;     // first day the rate is valid; it holds until the next row's day
    db::Money tasa;  // monthly rate in percent, four decimals (4.5 is 4,5 % a month)
    QString fuente;  // where the rate comes from ("BNA tasa activa")
};

}  // namespace tasa_interes

// Late-payment interest: simple and daily. Each day after the due date up to the payment day
// bears that day's monthly rate / 30 / 100 of the capital; the sum is rounded once to cents,
// a half away from zero. A day that no rate covers bears nothing: the rate is never guessed.
namespace interes {

// Consecutive late days under one rate (or under none).
struct Tramo {
    QDate desde;
    QDate hasta;  // included
    int dias = 0;
    std::optional<tasa_interes::TasaInteres> tasa;  // empty: no rate covers these days
};

struct Calculo {
    db::Money capital;
    QDate vence;
    QDate pago;
    int dias = 0;         // late days: after the due date, up to the payment day included
    int diasSinTasa = 0;  // of those, the days no rate covers
    std::vector<Tramo> tramos;
    db::Money interes;  // whole cents
    db::Money total;    // capital + interes
};

// `tasas` in any order; each holds from its day until the next one's.
Calculo calcular(db::Money capital, const QDate& vence, const QDate& pago,
                 std::vector<tasa_interes::TasaInteres> tasas);

// One line per stretch: "16/12/2026 al 31/12/2026: 16 dias al 4,5000 % mensual (BNA tasa activa)",
// or "...: 3 dias sin tasa cargada, sin interes".
QString textoTramos(const Calculo& c, const QLocale& locale = QLocale());
// The notice for days without a rate; empty when every day had one.
QString avisoSinTasa(const Calculo& c);

}  // namespace interes
