// A row type's columns, written once, read a row and bind a statement: every member type
// lands in its column and comes back the same, and a NULL comes back as nothing.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/batch.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/testdb.h"

using namespace db;

namespace {

struct Fila {
    qint64 k = 0;
    QString s;
    std::optional<Money> m;
    Money m0;
    std::optional<qint64> n;
    int i = 0;
    bool b = false;
    QDate d;
    std::optional<QDate> od;
    QDateTime ts;
    bool operator==(const Fila&) const = default;
};

const RowBinding<Fila> kColumnas{{"k", &Fila::k},   {"s", &Fila::s},  {"m", &Fila::m}, {"m0", &Fila::m0},
                                 {"n", &Fila::n},   {"i", &Fila::i},  {"b", &Fila::b}, {"d", &Fila::d},
                                 {"od", &Fila::od}, {"ts", &Fila::ts}};

const QString kInsert = "insert into \"t\" values (:k, :s, :m, :m0, :n, :i, :b, :d, :od, :ts)";

// Every kind of value, with and without the optional ones.
std::vector<Fila> filas() {
    const QDateTime ts(QDate(2024, 3, 1), QTime(10, 20, 30));
    return {
        {1, "uno", Money::parse("15.0008"), Money::parse("-0.0001"), 7, -3, true, QDate(2024, 1, 31),
         QDate(1999, 12, 31), ts},
        {2, "", std::nullopt, Money(), std::nullopt, 0, false, QDate(2024, 2, 29), std::nullopt, ts},
        {3, "ñandú", Money(), Money::fromInt(123456789), qint64(0), 2147483647, false, QDate(2000, 1, 1),
         QDate(2000, 1, 1), ts},
    };
}

class RowBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = testdb::createLocalDatabase(tmp.path(), false);
        testdb::exec(path,
                     "create table \"t\" (\"k\" integer not null primary key, \"s\" varchar(20), "
                     "\"m\" numeric(18,4), \"m0\" numeric(18,4), \"n\" integer, \"i\" integer, \"b\" integer, "
                     "\"d\" date, \"od\" date, \"ts\" timestamp)");
        database.setDatabaseName(path);
        database.setParams({"", "user_name=sysdba"});
        database.open();
    }
    std::vector<Fila> leidas() {
        Transaction tr(database);
        Statement st(database, tr);
        st.setSql("select * from \"t\" order by \"k\"");
        std::vector<Fila> out = kColumnas.readAll(st);
        tr.rollback();
        return out;
    }

    QTemporaryDir tmp;
    QString path;
    Database database;
};

TEST_F(RowBindingTest, RowsBoundInColumnOrderComeBackTheSame) {
    {
        Transaction tr(database);
        Statement st(database, tr);
        st.setSql(kInsert);
        for (const Fila& f : filas()) {
            kColumnas.bind(st, f);
            st.execute();
        }
        tr.commit();
    }
    EXPECT_EQ(leidas(), filas());
    // Nothing is stored as NULL, not as a zero.
    EXPECT_EQ(testdb::scalar(path,
                             "select cast(list(\"k\") as varchar(20)) from \"t\" where \"m\" is null and "
                             "\"n\" is null and \"od\" is null"),
              "2");
    EXPECT_EQ(testdb::count(path, "t", "\"m\" = 0 and \"n\" = 0"), 1);
}

// An optional member reads a NULL as nothing; the plain members beside it read their values.
TEST_F(RowBindingTest, NullReadsAsNothingInAnOptionalMember) {
    testdb::exec(path,
                 "insert into \"t\" (\"k\", \"s\", \"m0\", \"i\", \"b\", \"d\", \"ts\") "
                 "values (9, '', 0, 0, 0, '1899-12-30', '2024-03-01 10:20:30')");
    const std::vector<Fila> out = leidas();
    ASSERT_EQ(out.size(), 1u);
    const Fila& f = out[0];
    EXPECT_EQ(f.m, std::nullopt);
    EXPECT_EQ(f.n, std::nullopt);
    EXPECT_EQ(f.od, std::nullopt);
    EXPECT_EQ(f.s, QString());
    EXPECT_EQ(f.m0, Money());
    EXPECT_EQ(f.i, 0);
    EXPECT_FALSE(f.b);
    EXPECT_EQ(f.d, dayZero());
}

// A NULL in a plain member is refused, naming the column: it is never taken for 0, "" or day
// zero unless the binding says so for that column.
TEST_F(RowBindingTest, NullInAPlainMemberIsRefusedNamingTheColumn) {
    const QStringList columnas{"k", "s", "m", "m0", "n", "i", "b", "d", "od", "ts"};
    const QStringList valores{"1", "'x'", "1.5",          "2.5",          "3",
                              "4", "1",   "'2024-01-31'", "'2024-02-01'", "'2024-03-01 10:20:30'"};
    struct Caso {
        const char* columna;
        const char* tipo;
    };
    const Caso casos[] = {{"s", "text"},     {"i", "int"},  {"b", "int as bool"},
                          {"m0", "decimal"}, {"d", "date"}, {"ts", "timestamp"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        testdb::exec(path, "delete from \"t\"");
        QStringList v = valores;
        v[columnas.indexOf(c.columna)] = "null";
        testdb::exec(path, "insert into \"t\" values (" + v.join(',') + ")");
        try {
            leidas();
            ADD_FAILURE() << "a NULL in \"" << c.columna << "\" was read";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\"").arg(c.columna))) << e.message().toStdString();
        }
    }
    // The same row with NULL only in the optional members reads, with those members empty.
    testdb::exec(path, "delete from \"t\"");
    QStringList v = valores;
    for (const char* opcional : {"m", "n", "od"}) v[columnas.indexOf(opcional)] = "null";
    testdb::exec(path, "insert into \"t\" values (" + v.join(',') + ")");
    const std::vector<Fila> out = leidas();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m, std::nullopt);
    EXPECT_EQ(out[0].n, std::nullopt);
    EXPECT_EQ(out[0].od, std::nullopt);
    EXPECT_EQ(out[0].s, "x");
    EXPECT_EQ(out[0].m0, Money::parse("2.5"));
    EXPECT_EQ(out[0].d, QDate(2024, 1, 31));
}

// A column the binding declares as reading NULL as empty (the system's own nullable columns
// behind plain members) reads it as Field does: 0, "", day zero (at midnight for a timestamp).
TEST_F(RowBindingTest, NullReadsAsEmptyWhereTheBindingSaysSo) {
    const RowBinding<Fila> vacias{{"k", &Fila::k},
                                  {"s", &Fila::s, kNullReadsEmpty},
                                  {"m", &Fila::m},
                                  {"m0", &Fila::m0, kNullReadsEmpty},
                                  {"n", &Fila::n},
                                  {"i", &Fila::i, kNullReadsEmpty},
                                  {"b", &Fila::b, kNullReadsEmpty},
                                  {"d", &Fila::d, kNullReadsEmpty},
                                  {"od", &Fila::od},
                                  {"ts", &Fila::ts, kNullReadsEmpty}};
    testdb::exec(path, "insert into \"t\" (\"k\") values (9)");
    Transaction tr(database);
    Statement st(database, tr);
    st.setSql("select * from \"t\"");
    const std::vector<Fila> out = vacias.readAll(st);
    tr.rollback();
    ASSERT_EQ(out.size(), 1u);
    const Fila& f = out[0];
    EXPECT_EQ(f.m, std::nullopt);
    EXPECT_EQ(f.s, QString());
    EXPECT_EQ(f.m0, Money());
    EXPECT_EQ(f.i, 0);
    EXPECT_FALSE(f.b);
    EXPECT_EQ(f.d, dayZero());
    EXPECT_EQ(f.ts, QDateTime(dayZero(), QTime(0, 0)));
}

// A statement with its own parameter names, in another order, one of them set by hand; and the
// same row sent through a batch.
TEST_F(RowBindingTest, MappedParametersAndBatchRowsTakeTheNamedColumns) {
    const Fila f = filas()[0];
    {
        Transaction tr(database);
        Statement st(database, tr);
        st.setSql("insert into \"t\" (\"m\", \"k\", \"s\", \"n\") values (:importe, :clave, :texto || :sufijo, :nro)");
        kColumnas.bind(st, f, {{"clave", "k"}, {"importe", "m"}, {"texto", "s"}, {"nro", "n"}});
        st.setString("sufijo", "!");
        st.execute();

        Batch lote(st, {{"k", "integer"}, {"m", "numeric(18,4)"}, {"od", "date"}, {"n", "integer"}},
                   "insert into \"t\" (\"k\", \"m\", \"od\", \"n\") values (:k, :m, :od, :n)");
        for (const Fila& g : filas()) {
            Fila otra = g;
            otra.k += 100;
            lote.add(kColumnas.batchRow(otra, {"k", "m", "od", "n"}));
        }
        lote.finish();
        tr.commit();
    }
    EXPECT_EQ(testdb::scalar(path, "select \"s\" || '/' || \"m\" || '/' || \"n\" from \"t\" where \"k\" = 1"),
              "uno!/15.0008/7");
    EXPECT_EQ(testdb::scalar(path,
                             "select cast(list(\"k\" || ':' || coalesce(\"m\", 'null') || ':' || "
                             "coalesce(\"od\", 'null') || ':' || coalesce(\"n\", 'null'), ' ') as varchar(200)) "
                             "from (select * from \"t\" where \"k\" > 100 order by \"k\")"),
              "101:15.0008:1999-12-31:7 102:null:null:null 103:0.0000:2000-01-01:0");
}

TEST_F(RowBindingTest, MismatchesAreRaisedNotGuessed) {
    Transaction tr(database);
    Statement st(database, tr);
    const Fila f = filas()[0];
    st.setSql("insert into \"t\" (\"k\", \"s\") values (:k, :s)");
    EXPECT_THROW(kColumnas.bind(st, f), DbError);                    // two parameters, ten columns
    EXPECT_THROW(kColumnas.bind(st, f, {{"k", "clave"}}), DbError);  // no such column
    EXPECT_THROW(kColumnas.bind(st, f, {{"x", "k"}}), DbError);      // no such parameter
    EXPECT_THROW(kColumnas.batchRow(f, {"k", "nada"}), DbError);     // no such column
    st.setSql("select \"k\", \"s\" from \"t\"");
    testdb::exec(path, "insert into \"t\" (\"k\") values (1)");
    st.execute();
    EXPECT_THROW(kColumnas.read(st), DbError);  // the select lacks columns of the row
    st.close();
    tr.rollback();
}

}  // namespace
