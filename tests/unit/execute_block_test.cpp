// The one builder of the blocks that write many rows a request: what it declares, how the
// row's statement reaches each row's variables, and that the server takes what it builds.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/database.h"
#include "data/dberror.h"
#include "data/execute_block.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/testdb.h"

using namespace db;

namespace {

// Common values first, then each row's in row order; every reference in the statement turns
// into its row's variable (or the common one), whatever its case, while a colon inside a
// literal, a quoted name or a comment stays as written.
TEST(ExecuteBlock, DeclaresCommonThenEachRowAndRewritesOnlyReferences) {
    const ExecuteBlock b({{"E", "integer"}}, {{"k", "integer"}, {"s", "varchar(3)"}},
                         "insert into \"t\" values (:K, :e, coalesce(:s, ':k'), \":s\") -- :k");
    EXPECT_EQ(b.sql(2).toStdString(),
              "execute block (\"e\" integer = :e, \"k_0\" integer = :k_0, \"s_0\" varchar(3) = :s_0, "
              "\"k_1\" integer = :k_1, \"s_1\" varchar(3) = :s_1)\n"
              "as\nbegin\n"
              "  insert into \"t\" values (:\"k_0\", :\"e\", coalesce(:\"s_0\", ':k'), \":s\") -- :k;\n"
              "  insert into \"t\" values (:\"k_1\", :\"e\", coalesce(:\"s_1\", ':k'), \":s\") -- :k;\n"
              "end");
    EXPECT_EQ(ExecuteBlock::rowParameter("cuil", 12), "cuil_12");
}

TEST(ExecuteBlock, RefusesAReferenceToNoColumnAndANameGivenTwice) {
    struct Case {
        const char* what;
        std::vector<BlockColumn> common, perRow;
        const char* statement;
    };
    const Case cases[] = {
        {"unknown name", {{"e", "integer"}}, {{"k", "integer"}}, "insert into \"t\" values (:k, :x)"},
        {"common and per row", {{"k", "integer"}}, {{"K", "integer"}}, "insert into \"t\" values (:k)"},
        {"per row twice", {}, {{"k", "integer"}, {"k", "date"}}, "insert into \"t\" values (:k)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(ExecuteBlock(c.common, c.perRow, c.statement), DbError);
    }
}

// What the builder writes is what the server runs: a common value reaches every row, each
// row its own values, at every size, with the parameters set by the names the builder gives.
TEST(ExecuteBlock, TheServerRunsTheBlockWithCommonAndPerRowValues) {
    QTemporaryDir tmp;
    const QString path = testdb::createLocalDatabase(tmp.path(), false);
    testdb::exec(path, "create table \"t\" (\"k\" integer not null primary key, \"e\" integer, \"s\" varchar(3))");
    Database database;
    database.setDatabaseName(path);
    database.setParams({"", "user_name=sysdba"});
    database.open();
    const ExecuteBlock b({{"e", "integer"}}, {{"k", "integer"}, {"s", "varchar(3)"}},
                         "insert into \"t\" values (:k, :e, :s)");
    int next = 0;
    for (const int rows : {1, 3}) {
        SCOPED_TRACE(rows);
        Transaction tr(database);
        Statement st(database, tr);
        st.setSql(b.sql(rows));
        st.setInteger("e", 100 + rows);
        for (int r = 0; r < rows; ++r) {
            st.setInteger(ExecuteBlock::rowParameter("k", r), next + r);
            st.setString(ExecuteBlock::rowParameter("s", r), QString("v%1").arg(next + r));
        }
        st.execute();
        tr.commit();
        for (int r = 0; r < rows; ++r)
            EXPECT_EQ(
                testdb::scalar(path, QString("select \"e\" || '/' || \"s\" from \"t\" where \"k\" = %1").arg(next + r)),
                QString("%1/v%2").arg(100 + rows).arg(next + r));
        next += rows;
    }
    EXPECT_EQ(testdb::count(path, "t"), next);
}

}  // namespace
