/*
 * Tests MemTable, an in-memory table of typed fields that also serves as a Qt item model, together
 * with formatFloat's display formats. Values written with setValue or through a view's setData are
 * converted to the field's type or refused by throwing or returning false. An edited row enters
 * Edit state and is posted by post() or by moving the cursor, which runs beforePost first. Changes
 * made between disableControls and enableControls reach views as a single modelReset. The default
 * locale is set to C and restored afterwards, because formatting follows it.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

#include "memtable/memtable.h"

using memtable::FieldType;
using memtable::MemTable;
using namespace db::literales;

namespace {

// The field order fixes the column indices used below: 0 is Text of size 5, 1 Integer, 2 SmallInt,
// 3 Currency with a display format, 4 Boolean and 5 Date.
std::vector<memtable::FieldDef> campos() {
    return {{"nombre", FieldType::Text, 5}, {"cantidad", FieldType::Integer},
            {"chico", FieldType::SmallInt}, {"monto", FieldType::Currency, 0, "###,##0.00"},
            {"marca", FieldType::Boolean},  {"dia", FieldType::Date}};
}

}  // namespace

TEST(FormatFloat, DisplayFormats) {
    // formatFloat uses the default locale's separators, so C is set first for the expectations
    // written with ',' and '.'.
    QLocale::setDefault(QLocale::c());
    struct Case {
        const char* format;
        db::Decimal value;
        const char* text;
    };
    // In these formats ',' groups thousands, '0' forces a digit and ';' separates the negative
    // form. Rounding goes half away from zero: 12.5 with "0" gives 13.
    const Case cases[] = {
        {"###,##0.00", 1234567.891_dec, "1,234,567.89"},
        {"###,##0.00", 37.0371_dec, "37.04"},
        {"###,##0.00", -1234.5_dec, "-1,234.50"},
        {"#######0.00", 1234567.891_dec, "1234567.89"},
        {",0.00;-,0.00", -1234.5_dec, "-1,234.50"},
        {",0.00;-,0.00", 0_dec, "0.00"},
        {",0.00;-,0.00", -0.001_dec, "0.00"},  // a negative that shows as zero has no sign
        {"0", 12.5_dec, "13"},
        {"###,##0.00", 15.045_dec, "15.05"},  // a half cent goes up, as written
        {"###,##0.00", -15.045_dec, "-15.05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memtable::formatFloat(c.format, c.value), QString::fromLatin1(c.text))
            << c.format << " " << c.value.toPlainString().toStdString();

    // Under the Argentine locale the separators swap: '.' groups thousands and ',' marks the
    // decimals.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    EXPECT_EQ(memtable::formatFloat("###,##0.00", 1234.5_dec), "1.234,50");
    QLocale::setDefault(QLocale::c());
}

TEST(MemTable, ValuesTakeTheFieldType) {
    MemTable t(campos());
    // append returns the new row's index. A fresh row has empty text, zero currency, false and an
    // invalid date.
    const int r = t.append();
    EXPECT_EQ(t.value(r, 0).toString(), "");
    EXPECT_EQ(t.asCurrency(r, 3), 0_dec);
    EXPECT_FALSE(t.asBoolean(r, 4));
    EXPECT_FALSE(t.asDate(r, 5).isValid());

    t.setValue(r, 0, "abcdefgh");
    EXPECT_EQ(t.asString(r, 0), "abcde");  // cut to the field's size
    // Text is converted to the Integer field's type.
    t.setValue(r, 1, "42");
    EXPECT_EQ(t.asInteger(r, 1), 42);
    t.setValue(r, 3, 37.0371);
    EXPECT_EQ(t.asCurrency(r, 3), 37.0371_dec);  // kept unrounded
    EXPECT_EQ(t.displayText(r, 3), "37.04");
    // Every way an amount comes in lands on the same exact value.
    t.setValue(r, 3, QVariant::fromValue(15.00075_dec));
    EXPECT_EQ(t.asCurrency(r, 3), 15.00075_dec);
    // A comma is accepted as the decimal mark in text.
    t.setValue(r, 3, "15,00075");
    EXPECT_EQ(t.asCurrency(r, 3), 15.00075_dec);
    t.setValue(r, 3, QVariant::fromValue(db::Money::parse("1234.5678")));
    EXPECT_EQ(t.asCurrency(r, 3), 1234.5678_dec);
    EXPECT_EQ(t.asString(r, 3), "1234.5678");
    t.setValue(r, 3, 7);
    EXPECT_EQ(t.asCurrency(r, 3), 7_dec);
    t.setValue(r, 3, 37.0371);
    // 1899-12-30 is treated as day zero and shows empty.
    t.setValue(r, 5, QDate(1899, 12, 30));
    EXPECT_EQ(t.displayText(r, 5), "");  // day zero shows empty

    // Text that is no number is refused with invalid_argument. 40000 is beyond the SmallInt range
    // and is refused with out_of_range.
    EXPECT_THROW(t.setValue(r, 1, "doce"), std::invalid_argument);
    EXPECT_THROW(t.setValue(r, 2, 40000), std::out_of_range);
    EXPECT_THROW(t.setValue(r, 3, "mucho"), std::invalid_argument);
    EXPECT_EQ(t.asInteger(r, 1), 42);  // a refused value leaves the old one
    // fieldIndex matches names regardless of case. An unknown name in fieldByName throws.
    EXPECT_EQ(t.fieldIndex("MONTO"), 3);
    EXPECT_THROW(t.fieldByName("otro"), std::out_of_range);
}

TEST(MemTable, BeforePostRunsWhenTheCursorLeavesAnEditedRow) {
    MemTable t(campos());
    std::vector<int> posted;
    // The rule receives the row being posted and writes into that row: marca becomes whether monto
    // is nonzero.
    t.beforePost = [&](int row) {
        posted.push_back(row);
        t.setValue(row, 4, !t.asCurrency(row, 3).isZero());
    };
    t.append();
    t.append();
    t.append();
    // The appends posted as they went, so this post() finds nothing left in Edit.
    t.post();
    posted.clear();  // the appends were posted as they went

    t.setRecNo(0);
    EXPECT_TRUE(posted.empty()) << "a row in browse state is not posted";

    // A view writing into a cell edits that row; moving away posts it.
    EXPECT_TRUE(t.setData(t.index(1, 4), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.state(), MemTable::State::Edit);
    EXPECT_TRUE(t.asBoolean(1, 4));
    t.setRecNo(2);
    ASSERT_EQ(posted, std::vector<int>{1});
    // Row 1's monto is zero, so the rule overwrote the tick with false when the row was posted.
    EXPECT_FALSE(t.asBoolean(1, 4)) << "the rule undid the tick";

    // Row 2 is now the current row. After post() the rule sees monto 5.5 and sets marca true, and
    // the state returns to Browse.
    EXPECT_TRUE(t.setData(t.index(2, 3), 5.5));
    t.post();
    EXPECT_TRUE(t.asBoolean(2, 4));
    EXPECT_EQ(t.state(), MemTable::State::Browse);

    // Through setData a refused value returns false instead of throwing, and the old amount stays.
    EXPECT_FALSE(t.setData(t.index(2, 3), "letras")) << "a value the field cannot hold is refused";
    EXPECT_EQ(t.asCurrency(2, 3), 5.5_dec);
}

TEST(MemTable, BulkChangesSendOneReset) {
    MemTable t(campos());
    QSignalSpy resets(&t, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&t, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&t, &QAbstractItemModel::dataChanged);
    // While controls are disabled, appends and writes send no rowsInserted or dataChanged. Views
    // get a single modelReset when enableControls is called.
    t.disableControls();
    for (int i = 0; i < 100; ++i) {
        const int r = t.append();
        t.setValue(r, 1, i);
    }
    t.post();
    t.enableControls();
    EXPECT_EQ(t.recordCount(), 100);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(changes.count(), 0);

    // Controls are enabled again here, so this one cell sends its own dataChanged.
    t.setValue(5, 1, 7);
    EXPECT_EQ(changes.count(), 1);  // outside a bulk change each cell tells its views

    // Deleting shifts later rows up: row 5 now holds the value 6 that row 6 had.
    t.deleteRow(5);
    EXPECT_EQ(t.recordCount(), 99);
    EXPECT_EQ(t.asInteger(5, 1), 6);
    t.clear();
    EXPECT_EQ(t.recordCount(), 0);
    // After clear there is no current row, which recNo reports as -1.
    EXPECT_EQ(t.recNo(), -1);
}
