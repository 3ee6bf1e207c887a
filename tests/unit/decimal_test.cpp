#include <gtest/gtest.h>

#include "data/decimal.h"

using db::Decimal;
using db::Money;
using namespace db::literales;

TEST(Decimal, ParseKeepsTwelvePlacesExactly) {
    struct Case {
        const char* text;
        const char* plain;
    };
    const Case cases[] = {
        {"1000.05", "1000.05"},
        {"12,50", "12.5"},
        {"-0.25", "-0.25"},
        {"+3", "3"},
        {"15.00075", "15.00075"},
        {"0.000000000001", "0.000000000001"},
        {"0.0000000000005", "0.000000000001"},  // the thirteenth place: a half away from zero
        {"-0.0000000000005", "-0.000000000001"},
        {"0.0000000000004", "0"},
        {"999999999999.99", "999999999999.99"},
        {"  7.5 ", "7.5"},
        {"100.", "100"},
        {".5", "0.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decimal::parse(c.text).toPlainString(), c.plain) << c.text;
    for (const char* bad : {"", "-", ".", "abc", "1.2.3", "12a", "1e5", "1 000", "--1", "1234567890123456789012345"})
        EXPECT_THROW(Decimal::parse(bad), std::invalid_argument) << bad;
}

// The one operation that makes a withholding: exact to twelve places, never through a double.
TEST(Decimal, PercentageIsExact) {
    struct Case {
        Decimal amount, percentage;
        const char* result;
    };
    const Case cases[] = {
        {1000.05_dec, 1.5_dec, "15.00075"},  // 15.000749999999998 through doubles
        {1003_dec, 1.5_dec, "15.045"},
        {1234.57_dec, 3_dec, "37.0371"},
        {-500_dec, 1.5_dec, "-7.5"},
        {4000000.02_dec, 1.5_dec, "60000.0003"},
        {9876543210.99_dec, 3_dec, "296296296.3297"},
        {999999999999.9999_dec, 99.9999_dec, "999998999999.9999000001"},
        {0.01_dec, 0.0001_dec, "0.00000001"},
        {0.000000000001_dec, 50_dec, "0.000000000001"},  // 5e-13: a half away from zero
        {-0.000000000001_dec, 50_dec, "-0.000000000001"},
        {1000_dec, 0_dec, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.amount.porcentaje(c.percentage).toPlainString(), c.result)
            << c.amount.toPlainString().toStdString() << " x " << c.percentage.toPlainString().toStdString();
}

// The save rounds to four places with ties to even; the screens to their decimals with a half
// away from zero. Same amount, named rule, different result where it matters.
TEST(Decimal, RoundingRulesAreNamedAndDiffer) {
    struct Case {
        Decimal value;
        const char* guardado;  // roundHalfEven: four places
        const char* centavos;  // a half away from zero, two places
    };
    const Case cases[] = {
        {15.00075_dec, "15.0008", "15"},        {15.00065_dec, "15.0006", "15"},
        {-15.00075_dec, "-15.0008", "-15"},     {0.00005_dec, "0", "0"},
        {0.00015_dec, "0.0002", "0"},           {15.045_dec, "15.045", "15.05"},
        {-15.045_dec, "-15.045", "-15.05"},     {15.0449999_dec, "15.045", "15.04"},
        {100000.00005_dec, "100000", "100000"}, {18518.51835_dec, "18518.5184", "18518.52"},
        {0.005_dec, "0.005", "0.01"},           {-0.005_dec, "-0.005", "-0.01"},
    };
    for (const Case& c : cases) {
        const std::string v = c.value.toPlainString().toStdString();
        EXPECT_EQ(c.value.roundHalfEven().toPlainString(), c.guardado) << v;
        EXPECT_EQ(c.value.centsHalfAwayFromZero().toPlainString(), c.centavos) << v;
    }
    EXPECT_EQ((12.34567_dec).roundHalfAwayFromZero(0).toPlainString(), "12");
    EXPECT_EQ((12.5_dec).roundHalfAwayFromZero(0).toPlainString(), "13");
    EXPECT_EQ((12.34565_dec).roundHalfAwayFromZero(4).toPlainString(), "12.3457");
    EXPECT_THROW((Decimal::fromInt(1000000000000000LL)).roundHalfEven(), std::out_of_range);
}

TEST(Decimal, MoneyComesInExactlyAndSumsStayExact) {
    EXPECT_EQ(Decimal(Money::parse("1234.5678")), 1234.5678_dec);
    EXPECT_EQ(Decimal(Money::parse("-0.0001")).roundHalfEven(), Money::parse("-0.0001"));
    EXPECT_EQ((0.1_dec + 0.2_dec).toPlainString(), "0.3");
    EXPECT_EQ((0.3_dec - 0.1_dec - 0.2_dec), Decimal());
    EXPECT_LT(-0.000000000001_dec, Decimal());
    EXPECT_EQ(Decimal::fromDouble(15.045), 15.045_dec);  // a number written in code, as written
    EXPECT_EQ(Decimal::fromDouble(-1234.57), -1234.57_dec);
    EXPECT_THROW(Decimal::fromDouble(std::numeric_limits<double>::infinity()), std::invalid_argument);
}

// What a cell and a box show: the half cent of 15,045 goes up, also in the negative section.
TEST(Decimal, ShownWithTheFormatsDecimals) {
    const QLocale ar(QLocale::Spanish, QLocale::Argentina);
    struct Case {
        Decimal value;
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {15.045_dec, "###,##0.00", "15,05"},
        {15.0449999999_dec, "###,##0.00", "15,04"},
        {-15.045_dec, ",0.00;-,0.00", "-15,05"},
        {35.105_dec, "#######0.00", "35,11"},
        {1234567.005_dec, "###,##0.00", "1.234.567,01"},
        {-0.004_dec, ",0.00;-,0.00", "0,00"},
        {15.00075_dec, "", "15,00075"},
    };
    for (const Case& c : cases) EXPECT_EQ(db::textoImporte(c.value, c.format, ar), c.shown) << c.format;
}
