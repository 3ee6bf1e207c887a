#include <gtest/gtest.h>

#include "reglas/cuil.h"
#include "reglas/periodo_hoja.h"
#include "reglas/retenciones.h"

using namespace settlement;
using namespace db::literales;

TEST(Periodo, LeavingTheBoxPadsOnceAndChecksTheMonth) {
    struct Case {
        const char* typed;
        const char* shown;
        PeriodoEstado estado;
    };
    const Case cases[] = {
        {"118", "0118", PeriodoEstado::Correcto},     {"0118", "0118", PeriodoEstado::Correcto},
        {"1218", "1218", PeriodoEstado::Correcto},    {"0199", "0199", PeriodoEstado::Correcto},
        {"12", "012", PeriodoEstado::Correcto},  // refused later by the save, not here
        {"1", "01", PeriodoEstado::Correcto},         {"1318", "1318", PeriodoEstado::MesMayorA12},
        {"9918", "9918", PeriodoEstado::MesMayorA12}, {"0018", "0018", PeriodoEstado::Incorrecto},
        {"018", "0018", PeriodoEstado::Incorrecto},   {"", "0", PeriodoEstado::Incorrecto},
        {"ab18", "ab18", PeriodoEstado::Incorrecto},  // pasted text: no exception, a message
        {"1a", "01a", PeriodoEstado::Incorrecto},
    };
    for (const Case& c : cases) {
        const QString shown = completarPeriodo(QString::fromLatin1(c.typed));
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(verificarPeriodo(shown), c.estado) << c.typed;
    }
}

TEST(Periodo, MessagesAndCompleteness) {
    EXPECT_EQ(mensajePeriodo(PeriodoEstado::MesMayorA12), "El mes no puede ser mayor a 12");
    EXPECT_EQ(mensajePeriodo(PeriodoEstado::Incorrecto), "Debe ingresar un periodo correcto (ej. 0118) ");
    EXPECT_TRUE(mensajePeriodo(PeriodoEstado::Correcto).isEmpty());
    EXPECT_FALSE(periodoCompleto("012"));
    EXPECT_FALSE(periodoCompleto(""));
    EXPECT_TRUE(periodoCompleto("0118"));
}

TEST(Retenciones, MembersPayBothWithholdingsOthersOnlyTheContribution) {
    struct Case {
        db::Decimal sueldo;
        bool afiliado;
        db::Decimal p1, p2;
        db::Decimal cuota, contribucion;
    };
    const Case cases[] = {
        {1000_dec, true, 2_dec, 1.5_dec, 20_dec, 15_dec},
        {1000_dec, false, 2_dec, 1.5_dec, 0_dec, 15_dec},
        {1234.57_dec, false, 2_dec, 3_dec, 0_dec, 37.0371_dec},
        {-1000_dec, true, 2_dec, 1.5_dec, -20_dec, -15_dec},  // negative salaries give negative withholdings
        {-500_dec, true, 2_dec, 1.5_dec, -10_dec, -7.5_dec},
        {1000_dec, true, 0_dec, 1.5_dec, 0_dec, 15_dec},
        {1000.05_dec, false, 2_dec, 1.5_dec, 0_dec, 15.00075_dec},                     // five places, unrounded
        {1234.5678_dec, true, 2.3456_dec, 1.5_dec, 28.9580223168_dec, 18.518517_dec},  // ten places
    };
    for (const Case& c : cases) {
        const Retenciones r = calcularRetenciones(c.sueldo, c.afiliado, c.p1, c.p2);
        EXPECT_EQ(r.cuotaSindical, c.cuota) << c.sueldo.toPlainString().toStdString() << " " << c.afiliado;
        EXPECT_EQ(r.contribucionSolidaria, c.contribucion)
            << c.sueldo.toPlainString().toStdString() << " " << c.afiliado;
    }
    // Kept unrounded: 37.0371, shown as 37.04 only by the display.
    EXPECT_EQ(calcularRetenciones(1234.57_dec, false, 0_dec, 3_dec).contribucionSolidaria.toPlainString(), "37.0371");
    EXPECT_EQ(reglas::totalLinea(reglas::ImportesExactos{{}, 20_dec, 15_dec, 5_dec, -2.5_dec}), 37.5_dec);
}

TEST(Retenciones, MissingConceptIsReportedNotReplaced) {
    const std::vector<Concepto> conceptos{{1000, 9_dec}, {5935, 1.5_dec}};
    EXPECT_EQ(porcentaje(conceptos, 5935), 1.5_dec);
    EXPECT_FALSE(porcentaje(conceptos, 5916).has_value());
    EXPECT_FALSE(porcentaje({}, 5935).has_value());
}

TEST(Retenciones, CentsRoundHalfAwayFromZeroAsWritten) {
    struct Case {
        db::Decimal value;
        std::int64_t units;
    };
    const Case cases[] = {
        {37.0371_dec, 370400},
        {37.0349_dec, 370300},
        {1.005_dec, 10100},
        {-1.005_dec, -10100},
        {0.125_dec, 1300},
        {-0.125_dec, -1300},
        {2.675_dec, 26800},
        {0.004_dec, 0},
        {0.005_dec, 100},
        {-0.005_dec, -100},
        {0_dec, 0},
        {0.0004_dec, 0},
        {123456789.125_dec, 1234567891300},
        {-37.0371_dec, -370400},
        {15.045_dec, 150500},  // the half cent of 1.003,00 x 1,5 %: up, as the cell shows it
        {0.004999999999_dec, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redondearCentavos(c.value).units(), c.units) << c.value.toPlainString().toStdString();
}

// A box is its column's exact sum, as the lines are stored, rounded once; the Total box adds
// the four boxes, so that the row adds up and equals what the union's lines add up to.
TEST(Retenciones, TotalBoxesAreTheStoredSumsRoundedOnce) {
    // Three lines of 37.0371: stored 111.1113, shown 111.11 (a box that rounded at every
    // addition would read 111.12, a cent above the lines the union holds).
    Totales t;
    for (int i = 0; i < 3; ++i) t.agregar(reglas::ImportesExactos{{}, 0_dec, 37.0371_dec, 0_dec, 0_dec});
    EXPECT_EQ(t.columnas.contribucionSolidaria.units(), 1111100);
    EXPECT_EQ(t.total.units(), 1111100);
    EXPECT_EQ(t.columnas.cuotaSindical.units(), 0);

    Totales mixed;
    mixed.agregar(reglas::ImportesExactos{{}, 20_dec, 15_dec, 5_dec, -2.5_dec});
    mixed.agregar(reglas::ImportesExactos{{}, 0_dec, 15_dec, 0_dec, 1.255_dec});
    EXPECT_EQ(mixed.columnas.cuotaSindical.units(), 200000);
    EXPECT_EQ(mixed.columnas.contribucionSolidaria.units(), 300000);
    EXPECT_EQ(mixed.columnas.servicios.units(), 50000);
    EXPECT_EQ(mixed.columnas.ajustes.units(), -12500);  // -2.50 + 1.255 = -1.245 -> -1.25, away from zero
    EXPECT_EQ(mixed.total.units(), 537500);             // 20 + 30 + 5 - 1.25: the row adds up

    // Two columns each a half cent over: each box rounds up, the total is their sum.
    Totales mitades;
    mitades.agregar(reglas::Importes{{}, db::Money::parse("10.0050"), db::Money::parse("20.0050"), {}, {}});
    EXPECT_EQ(mitades.total, mitades.columnas.cuotaSindical + mitades.columnas.contribucionSolidaria);
    EXPECT_EQ(mitades.total.toPlainString(), "30.02");
    // A worksheet line and the same line stored give the same boxes: its amounts count as
    // the save stores them (four decimals, a half to even), 15.00075 as 15.0008.
    Totales hoja, guardada;
    hoja.agregar(reglas::ImportesExactos{{}, 0_dec, 15.00075_dec, 0_dec, 0_dec});
    guardada.agregar(reglas::Importes{{}, {}, db::Money::parse("15.0008"), {}, {}});
    EXPECT_EQ(hoja.total, guardada.total);
}

// The figures of a month of today's amounts: period 10/2026 of the clerk's month, 50 lines
// of which the dues and contributions come to 1.330.380,0812 and 1.690.946,3988.
TEST(Retenciones, DepositOfALargePeriodIsItsColumnsInCents) {
    EXPECT_EQ(reglas::importeDeposito({{}, db::Money::parse("1330380.0812"), db::Money::parse("1690946.3988"), {}, {}})
                  .toPlainString(),
              "3021326.48");
    EXPECT_EQ(reglas::importeDeposito({{},
                                       db::Money::parse("0.0050"),
                                       db::Money::parse("-0.0050"),
                                       db::Money::parse("1.2349"),
                                       db::Money::parse("-0.0049")})
                  .toPlainString(),
              "1.23");
}

// 1.003,00 at 2 % and 1,5 %: 20,06 + 15,045; the line's total is the tie 35,105 and shows 35,11,
// as its two cells do (20,06 and 15,05).
TEST(Retenciones, LineTotalIsTheExactSumOfItsAmounts) {
    const ImportesLinea l = conSueldo({true, {}, 0_dec}, 1003_dec, 2_dec, 1.5_dec);
    EXPECT_EQ(
        db::textoImporte(l.importes.contribucionSolidaria, "###,##0.00", QLocale(QLocale::Spanish, QLocale::Argentina)),
        "15,05");
    EXPECT_EQ(db::textoImporte(l.total, "###,##0.00", QLocale(QLocale::Spanish, QLocale::Argentina)), "35,11");
    EXPECT_EQ(
        reglas::totalLinea(reglas::ImportesExactos{{}, 0.1_dec, 0.2_dec, 0.3_dec, -0.6_dec}).roundHalfEven().units(),
        0);
    EXPECT_EQ(reglas::totalLinea(reglas::ImportesExactos{{}, 0_dec, 43895.515_dec, 0.005_dec, -0.01_dec})
                  .roundHalfEven()
                  .toPlainString(),
              "43895.51");
    EXPECT_EQ(db::textoImporte(reglas::totalLinea(reglas::ImportesExactos{{}, 43895.515_dec, 0_dec, 0_dec, 0_dec}),
                               "###,##0.00", QLocale(QLocale::Spanish, QLocale::Argentina)),
              "43.895,52");
}

TEST(Retenciones, StoredAmountsSumExactly) {
    const db::Money t = reglas::totalLinea(reglas::Importes{{},
                                                            db::Money::fromUnits(200001),
                                                            db::Money::fromUnits(150000),
                                                            db::Money::fromUnits(1),
                                                            db::Money::fromUnits(-2)});
    EXPECT_EQ(t.units(), 350000);
}

// The worksheet shows each stored key in the mask and saves it back from there.
TEST(Cuil, DashesAddedAndRemovedByPosition) {
    EXPECT_EQ(cuil::toShown("20123456789"), "20-12345678-9");
    EXPECT_EQ(cuil::toKey("20-12345678-9"), "20123456789");
    EXPECT_EQ(cuil::toKey(cuil::toShown("27000000016")), "27000000016");
}

// A key shorter than eleven characters (typed before the mask existed) keeps the mask's
// shape: its missing positions show as blanks, and saving it back gives the same key padded
// with blanks, which Firebird compares equal to the stored one. Cutting at fixed positions
// without padding would show "20-1234-" and save "201234-": a line no employee matches.
TEST(Cuil, ShortStoredKeyKeepsTheMaskAndComesBackTheSame) {
    const struct {
        const char* key;
        const char* shown;
        const char* savedBack;
    } cases[] = {
        {"201234", "20-1234    - ", "201234     "},
        {"2012345678", "20-12345678- ", "2012345678 "},
        {"20", "20-        - ", "20         "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(cuil::toShown(QString::fromLatin1(c.key)), QString::fromLatin1(c.shown));
        EXPECT_EQ(cuil::toKey(cuil::toShown(QString::fromLatin1(c.key))), QString::fromLatin1(c.savedBack));
        EXPECT_EQ(cuil::toKey(cuil::toShown(QString::fromLatin1(c.key))).trimmed(), QString::fromLatin1(c.key));
    }
}

// The road of one large amount: the worksheet's unrounded product, the four decimals stored by
// the save (ties to even), and the cents of the total boxes.
TEST(Retenciones, LargeSalariesKeepTheirExactFourthDecimal) {
    struct Case {
        db::Decimal sueldo;
        bool afiliado;
        db::Decimal p1, p2;
        const char* cuotaGuardada;
        const char* contribucionGuardada;
        const char* totalCaja;
    };
    const Case cases[] = {
        {4000000.02_dec, false, 2_dec, 1.5_dec, "0", "60000.0003", "60000"},
        {4000000.02_dec, true, 2_dec, 1.5_dec, "80000.0004", "60000.0003", "140000"},
        {1000.03_dec, false, 2_dec, 1.5_dec, "0", "15.0004", "15"},              // 15.00045: a tie, to even
        {1000.05_dec, false, 2_dec, 1.5_dec, "0", "15.0008", "15"},              // 15.00075: a tie, to even
        {1234567.89_dec, false, 2_dec, 1.5_dec, "0", "18518.5184", "18518.52"},  // 18518.51835: a tie
        {1234567.89_dec, true, 2_dec, 1.5_dec, "24691.3578", "18518.5184", "43209.88"},
        {6666666.67_dec, false, 2_dec, 1.5_dec, "0", "100000", "100000"},  // 100000.00005: a tie, to even
        {-4000000.02_dec, false, 2_dec, 1.5_dec, "0", "-60000.0003", "-60000"},
        {33333333333.33_dec, false, 2_dec, 1.5_dec, "0", "500000000", "500000000"},         // 499999999.99995: a tie
        {9876543210.99_dec, false, 3_dec, 1.5_dec, "0", "148148148.1648", "148148148.16"},  // .16485: a tie
    };
    for (const Case& c : cases) {
        const Retenciones r = calcularRetenciones(c.sueldo, c.afiliado, c.p1, c.p2);
        const std::string sueldo = c.sueldo.toPlainString().toStdString();
        EXPECT_EQ(r.cuotaSindical.roundHalfEven().toPlainString(), QString(c.cuotaGuardada)) << sueldo;
        EXPECT_EQ(r.contribucionSolidaria.roundHalfEven().toPlainString(), QString(c.contribucionGuardada)) << sueldo;
        Totales t;
        t.agregar(reglas::ImportesExactos{{}, r.cuotaSindical, r.contribucionSolidaria, 0_dec, 0_dec});
        EXPECT_EQ(t.total.toPlainString(), QString(c.totalCaja)) << sueldo;
    }
}

// The rule a typed salary and an imported one share: which amounts it replaces and which it
// keeps, and a total that always follows the line.
TEST(Retenciones, ASalaryGivenToALine) {
    struct Case {
        const char* what;
        ImportesLinea before;
        db::Decimal sueldo;
        ImportesLinea after;
    };
    const Case cases[] = {
        {"member: both withholdings, services and adjustments kept",
         {true, {{}, 9_dec, 9_dec, 5_dec, -2_dec}, 21_dec},
         100000_dec,
         {true, {{}, 2500_dec, 1500_dec, 5_dec, -2_dec}, 4003_dec}},
        {"non-member: no cuota, whatever the line had",
         {false, {{}, 9_dec, 9_dec, 0_dec, 0_dec}, 18_dec},
         100000_dec,
         {false, {{}, 0_dec, 1500_dec, 0_dec, 0_dec}, 1500_dec}},
        {"zero salary: withholdings kept, a stale total recomputed",
         {true, {{}, 7_dec, 3_dec, 1_dec, 1_dec}, 99_dec},
         0_dec,
         {true, {{}, 7_dec, 3_dec, 1_dec, 1_dec}, 12_dec}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportesLinea r = conSueldo(c.before, c.sueldo, 2.5_dec, 1.5_dec);
        EXPECT_EQ(r.afiliado, c.after.afiliado);
        EXPECT_EQ(r.importes.cuotaSindical, c.after.importes.cuotaSindical);
        EXPECT_EQ(r.importes.contribucionSolidaria, c.after.importes.contribucionSolidaria);
        EXPECT_EQ(r.importes.servicios, c.after.importes.servicios);
        EXPECT_EQ(r.importes.ajustes, c.after.importes.ajustes);
        EXPECT_EQ(r.total, c.after.total);
    }
    // Services or adjustments typed: only the total moves.
    const ImportesLinea t = conTotal({true, {{}, 2500_dec, 1500_dec, 10_dec, 0.5_dec}, 4000_dec});
    EXPECT_EQ(t.total, 4010.5_dec);
    EXPECT_EQ(t.importes.cuotaSindical, 2500_dec);
}

// Taking a line's amounts out and putting its new ones in gives, at every step, the totals of a
// count of every line: the sums are exact, and each box rounds its sum once.
TEST(Retenciones, TotalsKeptByLinesEqualACountOfEveryLine) {
    struct Cambio {
        size_t linea;  // a line past the end is added
        bool borrar;   // the line goes
        db::Decimal cuota, contribucion, servicios, ajustes;
    };
    const Cambio cambios[] = {
        {0, false, 20.06_dec, 15.045_dec, 0_dec, 0_dec},
        {1, false, 0_dec, 15.00075_dec, 0_dec, -0.005_dec},
        {2, false, 0_dec, 15.045_dec, 12.345_dec, 0_dec},
        {0, false, 40.0002_dec, 30.00015_dec, 0_dec, 0_dec},
        {1, true, {}, {}, {}, {}},
        {2, false, 3.33335_dec, 7.00005_dec, 0_dec, -1.5_dec},
        {0, false, 0_dec, 0_dec, 0_dec, 0_dec},
        {0, true, {}, {}, {}, {}},
        {1, false, -999999999.99995_dec, 0.00005_dec, 0_dec, 0_dec},
    };
    std::vector<reglas::Importes> lineas;
    Totales llevados;
    for (const Cambio& c : cambios) {
        if (c.borrar) {
            llevados.quitar(lineas.at(c.linea));
            lineas.erase(lineas.begin() + std::ptrdiff_t(c.linea));
        } else {
            const reglas::Importes nuevo = aporteDe({{}, c.cuota, c.contribucion, c.servicios, c.ajustes});
            if (c.linea < lineas.size()) {
                llevados.quitar(lineas[c.linea]);
                lineas[c.linea] = nuevo;
            } else {
                lineas.push_back(nuevo);
            }
            llevados.agregar(nuevo);
        }
        Totales contados;
        for (const reglas::Importes& a : lineas) contados.agregar(a);
        EXPECT_EQ(llevados.columnas.cuotaSindical, contados.columnas.cuotaSindical);
        EXPECT_EQ(llevados.columnas.contribucionSolidaria, contados.columnas.contribucionSolidaria);
        EXPECT_EQ(llevados.columnas.servicios, contados.columnas.servicios);
        EXPECT_EQ(llevados.columnas.ajustes, contados.columnas.ajustes);
        EXPECT_EQ(llevados.total, contados.total);
    }
    // Left: the line of 15,045 with 12,345 of services, and one whose 0,00005 is stored as 0
    // (a tie, to even).
    EXPECT_EQ(llevados.columnas.contribucionSolidaria.toPlainString(), "15.05");
    EXPECT_EQ(llevados.columnas.servicios.toPlainString(), "12.35");
}
