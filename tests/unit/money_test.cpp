#include <gtest/gtest.h>

#include "data/money.h"

using db::Money;

TEST(Money, RoundingModesAreNamedAndDiffer) {
    struct Case { double in; const char* even; const char* away; };
    const Case cases[] = {
        {37.0371, "37.0371", "37.0371"},
        {0.00005, "0", "0.0001"},        // tie: even goes down, away goes up
        {0.00015, "0.0002", "0.0002"},
        {-0.00005, "0", "-0.0001"},
        {1234.57 * 3 / 100, "37.0371", "37.0371"},
        {20.000049, "20", "20"},
        {-1.23456, "-1.2346", "-1.2346"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Money::roundHalfEven(c.in).toPlainString(), c.even) << c.in;
        EXPECT_EQ(Money::roundHalfAwayFromZero(c.in).toPlainString(), c.away) << c.in;
    }
}

TEST(Money, AmountsBeyondTheRangeAreRefusedNotWrapped) {
    EXPECT_THROW(Money::roundHalfEven(12345678901234567890.0), std::out_of_range);
    EXPECT_THROW(Money::roundHalfAwayFromZero(-1e300), std::out_of_range);
    EXPECT_EQ(Money::roundHalfEven(123456789012.5).toPlainString(), "123456789012.5");
}

TEST(Money, ParseAndText) {
    EXPECT_EQ(Money::parse("1234.5").toFixed4(), "1234.5000");
    EXPECT_EQ(Money::parse("12,50").toPlainString(), "12.5");
    EXPECT_EQ(Money::parse("-0.25").units(), -2500);
    EXPECT_EQ(Money::parse("1.23456").toPlainString(), "1.2346");
    for (const char* bad : {"", "abc", "1.2.3", "12a", "-"}) EXPECT_THROW(Money::parse(bad), std::invalid_argument) << bad;
    EXPECT_EQ(Money::parse("1.005").roundedToCents().toPlainString(), "1.01");
    EXPECT_EQ(Money::parse("-1.005").roundedToCents().toPlainString(), "-1.01");
    EXPECT_EQ((Money::parse("0.1") + Money::parse("0.2")).toPlainString(), "0.3");
}
