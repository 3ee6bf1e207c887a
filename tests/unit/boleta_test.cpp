/*
 * Checks the deposit slip's rules: the due date of a period in either window's form, the amount
 * written in a locale's separators, the amount's part of the bar code, and the Boleta record with
 * its report row. The send window gives a period as "mmaa" and the slip window as "mm/aaaa".
 * periodoListado turns the first into the second, and the tests check that both paths give the
 * same due date and amount. The bar code is the CUIT, then the period text, then eight amount
 * characters. Its length therefore depends on the window, and an amount above 999.999,99 yields no
 * bar code and a notice instead.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "boletas/boleta_reporte.h"
#include "reglas/boleta.h"

using boleta::Boleta;
using db::Money;

namespace {
const QLocale kArgentina(QLocale::Spanish, QLocale::Argentina);  // "." thousands, "," decimals
const QString kCuit = "30712345679";
}  // namespace

TEST(BoletaRules, DueDateFromSendWindow) {
    struct Case {
        const char* periodo;
        const char* vence;
    };
    // Two-digit years: "1208" falls due on 15/01/2009, and "1299" on 15/01/2000. So 99 is read as
    // 1999, and December rolls over into January of the next year.
    const Case cases[] = {
        {"0124", "15/02/2024"},
        {"0324", "15/04/2024"},
        {"0924", "15/10/2024"},
        {"1124", "15/12/2024"},
        {"1224", "15/01/2025"},
        {"1208", "15/01/2009"},
        {"1299", "15/01/2000"},
        {"1209", "15/01/2010"},
        // A month outside 01..12 has no due date.
        {"0024", ""},
        {"1324", ""},
        {"", ""},
    };
    // An invalid or empty period gives an empty string rather than throwing.
    for (const Case& c : cases) EXPECT_EQ(boleta::venceEnvio(c.periodo), c.vence) << c.periodo;
}

// The slip window's due date is the send window's: the 15th of the month after the period,
// never a day before the month is over.
TEST(BoletaRules, DueDateFromSlipWindowIsTheSameAsFromTheSendWindow) {
    EXPECT_EQ(boleta::periodoListado("0324"), "03/2024");
    EXPECT_EQ(boleta::venceVentana("03/2024"), "15/04/2024");
    // Blanks around the period are trimmed before it is read.
    EXPECT_EQ(boleta::venceVentana(" 12/2023 "), "15/01/2024");
    // The round trip includes December periods, where the due date moves into the next year.
    for (const char* p : {"0124", "1026", "1126", "1226", "1299"})
        EXPECT_EQ(boleta::venceVentana(boleta::periodoListado(p)), boleta::venceEnvio(p)) << p;
}

TEST(BoletaRules, AmountFormatWithTheSystemSeparators) {
    struct Case {
        const char* amount;
        const char* argentina;
        const char* c;
    };
    // Only the separators change between the locales: the C locale groups with "," and uses "."
    // for decimals. For example, 12.3456 rounds to 12,35 and 999.995 carries over into 1.000,00.
    const Case cases[] = {
        {"1234.5", "1.234,50", "1,234.50"},    {"0", "0,00", "0.00"},
        {"12.3456", "12,35", "12.35"},         {"0.005", "0,01", "0.01"},  // half away from zero
        {"999.995", "1.000,00", "1,000.00"},   {"1234567.891", "1.234.567,89", "1,234,567.89"},
        {"-1234.5", "-1.234,50", "-1,234.50"}, {"-0.004", "0,00", "0.00"},  // rounds to zero: no minus sign
    };
    for (const Case& c : cases) {
        const Money m = Money::parse(c.amount);
        EXPECT_EQ(boleta::formatImporte(m, kArgentina), c.argentina) << c.amount;
        EXPECT_EQ(boleta::formatImporte(m, QLocale::c()), c.c) << c.amount;
    }
}

TEST(BoletaRules, AmountPartOfTheBarCode) {
    struct Case {
        const char* amount;
        const char* part;
    };
    // The amount is written with two decimals and padded to "001234.50"; its first six and last
    // two characters are kept. So 1234567.89 gives "1234567.89", then "123456" + "89" =
    // "12345689", which drops a whole digit.
    const Case cases[] = {
        {"1234.5", "00123450"},     {"0", "00000000"},       {"0.07", "00000007"},
        {"999999.99", "99999999"},  {"1000000", "10000000"},  // "1000000.00": six first characters, two last
        {"1234567.89", "12345689"}, {"-1234.5", "-0012350"},  // "-001234.50": the minus takes the first place
        {"-5", "-0000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(boleta::importeBarra(Money::parse(c.amount)), c.part) << c.amount;
}

TEST(BoletaRules, SlipRecordFromSendWindow) {
    // Worked example: period 0324 falls due on 15/04/2024, and 1234.5 shows as 1.234,50.
    const Boleta b = boleta::desdeEnvio("COOP EL TRIGO", kCuit, "0324", Money::parse("1234.5"), kArgentina);
    EXPECT_EQ(b.razon, "COOP EL TRIGO");
    EXPECT_EQ(b.cuit, kCuit);
    EXPECT_EQ(b.periodo, "0324");
    EXPECT_EQ(b.vence, "15/04/2024");
    EXPECT_EQ(b.importe, "1.234,50");
    // The send window's bar code keeps the slash: 11 + 7 + 8 = 26 characters.
    EXPECT_EQ(b.barra, kCuit + "03/2024" + "001234" + "50");
    EXPECT_EQ(b.barra.size(), 26);
}

TEST(BoletaRules, SlipRecordFromSlipWindow) {
    const Boleta b = boleta::desdeVentana("COOP EL TRIGO", kCuit, "03/2024", Money::parse("1234.5"), kArgentina);
    EXPECT_EQ(b.periodo, "03/2024");
    EXPECT_EQ(b.vence, "15/04/2024");
    EXPECT_EQ(b.importe, "1.234,50");
    // The slip window's period has no slash: 11 + 6 + 8 = 25 characters.
    EXPECT_EQ(b.barra, kCuit + "03" + "2024" + "001234" + "50");
    EXPECT_EQ(b.barra.size(), 25);
}

TEST(BoletaRules, BarCodeStringsAtTheEdges) {
    struct Case {
        const char* periodo;
        const char* amount;
        QString envio;
        QString ventana;
    };
    // 999999.994 rounds to 999999.99 and still fits, while 999999.995 rounds up to 1000000.00 and
    // both forms give an empty string. A negative amount keeps a bar code, with the minus sign in
    // the first amount place.
    const Case cases[] = {
        {"1224", "0", kCuit + "12/2024" + "00000000", kCuit + "122024" + "00000000"},
        {"0108", "999999.99", kCuit + "01/2008" + "99999999", kCuit + "012008" + "99999999"},
        {"0108", "999999.994", kCuit + "01/2008" + "99999999", kCuit + "012008" + "99999999"},
        // Above what six whole digits state: no bar code rather than one for another amount.
        {"0108", "999999.995", "", ""},
        {"0108", "1000000", "", ""},
        {"1026", "3021326.48", "", ""},
        {"0108", "1234567.89", "", ""},
        {"0724", "-1234.5", kCuit + "07/2024" + "-0012350", kCuit + "072024" + "-0012350"},
    };
    for (const Case& c : cases) {
        const Money m = Money::parse(c.amount);
        EXPECT_EQ(boleta::barraEnvio(kCuit, c.periodo, m), c.envio) << c.periodo << " " << c.amount;
        // The slip-window form gets the period through periodoListado, so one "mmaa" input checks
        // both forms.
        EXPECT_EQ(boleta::barraVentana(kCuit, boleta::periodoListado(c.periodo), m), c.ventana)
            << c.periodo << " " << c.amount;
    }
}

TEST(BoletaRules, ReportDataCarriesTheSixFieldsUnderAliasBB) {
    // Aggregate order is razon, cuit, periodo, vence, importe, barra, aviso. A distinct letter per
    // field lets each value be traced to its key.
    const Boleta b{"R", "C", "P", "V", "I", "B", "A"};
    const report::Data d = boleta::reportData(b);
    // The report receives the slip as exactly one row under the alias "BB".
    ASSERT_EQ(d.aliases.value("BB").size(), 1);
    const QVariantMap row = d.aliases.value("BB").first();
    EXPECT_EQ(row.value("razon"), "R");
    EXPECT_EQ(row.value("cuit"), "C");
    EXPECT_EQ(row.value("periodo"), "P");
    EXPECT_EQ(row.value("vence"), "V");
    EXPECT_EQ(row.value("importe"), "I");
    EXPECT_EQ(row.value("barra"), "B");
    EXPECT_EQ(row.value("aviso"), "A");
}

// A slip whose amount does not fit in the bar code says so instead of carrying one; up to
// 999.999,99 the slip is today's, bar code and all.
TEST(BoletaRules, SlipAboveTheBarCodeLimitHasANoticeInstead) {
    // 999999.99 is the largest amount that still carries a bar code and has no notice.
    const Boleta chica = boleta::desdeEnvio("COOP", kCuit, "1026", Money::parse("999999.99"), kArgentina);
    EXPECT_EQ(chica.barra, kCuit + "10/2026" + "99999999");
    EXPECT_TRUE(chica.aviso.isEmpty());
    for (const char* amount : {"1000000", "3021326.48"}) {
        const Boleta envio = boleta::desdeEnvio("COOP", kCuit, "1026", Money::parse(amount), kArgentina);
        const Boleta ventana = boleta::desdeVentana("COOP", kCuit, "10/2026", Money::parse(amount), kArgentina);
        for (const Boleta& b : {envio, ventana}) {
            EXPECT_TRUE(b.barra.isEmpty()) << amount;
            EXPECT_EQ(b.aviso, boleta::avisoSinBarra()) << amount;
            // The due date is still worked out when the bar code is dropped.
            EXPECT_EQ(b.vence, "15/11/2026");
        }
    }
    // The shown amount stays whole, even though the bar code cannot carry it.
    EXPECT_EQ(boleta::desdeEnvio("COOP", kCuit, "1026", Money::parse("3021326.48"), kArgentina).importe,
              "3.021.326,48");
}
