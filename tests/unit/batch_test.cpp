// Rows sent in blocks must land exactly as row-by-row statements would leave them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/batch.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/testdb.h"

using namespace db;

namespace {

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = testdb::createLocalDatabase(tmp.path(), false);
        testdb::exec(path,
                     "create table \"t\" (\"k\" integer not null primary key, \"s\" varchar(11), "
                     "\"m\" numeric(18,4), \"d\" date, \"n\" integer)");
        database.setDatabaseName(path);
        database.setParams({"", "user_name=sysdba"});
        database.open();
    }

    static std::vector<BatchColumn> columns() {
        return {{"k", "integer"}, {"s", "varchar(11)"}, {"m", "numeric(18,4)"}, {"d", "date"}, {"n", "integer"}};
    }
    static QString insert() { return "insert into \"t\" values (:k, :s, :m, :d, :n)"; }

    // The row the test writes for key k: every kind of value, a null every third row.
    static std::vector<BatchValue> row(int k) {
        return {qint64(k), QString("2%1").arg(k, 10, 10, QChar('0')), Money::fromInt(k) + Money::parse("0.0001"),
                QDate(2024, 1, 1).addDays(k), k % 3 == 0 ? BatchValue{} : BatchValue{qint64(k * 2)}};
    }
    // What the table holds, one text line per row in key order.
    QStringList stored() const {
        QStringList out;
        Transaction tr(const_cast<Database&>(database));
        Statement st(const_cast<Database&>(database), tr);
        st.setSql(
            "select \"k\" || '|' || \"s\" || '|' || cast(\"m\" as varchar(30)) || '|' || \"d\" || '|' || "
            "coalesce(cast(\"n\" as varchar(11)), 'null') from \"t\" order by \"k\"");
        st.execute();
        for (; !st.eof(); st.next()) out << st.field(0).asString();
        tr.rollback();
        return out;
    }
    static QStringList expected(int n) {
        QStringList out;
        for (int k = 0; k < n; ++k)
            out << QString("%1|2%2|%3.0001|%4|%5")
                       .arg(k)
                       .arg(k, 10, 10, QChar('0'))
                       .arg(k)
                       .arg(QDate(2024, 1, 1).addDays(k).toString("yyyy-MM-dd"))
                       .arg(k % 3 == 0 ? QString("null") : QString::number(k * 2));
        return out;
    }

    QTemporaryDir tmp;
    QString path;
    Database database;
};

TEST_F(BatchTest, EveryRowLandsOnceWhateverTheBlockBoundary) {
    const int block = 4;
    for (int n : {0, 1, block - 1, block, block + 1, 2 * block + 1}) {
        SCOPED_TRACE(n);
        testdb::exec(path, "delete from \"t\"");
        Transaction tr(database);
        Statement st(database, tr);
        Batch b(st, columns(), insert(), block);
        ASSERT_EQ(b.rowsPerBlock(), block);
        for (int k = 0; k < n; ++k) b.add(row(k));
        b.finish();
        if (tr.active()) tr.commit();  // nothing started it for no rows
        EXPECT_EQ(b.requests(), (n + block - 1) / block);
        EXPECT_EQ(stored(), expected(n));
    }
}

// The default block is as large as Firebird 3 accepts: a full block and a tail go through.
TEST_F(BatchTest, FullSizeBlocksStayWithinTheServerLimits) {
    Transaction tr(database);
    Statement st(database, tr);
    Batch b(st, columns(), insert(), 1000);
    const int n = 2 * b.rowsPerBlock() + 1;
    EXPECT_EQ(b.rowsPerBlock(), Batch::kMaxContexts - 1);
    for (int k = 0; k < n; ++k) b.add(row(k));
    b.finish();
    tr.commit();
    EXPECT_EQ(b.requests(), 3);
    EXPECT_EQ(stored(), expected(n));
}

// An update takes two contexts a row: its block holds half the rows, and a full one goes through.
TEST_F(BatchTest, FullSizeUpdateBlocksStayWithinTheServerLimits) {
    Transaction tr(database);
    Statement st(database, tr);
    Batch insert(st, {{"k", "integer"}}, "insert into \"t\" (\"k\") values (:k)");
    for (int k = 0; k < 300; ++k) insert.add({qint64(k)});
    insert.finish();
    Batch update(st, {{"k", "integer"}, {"n", "integer"}},
                 "update \"t\" set \"n\" = :n where \"k\" = :k and \"n\" is distinct from :n", 1000, 2);
    EXPECT_EQ(update.rowsPerBlock(), 127);
    for (int k = 0; k < 300; ++k) update.add({qint64(k), qint64(k * 3)});
    update.finish();
    tr.commit();
    EXPECT_EQ(update.requests(), 3);
    EXPECT_EQ(testdb::scalar(path, "select count(*) from \"t\" where \"n\" = 3 * \"k\""), "300");
}

TEST_F(BatchTest, RowsPerBlockFollowTheLimits) {
    Transaction tr(database);
    Statement st(database, tr);
    struct Case {
        std::vector<BatchColumn> columns;
        int asked;
        int tables;
        int rows;
    };
    const std::vector<Case> cases{
        {{{"k", "integer"}}, 10, 1, 10},
        {{{"k", "integer"}}, 1000, 1, Batch::kMaxContexts - 1},
        {{{"k", "integer"}}, 1000, 2, (Batch::kMaxContexts - 1) / 2},
        {{{"s", "varchar(1000)"}}, 1000, 1, Batch::kMaxMessageBytes / (4 * 1000 + 12)},
        {{{"s", "VARCHAR( 20 )"}, {"k", "integer"}}, 1000, 1, 254},
    };
    for (const Case& c : cases) {
        Batch b(st, c.columns, "insert into \"t\" (\"k\") values (1)", c.asked, c.tables);
        EXPECT_EQ(b.rowsPerBlock(), c.rows) << c.columns[0].type.toStdString();
    }
    EXPECT_EQ(batchMessageBytes("varchar(11)"), 56);
    EXPECT_EQ(batchMessageBytes("char(3)"), 24);
    EXPECT_EQ(batchMessageBytes("numeric(18,4)"), 16);
}

// The row statement may use a column twice and hold quoted text with a colon; the block's
// variables are quoted names, never values written into the text.
TEST_F(BatchTest, BlockTextNamesVariablesAndLeavesLiteralsAlone) {
    Transaction tr(database);
    Statement st(database, tr);
    Batch b(st, {{"k", "integer"}, {"s", "varchar(11)"}},
            "update or insert into \"t\" (\"k\", \"s\", \"n\") values (:k, coalesce(:s, ':k'), :K)", 2);
    const QString sql = b.blockSql(2);
    EXPECT_TRUE(
        sql.startsWith("execute block (\"k_0\" integer = :k_0, \"s_0\" varchar(11) = :s_0, "
                       "\"k_1\" integer = :k_1, \"s_1\" varchar(11) = :s_1)"))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains("values (:\"k_1\", coalesce(:\"s_1\", ':k'), :\"k_1\");")) << sql.toStdString();
    b.add({qint64(7), QString("x'; drop")});
    b.add({qint64(8), BatchValue{}});
    b.finish();
    tr.commit();
    EXPECT_EQ(testdb::scalar(path, "select \"s\" || '/' || \"n\" from \"t\" where \"k\" = 7"), "x'; drop/7");
    EXPECT_EQ(testdb::scalar(path, "select \"s\" || '/' || \"n\" from \"t\" where \"k\" = 8"), ":k/8");
}

TEST_F(BatchTest, MistakesAndServerErrorsAreRaised) {
    Transaction tr(database);
    Statement st(database, tr);
    EXPECT_THROW(Batch(st, {{"k", "integer"}}, "insert into \"t\" (\"k\") values (:x)", 2).blockSql(1), DbError);
    Batch shortRow(st, columns(), insert(), 2);
    EXPECT_THROW(shortRow.add({qint64(1)}), DbError);

    // A key repeated in the second block: the first block is in, the error names the server's refusal.
    Batch b(st, columns(), insert(), 2);
    b.add(row(1));
    b.add(row(2));
    b.add(row(1));
    EXPECT_THROW(b.finish(), DbError);
    EXPECT_EQ(b.requests(), 1);
    tr.rollback();
    EXPECT_EQ(testdb::count(path, "t"), 0);
}

}  // namespace
