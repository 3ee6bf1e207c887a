#include <gtest/gtest.h>

#include "data/decimal.h"
#include "data/money.h"

using db::Money;

namespace {
// The same value rounded a half away from zero, read from its shortest text as exactly as
// roundHalfEven reads a double.
Money awayFromZero(double value) { return db::Decimal::fromDouble(value).roundHalfAwayFromZero(4); }
}  // namespace

TEST(Money, RoundingModesAreNamedAndDiffer) {
    struct Case {
        double in;
        const char* even;
        const char* away;
    };
    const Case cases[] = {
        {37.0371, "37.0371", "37.0371"}, {0.00005, "0", "0.0001"},  // tie: even goes down, away goes up
        {0.00015, "0.0002", "0.0002"},   {-0.00005, "0", "-0.0001"},       {1234.57 * 3 / 100, "37.0371", "37.0371"},
        {20.000049, "20", "20"},         {-1.23456, "-1.2346", "-1.2346"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Money::roundHalfEven(c.in).toPlainString(), c.even) << c.in;
        EXPECT_EQ(awayFromZero(c.in).toPlainString(), c.away) << c.in;
    }
}

TEST(Money, AmountsBeyondTheRangeAreRefusedNotWrapped) {
    EXPECT_THROW(Money::roundHalfEven(12345678901234567890.0), std::out_of_range);
    EXPECT_THROW(db::Decimal::parse("-1000000000000000").roundHalfAwayFromZero(4), std::out_of_range);
    EXPECT_EQ(Money::roundHalfEven(123456789012.5).toPlainString(), "123456789012.5");
}

TEST(Money, ParseAndText) {
    EXPECT_EQ(Money::parse("1234.5").toFixed4(), "1234.5000");
    EXPECT_EQ(Money::parse("12,50").toPlainString(), "12.5");
    EXPECT_EQ(Money::parse("-0.25").units(), -2500);
    EXPECT_EQ(Money::parse("1.23456").toPlainString(), "1.2346");
    for (const char* bad : {"", "abc", "1.2.3", "12a", "-"})
        EXPECT_THROW(Money::parse(bad), std::invalid_argument) << bad;
    EXPECT_EQ(Money::parse("1.005").roundedToCents().toPlainString(), "1.01");
    EXPECT_EQ(Money::parse("-1.005").roundedToCents().toPlainString(), "-1.01");
    EXPECT_EQ((Money::parse("0.1") + Money::parse("0.2")).toPlainString(), "0.3");
}

// A double stands for the decimal of its shortest text: a tie is a tie at every magnitude,
// and a value one ten-thousandth away from a tie is never taken for one.
TEST(Money, RoundingIsExactAtEveryMagnitude) {
    struct Case {
        double in;
        const char* even;
        const char* away;
    };
    const Case cases[] = {
        {0.00005, "0", "0.0001"},  // ties
        {0.00015, "0.0002", "0.0002"},
        {0.00025, "0.0002", "0.0003"},
        {1.23455, "1.2346", "1.2346"},
        {1.23465, "1.2346", "1.2347"},
        {12345.67895, "12345.679", "12345.679"},
        {123456.78005, "123456.78", "123456.7801"},
        {4000000.00005, "4000000", "4000000.0001"},
        {9999999.99995, "10000000", "10000000"},
        {123456789.12345, "123456789.1234", "123456789.1235"},
        {0.00004, "0", "0"},  // not ties
        {0.00006, "0.0001", "0.0001"},
        {37.0371, "37.0371", "37.0371"},
        {60000.0001, "60000.0001", "60000.0001"},
        {4000000.02 * 1.5 / 100, "60000.0003", "60000.0003"},
        {99999.9999, "99999.9999", "99999.9999"},
        {123456.78, "123456.78", "123456.78"},
        {123456789012.3456, "123456789012.3456", "123456789012.3456"},
        {899999999999.9999, "899999999999.9999", "899999999999.9999"},
        {900000000000.0001, "900000000000.0001", "900000000000.0001"},
        {900000000000.0049, "900000000000.0049", "900000000000.0049"},
        {900000000000.0, "900000000000", "900000000000"},
        {0.0, "0", "0"},
    };
    for (const Case& c : cases) {
        for (const double sign : {1.0, -1.0}) {
            const double in = sign * c.in;
            const QString minus = (sign < 0 && QString(c.even) != "0") ? "-" : "";
            const QString minusAway = (sign < 0 && QString(c.away) != "0") ? "-" : "";
            EXPECT_EQ(Money::roundHalfEven(in).toPlainString(), minus + c.even) << in;
            EXPECT_EQ(awayFromZero(in).toPlainString(), minusAway + c.away) << in;
        }
    }
}

TEST(Money, CentsRoundingIsExactAtEveryMagnitude) {
    struct Case {
        double in;
        const char* cents;
    };
    const Case cases[] = {
        {0.00005, "0"},
        {0.0049, "0"},
        {0.005, "0.01"},
        {1.005, "1.01"},
        {2.675, "2.68"},
        {37.0371, "37.04"},
        {60000.0003, "60000"},
        {60000.005, "60000.01"},
        {99999.9999, "100000"},
        {99999.995, "100000"},
        {123456.785, "123456.79"},
        {123456.78, "123456.78"},
        {123456789.125, "123456789.13"},
        {900000000000.005, "900000000000.01"},
        {900000000000.0049, "900000000000"},
        {899999999999.9949, "899999999999.99"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db::Decimal::fromDouble(c.in).centsHalfAwayFromZero().toPlainString(), QString(c.cents)) << c.in;
        const QString negative = QString(c.cents) == "0" ? "0" : "-" + QString(c.cents);
        EXPECT_EQ(db::Decimal::fromDouble(-c.in).centsHalfAwayFromZero().toPlainString(), negative) << -c.in;
    }
}

TEST(Money, CentsOfASumAddDecimalsNotDoubles) {
    struct Case {
        const char* plus;
        double in;
        const char* cents;
    };
    const Case cases[] = {
        {"0.01", 2.355, "2.37"},    // as doubles 2.3649999999999998
        {"0.01", 0.275, "0.29"},    // as doubles 0.28500000000000003
        {"-2.50", 1.255, "-1.25"},  // -1.245: away from zero
        {"2.50", -1.255, "1.25"},   // 1.245
        {"1.00", -0.005, "1"},      // 0.995 -> 1.00
        {"0.01", -0.015, "-0.01"},  // -0.005
        {"0.01", -0.0149, "0"},     // -0.0049
        {"900000000000.00", 0.005, "900000000000.01"},
        {"-900000000000.00", 0.0049, "-900000000000"},     // -899999999999.9951
        {"-900000000000.00", 0.0051, "-899999999999.99"},  // -899999999999.9949
        {"123456.78", 0, "123456.78"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            (db::Decimal(Money::parse(c.plus)) + db::Decimal::fromDouble(c.in)).centsHalfAwayFromZero().toPlainString(),
            QString(c.cents))
            << c.plus << " + " << c.in;
}

// Every amount on screen, on paper and in files goes through one text: rounded from the exact
// decimal it holds, a half away from zero, never through a double's own formatting.
TEST(Money, TextoImporteRoundsTheExactDecimal) {
    const QLocale ar(QLocale::Spanish, QLocale::Argentina);
    struct Case {
        const char* stored;
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {"15.0450", "###,##0.00", "15,05"},         // 1.003,00 x 1,5 %: a tie goes up
        {"43895.5150", "###,##0.00", "43.895,52"},  // 2.194.775,75 x 2 %
        {"35.1050", "###,##0.00", "35,11"},         // the line total 20,06 + 15,045
        {"15.0449", "###,##0.00", "15,04"},
        {"-15.0450", "###,##0.00", "-15,05"},  // negatives go away from zero too
        {"-15.0450", ",0.00;-,0.00", "-15,05"},
        {"-0.0049", ",0.00;-,0.00", "0,00"},  // a negative that shows as zero has no sign
        {"-0.0050", "###,##0.00", "-0,01"},
        {"999999999.9900", "###,##0.00", "999.999.999,99"},
        {"999999999.9950", "###,##0.00", "1.000.000.000,00"},
        {"3021326.4812", "##,##0.00", "3.021.326,48"},
        {"1234567.8950", "#######0.00", "1234567,90"},
        {"1234.5", "0.00", "1234,50"},
        {"0", ",0.00;-,0.00", "0,00"},
        {"2.5", "0", "3"},
        {"0.125", "#.##", ",13"},
        {"1.1", "0.0#", "1,1"},
    };
    for (const Case& c : cases) {
        const Money m = Money::parse(c.stored);
        EXPECT_EQ(db::textoImporte(m, c.format, ar), c.shown) << c.stored << " " << c.format;
        // The same amount kept as a double in a worksheet line gives the same text.
        EXPECT_EQ(db::textoImporte(m.toDouble(), c.format, ar), c.shown) << c.stored << " as double";
    }
    // Worksheet amounts carry more than four decimals until they are saved.
    EXPECT_EQ(db::textoImporte(15.004999, "###,##0.00", ar), "15,00");
    EXPECT_EQ(db::textoImporte(Money::parse("1234.5"), "###,##0.00", QLocale::c()), "1,234.50");
    // The currency form keeps the locale's symbol and places and our rounding.
    const QString moneda = db::textoImporte(Money::parse("1234.005"), "currency", ar);
    EXPECT_TRUE(moneda.contains("1.234,01")) << moneda.toStdString();
    EXPECT_TRUE(moneda.contains(ar.currencySymbol())) << moneda.toStdString();
}
