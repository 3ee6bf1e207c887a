// Inserts name no columns, so each table's column count and order is part of the format.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/testdb.h"

namespace {

// One parameter row. A schema of "local" builds the local database and any other value builds the
// union one. `columns` is the exact number of values that a positional insert into `table` must
// carry.
struct TableCase {
    const char* schema;
    const char* table;
    int columns;
};

class SchemaColumns : public ::testing::TestWithParam<TableCase> {};

// Prepares a positional insert of n values; true when Firebird accepts that shape.
bool insertShapeAccepted(const QString& file, const QString& table, int n) {
    // Each call opens its own connection and transaction, so the three probes made by one test run
    // independently of each other.
    db::Database database;
    database.setDatabaseName(file);
    database.setParams({"user_name=sysdba"});
    database.open();
    db::Transaction tr(database, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
    db::Statement st(database, tr);
    QStringList values;
    // Builds one "null" per column. For example, n = 3 on "empresa" gives `insert into "empresa"
    // values(null,null,null)`.
    for (int i = 0; i < n; ++i) values << "null";
    st.setSql(QString("insert into \"%1\" values(%2)").arg(table, values.join(',')));
    try {
        // The statement is only prepared and never executed, so no row is written. A wrong count
        // surfaces here as a DbError.
        st.prepare();
        return true;
    } catch (const db::DbError& e) {
        // Any other failure, such as a missing table, fails this expectation as well as returning
        // false. A wrong table name therefore cannot pass the narrower and wider checks unnoticed.
        EXPECT_TRUE(e.message().contains("Count of read-write columns does not equal count of values"))
            << e.message().toStdString();
        return false;
    }
}

TEST_P(SchemaColumns, PositionalInsertTakesExactlyTheColumns) {
    const TableCase c = GetParam();
    QTemporaryDir tmp;
    const QString file = QString(c.schema) == "local" ? testdb::createLocalDatabase(tmp.path(), false)
                                                      : testdb::createUnionDatabase(tmp.path());
    // The exact count is accepted while one fewer and one more are refused. For local "legajos"
    // that means 25 accepted, with 24 and 26 refused.
    EXPECT_TRUE(insertShapeAccepted(file, c.table, c.columns));
    EXPECT_FALSE(insertShapeAccepted(file, c.table, c.columns - 1));
    EXPECT_FALSE(insertShapeAccepted(file, c.table, c.columns + 1));
}

// The name generator joins schema and table, for example "local_empresa" and "union_empresa". The
// same table name has a different width in each schema (empresa 6 against 10, legajos 25 against
// 29).
INSTANTIATE_TEST_SUITE_P(BothSchemas, SchemaColumns,
                         ::testing::Values(TableCase{"local", "empresa", 6}, TableCase{"local", "localidad", 4},
                                           TableCase{"local", "legajos", 25}, TableCase{"local", "conceptos", 4},
                                           TableCase{"local", "liquidacion", 8}, TableCase{"local", "enviado", 7},
                                           TableCase{"union", "empresa", 10}, TableCase{"union", "legajos", 29},
                                           TableCase{"union", "liqcoop", 9}, TableCase{"union", "registro", 8}),
                         [](const auto& caso) { return std::string(caso.param.schema) + "_" + caso.param.table; });

TEST(Schema, KeysAndSeedData) {
    QTemporaryDir tmp;
    // After one upsert of '5916', "conceptos" counts 2, so the database built with `true` holds
    // exactly one concept row other than '5916'.
    const QString local = testdb::createLocalDatabase(tmp.path(), true);
    // update or insert without a matching list relies on the primary keys
    testdb::exec(local,
                 "update or insert into \"conceptos\" values('5916','CUOTA',3,1);"
                 "update or insert into \"legajos\" values "
                 "('20123456789','A',0,'DNI','1',null,'',0,-1,0,1,'','',null,null,-1,'','','','','','','','','');"
                 "update or insert into \"legajos\" values "
                 "('20123456789','B',0,'DNI','1',null,'',0,-1,0,1,'','',null,null,-1,'','','','','','','','','');");
    EXPECT_EQ(testdb::count(local, "conceptos"), 2);
    // Both upserts carry the key '20123456789', so the second updates the first instead of adding
    // a row, and its name 'B' is the one left.
    EXPECT_EQ(testdb::count(local, "legajos"), 1);
    EXPECT_EQ(testdb::scalar(local, "select \"nombre\" from \"legajos\""), "B");
    // A null first value is refused by the database, so a null key on "localidad" cannot be
    // stored.
    EXPECT_THROW(testdb::exec(local, "insert into \"localidad\" values(null,'X','','')"), db::DbError);
    // Counts the rows that break the rule "three characters, all upper case"; every stored code
    // must keep it.
    EXPECT_EQ(testdb::count(local, "localidad", "char_length(\"codigo\") <> 3 or \"codigo\" <> upper(\"codigo\")"), 0);

    const QString server = testdb::createUnionDatabase(tmp.path());
    EXPECT_EQ(testdb::scalar(server, "select \"valor\" from \"kernel\" where \"codigo\" = 'VER' "), "6");
    // one employee per (legajo, empresa): the same document in two companies is two rows
    const QString row =
        "update or insert into \"legajos\" values "
        "(7,'N',%1,'DNI','7',null,'',0,0,1,'','',null,null,'1',-1,'','','','','',0,'','','','','','','');";
    // Inserts with company 1, then 2, then 1 again. The third matches the first on (legajo,
    // empresa) and updates it, leaving two rows.
    testdb::exec(server, row.arg(1) + row.arg(2) + row.arg(1));
    EXPECT_EQ(testdb::count(server, "legajos"), 2);
}

TEST(Schema, PeriodsSortMonthBeforeYear) {
    QTemporaryDir tmp;
    const QString local = testdb::createLocalDatabase(tmp.path(), false);
    testdb::exec(local,
                 "insert into \"enviado\" values('0124','2024-01-31',1,0,null,0,0);"
                 "insert into \"enviado\" values('1223','2023-12-31',1,0,null,0,0);");
    // '0124' sorts below '1223' both as text and as an integer, so ordering by "periodo" returns
    // December 2023 ahead of January 2024.
    EXPECT_EQ(testdb::scalar(local, "select first 1 \"periodo\" from \"enviado\" order by \"periodo\" DESC"), "1223");
    EXPECT_EQ(
        testdb::scalar(local, "select first 1 \"periodo\" from \"enviado\" order by cast(\"periodo\" as integer) DESC"),
        "1223");
}

}  // namespace
