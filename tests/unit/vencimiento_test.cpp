// Due dates, the reminder at start, deposit days and late-payment interest: plain rules.
#include <gtest/gtest.h>

#include <QLocale>

#include "support/pdfcheck.h"
#include "reglas/interes.h"
#include "vencimientos/tasas.h"
#include "reglas/vencimiento.h"

using vencimiento::EstadoPeriodo;

namespace {
// d shortens QDate(y, m, day). m parses decimal text with a dot into db::Money, so amounts in the
// cases stay exact.
QDate d(int y, int m, int day) { return QDate(y, m, day); }
db::Money m(const char* s) { return db::Money::parse(s); }
}  // namespace

// A period is written MMYY and falls due on the 15th of the following month. December rolls into
// January of the next year, and month 13 gives an invalid QDate. periodoDe maps a date back to its
// own MMYY.
TEST(Vencimiento, FallsDueOnTheFifteenthOfTheNextMonth) {
    EXPECT_EQ(vencimiento::fechaVence("1126"), d(2026, 12, 15));
    EXPECT_EQ(vencimiento::fechaVence("1226"), d(2027, 1, 15));
    EXPECT_EQ(vencimiento::fechaVence("0128"), d(2028, 2, 15));
    EXPECT_FALSE(vencimiento::fechaVence("1326").isValid());
    EXPECT_EQ(vencimiento::periodoDe(d(2027, 1, 3)), "0127");
}

TEST(Vencimiento, ReminderStates) {
    // An EstadoPeriodo is a period, a sent flag, the send date and an optional deposit date. The
    // expected texts show the three states: sent with no deposit is "enviado, no depositado", sent
    // and deposited says nothing, and not sent is "no fue enviado".
    const EstadoPeriodo enviado1026{"1026", true, d(2026, 11, 10), std::nullopt};
    const EstadoPeriodo depositado1026{"1026", true, d(2026, 11, 10), d(2026, 11, 14)};
    const EstadoPeriodo liquidado1126{"1126", false, {}, std::nullopt};
    const EstadoPeriodo enviado1126{"1126", true, d(2026, 12, 2), std::nullopt};
    const EstadoPeriodo enviado0926{"0926", true, d(2026, 10, 5), std::nullopt};
    struct Case {
        const char* name;
        QDate hoy;
        std::vector<EstadoPeriodo> periodos;
        QStringList lineas;
    };
    // Rules traced by the cases: the previous month's period is reported from 7 days before it
    // falls due. If that period is missing from the list it reads "no fue liquidado", and if it is
    // there but not sent, "no fue enviado". A sent period with no deposit is reported only once it
    // is past due, and lines come in order of due date. An empty list gives nothing at all.
    const Case cases[] = {
        {"nothing ever settled: nothing to say", d(2026, 12, 13), {}, {}},
        // 15/12 is 2 days after 13/12.
        {"previous month settled, not sent, due in 2 days",
         d(2026, 12, 13),
         {depositado1026, liquidado1126},
         {"Periodo 11/2026: vence el 15/12/2026 (faltan 2 dias); no fue enviado"}},
        // 8/12 to 15/12 is 7 days: the first day of the window.
        {"previous month not settled, 7 days before",
         d(2026, 12, 8),
         {depositado1026},
         {"Periodo 11/2026: vence el 15/12/2026 (faltan 7 dias); no fue liquidado"}},
        {"8 days before: not yet", d(2026, 12, 7), {depositado1026}, {}},
        {"one day before",
         d(2026, 12, 14),
         {depositado1026},
         {"Periodo 11/2026: vence el 15/12/2026 (falta 1 dia); no fue liquidado"}},
        {"on the due day",
         d(2026, 12, 15),
         {depositado1026, liquidado1126},
         {"Periodo 11/2026: vence hoy, 15/12/2026; no fue enviado"}},
        // 15/11 to 13/12: 15 days of November + 13 = 28.
        {"sent, not deposited, past due; previous month sent and not yet due",
         d(2026, 12, 13),
         {enviado1026, enviado1126},
         {"Periodo 10/2026: vencio el 15/11/2026 (hace 28 dias); enviado, no depositado"}},
        {"sent and deposited: nothing", d(2026, 12, 13), {depositado1026, enviado1126}, {}},
        {"sent, not deposited, not yet due: nothing", d(2026, 11, 14), {enviado1026}, {}},
        // Most urgent first: 0926 (15/10) before 1026 (15/11) before 1126 (15/12, past by 1).
        {"several, the earliest due date first",
         d(2026, 12, 16),
         {liquidado1126, enviado1026, enviado0926},
         {"Periodo 09/2026: vencio el 15/10/2026 (hace 62 dias); enviado, no depositado",
          "Periodo 10/2026: vencio el 15/11/2026 (hace 31 dias); enviado, no depositado",
          "Periodo 11/2026: vencio el 15/12/2026 (hace 1 dia); no fue enviado"}},
        // January looks back to December of the year before: 1226 falls due 15/01/2027.
        {"across the year",
         d(2027, 1, 10),
         {depositado1026},
         {"Periodo 12/2026: vence el 15/01/2027 (faltan 5 dias); no fue liquidado"}},
    };
    for (const Case& c : cases) {
        QStringList lineas;
        // Only each aviso's text is compared, in the order avisos returns them, so the order is
        // part of what is checked.
        for (const vencimiento::Aviso& a : vencimiento::avisos(c.periodos, c.hoy)) lineas << a.texto;
        EXPECT_EQ(lineas, c.lineas) << c.name;
    }
}

// A deposit date is accepted from the send date through today, with both ends included. An invalid
// QDate is refused.
TEST(Vencimiento, DepositDaysOutsideTheirRangeAreRefused) {
    const QDate envio = d(2026, 11, 10), hoy = d(2026, 12, 13);
    struct Case {
        QDate fecha;
        bool aceptada;
    };
    const Case cases[] = {
        {d(2026, 11, 9), false}, {d(2026, 11, 10), true},  {d(2026, 12, 1), true},
        {d(2026, 12, 13), true}, {d(2026, 12, 14), false}, {QDate(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vencimiento::errorFechaDeposito(c.fecha, envio, hoy).isEmpty(), c.aceptada)
            << c.fecha.toString().toStdString();
    // The messages show the bound that was crossed, as dd/MM/yyyy.
    EXPECT_EQ(vencimiento::errorFechaDeposito(d(2026, 11, 9), envio, hoy),
              "La fecha del deposito no puede ser anterior al envio (10/11/2026).");
    EXPECT_EQ(vencimiento::errorFechaDeposito(d(2026, 12, 14), envio, hoy),
              "La fecha del deposito no puede ser posterior a hoy (13/12/2026).");
}

// The cases show how interest is counted. Days run from the day after the due date through the
// payment day. Each day takes the rate whose start date is latest but not after that day, and the
// list need not be sorted. Days before every start date are counted in diasSinTasa with no
// interest, and the sum is rounded to cents only once.
TEST(Interes, SimpleDailyInterestRoundedOnce) {
    // A rate is its start date, a monthly percentage and a label. The label appears in the
    // breakdown only when it is not empty.
    const tasa_interes::TasaInteres bna{d(2026, 1, 1), m("4.5"), "BNA tasa activa"};
    const tasa_interes::TasaInteres cambio{d(2026, 12, 1), m("6"), "informada por NORVALIA"};
    struct Case {
        const char* name;
        db::Money capital;
        QDate vence, pago;
        std::vector<tasa_interes::TasaInteres> tasas;
        int dias, diasSinTasa;
        db::Money interes;
    };
    const Case cases[] = {
        // 15/11 -> 13/12: 28 days at 4.5 %: 10000 x 28 x 4.5 / 3000 = 420.00.
        {"one rate", m("10000"), d(2026, 11, 15), d(2026, 12, 13), {bna}, 28, 0, m("420")},
        // 16/11..30/11 = 15 days at 4.5 %, 01/12..13/12 = 13 days at 6 %:
        // 10000 x (15 x 4.5 + 13 x 6) / 3000 = 10000 x 145.5 / 3000 = 485.00.
        {"a rate change in the middle", m("10000"), d(2026, 11, 15), d(2026, 12, 13), {cambio, bna}, 28, 0, m("485")},
        // Only 01/12..13/12 have a rate: 10000 x 13 x 6 / 3000 = 260.00; 15 days without one.
        {"days without a rate", m("10000"), d(2026, 11, 15), d(2026, 12, 13), {cambio}, 28, 15, m("260")},
        {"no rate at all", m("10000"), d(2026, 11, 15), d(2026, 12, 13), {}, 28, 28, m("0")},
        {"zero days", m("10000"), d(2026, 11, 15), d(2026, 11, 15), {bna}, 0, 0, m("0")},
        // 15/02/2028 -> 15/03/2028: 2028 is a leap year, 14 days of February + 15 = 29:
        // 3000 x 29 x 3 / 3000 = 87.00. The same dates in 2027: 13 + 15 = 28 days, 84.00.
        {"leap year", m("3000"), d(2028, 2, 15), d(2028, 3, 15), {{d(2028, 1, 1), m("3"), ""}}, 29, 0, m("87")},
        {"common year", m("3000"), d(2027, 2, 15), d(2027, 3, 15), {{d(2027, 1, 1), m("3"), ""}}, 28, 0, m("84")},
        // From 01/11 the rate is 3.9 %. 1234.50 x 1 day x 3.9 / 3000 = 1.60485 -> 1.60 (rounded
        // twice, through 1.605, it would be 1.61); 1234.50 x 2 x 3.9 / 3000 = 3.2097 -> 3.21.
        {"rounded once, down",
         m("1234.5"),
         d(2026, 11, 15),
         d(2026, 11, 16),
         {bna, {d(2026, 11, 1), m("3.9"), ""}},
         1,
         0,
         m("1.6")},
        {"rounded once, up",
         m("1234.5"),
         d(2026, 11, 15),
         d(2026, 11, 17),
         {{d(2026, 11, 1), m("3.9"), ""}},
         2,
         0,
         m("3.21")},
        // 15000 x 1 x 0.001 / 3000 = 0.005 -> 0.01 (a half, away from zero);
        // 14999.99 x 1 x 0.001 / 3000 = 0.00499999... -> 0.00.
        {"an exact half goes up",
         m("15000"),
         d(2026, 11, 15),
         d(2026, 11, 16),
         {{d(2026, 1, 1), m("0.001"), ""}},
         1,
         0,
         m("0.01")},
        {"just under a half goes down",
         m("14999.99"),
         d(2026, 11, 15),
         d(2026, 11, 16),
         {{d(2026, 1, 1), m("0.001"), ""}},
         1,
         0,
         m("0")},
    };
    for (const Case& c : cases) {
        const interes::Calculo r = interes::calcular(c.capital, c.vence, c.pago, c.tasas);
        EXPECT_EQ(r.dias, c.dias) << c.name;
        EXPECT_EQ(r.diasSinTasa, c.diasSinTasa) << c.name;
        EXPECT_EQ(r.interes, c.interes) << c.name << ": " << r.interes.toPlainString().toStdString();
        // total is expected to be exactly capital plus the rounded interest, with no rounding of
        // its own.
        EXPECT_EQ(r.total, c.capital + c.interes) << c.name;
    }
}

// The 20/11 rate leaves 16/11 to 19/11 without a rate, and that stretch gets its own line.
// Percentages show four decimals with the locale's comma.
TEST(Interes, TheBreakdownNamesEachStretch) {
    const QLocale es(QLocale::Spanish, QLocale::Argentina);
    const interes::Calculo c =
        interes::calcular(m("10000"), d(2026, 11, 15), d(2026, 12, 13),
                          {{d(2026, 11, 20), m("4.5"), "BNA tasa activa"}, {d(2026, 12, 1), m("6"), ""}});
    EXPECT_EQ(interes::textoTramos(c, es),
              "16/11/2026 al 19/11/2026: 4 dias sin tasa cargada, sin interes\n"
              "20/11/2026 al 30/11/2026: 11 dias al 4,5000 % mensual (BNA tasa activa)\n"
              "01/12/2026 al 13/12/2026: 13 dias al 6,0000 % mensual");
    // Only the first line of the warning is fixed by the test, so any lines after it may change
    // freely.
    EXPECT_EQ(interes::avisoSinTasa(c).section('\n', 0, 0),
              "No hay tasa de interes cargada para 4 dias de los 28 dias de atraso: esos dias no llevan interes.");
    // With zero days there is no day without a rate, so no warning is given.
    EXPECT_EQ(interes::avisoSinTasa(interes::calcular(m("1"), d(2026, 1, 1), d(2026, 1, 1), {})), "");
}

// Either comma or dot is accepted as the decimal separator, and spaces around the number are
// trimmed. A rate outside 0 to 100, or with more than four decimals, gives no value.
TEST(Tasas, TypedRates) {
    struct Case {
        const char* texto;
        std::optional<db::Money> tasa;
    };
    const Case cases[] = {
        {"4,5", m("4.5")}, {"4.5", m("4.5")}, {" 0 ", m("0")}, {"100", m("100")}, {"100,01", {}},
        {"-1", {}},        {"abc", {}},       {"", {}},        {"1,23456", {}},   {"3,1234", m("3.1234")}};
    for (const Case& c : cases) EXPECT_EQ(leerTasa(c.texto), c.tasa) << c.texto;
}
