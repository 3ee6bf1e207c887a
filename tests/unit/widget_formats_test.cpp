/*
 * Checks how the number and date boxes show and read text, with Spanish (Argentina) set as the
 * default locale. Numbers are formatted through display patterns, turned into plain editing text,
 * and parsed back with an ok flag. Dates are turned to text and parsed back, with the empty mask
 * read as day zero. The fixture restores the previous default locale after each test, so other
 * tests do not see the change.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "data/dates.h"
#include "widgets/datebox.h"
#include "widgets/numberbox.h"

namespace {

class Formats : public ::testing::Test {
protected:
    void SetUp() override {
        // QLocale() captures the current default before it is replaced, so TearDown can put it
        // back.
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    }
    void TearDown() override { QLocale::setDefault(saved_); }
    QLocale saved_;
};

// In the patterns, comma marks grouping and dot the decimal point. Output uses the locale's
// separators, so "##,##0.00" on 1234.5 shows "1.234,50". "#.##" drops the leading zero, and an
// empty pattern shows the value as it is.
TEST_F(Formats, DisplayFormatOfNumbers) {
    const struct {
        double value;
        const char* format;
        const char* shown;
    } cases[] = {
        {1234.5, "##,##0.00", "1.234,50"},
        {0, "##,##0.00", "0,00"},
        {2.125, "##,##0.00", "2,13"},  // half away from zero on the shown digits
        {-1234567.891, "##,##0.00", "-1.234.567,89"},
        {1.23456, "##,##0.00", "1,23"},
        {1234.5, "0.00", "1234,50"},
        {0.5, "#.##", ",5"},
        {12, "0", "12"},
        {-0.001, "##,##0.00", "0,00"},  // no minus on a value that shows as zero
        {1.5, "", "1,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(widgets::NumberBox::format(db::Decimal::fromDouble(c.value), QString::fromLatin1(c.format)),
                  QString::fromUtf8(c.shown))
            << c.value;
    }
}

// Editing text has no grouping, keeps every significant decimal, drops trailing zeros and never
// shows "-0".
TEST_F(Formats, EditingTextAndParsing) {
    EXPECT_EQ(widgets::NumberBox::editingText(db::Decimal::parse("1234.5")), "1234,5");
    EXPECT_EQ(widgets::NumberBox::editingText(db::Decimal::parse("2.12345")), "2,12345");
    EXPECT_EQ(widgets::NumberBox::editingText(db::Decimal::parse("-0")), "0");
    EXPECT_EQ(widgets::NumberBox::editingText(db::Decimal::parse("-15.00075")), "-15,00075");
    const struct {
        const char* text;
        double value;
        bool ok;
    } cases[] = {{"1234,5", 1234.5, true},
                 {"1234.5", 1234.5, true},
                 {"", 0, true},
                 {"-", 0, true},
                 {"-2,25", -2.25, true},
                 {"12,", 12, true},
                 {"1.234,5", 0, false},
                 {"abc", 0, false},
                 // Nothing a money column cannot hold, and no other spelling of a number.
                 {"123456789012,9999", 123456789012.9999, true},
                 {"1234567890123", 0, false},
                 {"1e3", 0, false},
                 {"inf", 0, false},
                 {"nan", 0, false},
                 {"1-2", 0, false},
                 {" 7 ", 7, true}};
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(widgets::NumberBox::parse(QString::fromLatin1(c.text), &ok), db::Decimal::fromDouble(c.value))
            << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

// Both day zero and an invalid QDate show as empty text.
TEST_F(Formats, DateBoxTextAndDayZero) {
    EXPECT_EQ(widgets::DateBox::toText(db::dayZero()), "");
    EXPECT_EQ(widgets::DateBox::toText(QDate()), "");
    EXPECT_EQ(widgets::DateBox::toText(QDate(2024, 3, 1)), "01/03/2024");
    const struct {
        const char* shown;
        QDate date;
        bool ok;
    } cases[] = {
        {"  /  /    ", db::dayZero(), true},       {"", db::dayZero(), true},
        {"01/03/2024", QDate(2024, 3, 1), true},   {"29/02/2023", db::dayZero(), false},  // no such day
        {"01/03/20  ", db::dayZero(), false},                                             // partly typed
        {"31/12/1899", QDate(1899, 12, 31), true},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(widgets::DateBox::fromText(QString::fromLatin1(c.shown), &ok), c.date) << c.shown;
        EXPECT_EQ(ok, c.ok) << c.shown;
    }
}

}  // namespace
