// What makes a database this program's local database: its tables with their columns in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <QFile>
#include <QTemporaryDir>

#include "core/esquema_local.h"
#include "data/database.h"
#include "support/testdb.h"

using namespace esquema;

namespace {

// Gives an empty string when the file cannot be opened. The caller's ASSERT_FALSE on an empty
// parse then stops the test.
QString leer(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// From these cases, leerScript keeps quoted names as written, with a doubled quote becoming one
// quote, and upper-cases bare names. Types are lower-cased, blanks inside parentheses are dropped,
// and the blank of two-word types is kept. Defaults and not null are dropped. Constraint clauses
// are not counted as columns. Commas inside parentheses, strings and comments do not split
// columns. Statements other than create table are skipped.
TEST(EsquemaScript, ReadsTablesAndColumnsInOrder) {
    struct Case {
        const char* name;
        const char* script;
        Esquema expected;
    };
    const Case cases[] = {
        {"quoted names keep their case",
         "create table \"empresa\" (\n  \"cuit\" varchar(11) default '' not null,\n  \"nombre\" varchar(40)\n);",
         {{"empresa", {"cuit", "nombre"}, {"varchar(11)", "varchar(40)"}}}},
        {"bare names are upper-cased, keywords in any case",
         "CREATE TABLE kernel (codigo VARCHAR (3), Valor integer);",
         {{"KERNEL", {"CODIGO", "VALOR"}, {"varchar(3)", "integer"}}}},
        {"commas inside types, defaults and comments are not separators",
         "-- a, b, c\ncreate table \"t\" (\"a\" numeric(18,4) default 0, -- x, y\n \"b\" varchar(5) default 'a,b');",
         {{"t", {"a", "b"}, {"numeric(18,4)", "varchar(5)"}}}},
        {"constraints are not columns",
         "create table \"l\" (\"p\" varchar(4) not null, \"c\" varchar(11), primary key (\"p\", \"c\"),\n"
         " constraint \"u\" unique (\"c\"), check (\"p\" <> ''));",
         {{"l", {"p", "c"}, {"varchar(4)", "varchar(11)"}}}},
        {"several tables in the script's order, other statements ignored",
         "create table \"b\" (\"x\" integer);\ncreate index \"i\" on \"b\" (\"x\");\ncreate table \"a\" (\"y\" date);",
         {{"b", {"x"}, {"integer"}}, {"a", {"y"}, {"date"}}}},
        {"a doubled quote inside a name",
         "create table \"a\"\"b\" (\"c\"\"d\" integer);",
         {{"a\"b", {"c\"d"}, {"integer"}}}},
        {"two-word types and sizes with blanks",
         "create table \"d\" (\"x\" double precision, \"y\" numeric( 9, 2 ) not null, \"z\" timestamp default 'now');",
         {{"d", {"x", "y", "z"}, {"double precision", "numeric(9,2)", "timestamp"}}}},
        {"no table at all", "insert into \"t\" values (1);", {}},
    };
    // The case name is streamed to identify a failing script.
    for (const Case& c : cases) EXPECT_EQ(leerScript(c.script), c.expected) << c.name;
}

// The schema carried inside the program is the one in db/, to the letter.
TEST(EsquemaScript, ProgramCarriesTheShippedSchema) {
    // The schema built into the program must equal the parsed script exactly, in both table order
    // and types.
    const Esquema shipped = leerScript(leer(testdb::scriptPath("local_schema.sql")));
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(delPrograma(), shipped);
    // One table is spelled out, so that a parser that mangles types the same way on both sides
    // still fails here.
    const Tabla conceptos{"conceptos",
                          {"codigo", "nombre", "valor", "afiliados"},
                          {"integer", "varchar(30)", "numeric(18,4)", "integer"}};
    EXPECT_NE(std::find(shipped.begin(), shipped.end(), conceptos), shipped.end());
}

// From these cases, table order does not matter but column order does, and table names are
// compared case-sensitively. A table whose found types are empty has only its column names
// checked, which is why "another table besides" reports no type lines. A mismatch in the column
// list is reported as both whole lists. A type mismatch is reported per column.
TEST(EsquemaScript, Differences) {
    const Esquema esperado{{"a", {"x", "y"}, {"integer", "varchar(11)"}}, {"b", {"z"}, {"date"}}};
    struct Case {
        const char* name;
        Esquema encontrado;
        QString expected;
    };
    const Case cases[] = {
        {"the same", {{"b", {"z"}, {"date"}}, {"a", {"x", "y"}, {"integer", "varchar(11)"}}}, ""},
        {"another table besides",
         {{"a", {"x", "y"}}, {"b", {"z"}}, {"otra", {"q"}}, {"OTRA2", {}}},
         "la tabla \"otra\" no es de este programa\nla tabla \"OTRA2\" no es de este programa"},
        {"a column of another type",
         {{"a", {"x", "y"}, {"integer", "varchar(200)"}}, {"b", {"z"}, {"timestamp"}}},
         "la columna \"y\" de la tabla \"a\" es de tipo varchar(200) en lugar de varchar(11)\n"
         "la columna \"z\" de la tabla \"b\" es de tipo timestamp en lugar de date"},
        {"a table missing", {{"a", {"x", "y"}}}, "falta la tabla \"b\""},
        {"columns swapped",
         {{"a", {"y", "x"}}, {"b", {"z"}}},
         "la tabla \"a\" tiene las columnas (y, x) en lugar de (x, y)"},
        {"a column more",
         {{"a", {"x", "y", "w"}}, {"b", {"z"}}},
         "la tabla \"a\" tiene las columnas (x, y, w) en lugar de (x, y)"},
        {"a column less", {{"a", {"x"}}, {"b", {"z"}}}, "la tabla \"a\" tiene las columnas (x) en lugar de (x, y)"},
        {"name differs in case only",
         {{"A", {"x", "y"}}, {"b", {"z"}}},
         "falta la tabla \"a\"\nla tabla \"A\" no es de este programa"},
        {"empty database", {}, "falta la tabla \"a\"\nfalta la tabla \"b\""},
    };
    // Each difference is one line, joined by newlines, and an empty string means a match.
    for (const Case& c : cases) EXPECT_EQ(diferencias(esperado, c.encontrado), c.expected) << c.name;
    EXPECT_FALSE(diferencias({}, {}).isEmpty());  // a program that lost its own schema accepts nothing
}

// Read back from a real database's system tables.
TEST(EsquemaBase, LocalDatabaseMatchesAndUnionDatabaseDoesNot) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    struct Case {
        QString file;
        bool matches;
    };
    // The same check must accept a freshly created local database and reject the union database.
    const Case cases[] = {{testdb::createLocalDatabase(dir.path(), false), true},
                          {testdb::createUnionDatabase(dir.path()), false}};
    for (const Case& c : cases) {
        db::Database base;
        base.setDatabaseName(c.file);
        base.setParams({"user_name=sysdba"});
        base.open();
        const Esquema leido = leerBase(base);
        // The schema is read while the connection is open. Closing it lets the next case open its
        // own file.
        base.close();
        EXPECT_EQ(diferencias(delPrograma(), leido).isEmpty(), c.matches) << c.file.toStdString();
        if (c.matches) {
            // Beyond having no differences, the count shows that no extra tables were read.
            EXPECT_EQ(leido.size(), delPrograma().size());
        }
    }
}

// The types read from the system tables are the script's: a local database matches to the
// type; another table, or a column of another type, is named.
TEST(EsquemaBase, TypesAndUnknownTablesOfARealDatabase) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    const QString file = testdb::createLocalDatabase(dir.path(), false);
    const auto leer = [&] {
        db::Database base;
        base.setDatabaseName(file);
        base.setParams({"user_name=sysdba"});
        base.open();
        Esquema e = leerBase(base);
        base.close();
        return e;
    };
    const Esquema leido = leer();
    // For every table of the program, the types read from the system tables must be spelled
    // exactly as in the script.
    for (const Tabla& t : delPrograma()) {
        const auto it = std::find_if(leido.begin(), leido.end(), [&](const Tabla& l) { return l.nombre == t.nombre; });
        ASSERT_NE(it, leido.end()) << t.nombre.toStdString();
        EXPECT_EQ(it->tipos, t.tipos) << t.nombre.toStdString();
    }
    // One column's type is widened and an unknown table is added. The expected text lists the type
    // mismatch first, then the table that does not belong.
    testdb::exec(file,
                 "alter table \"legajos\" alter \"nro_dni\" type varchar(200);"
                 "create table \"extra\" (\"x\" integer)");
    EXPECT_EQ(diferencias(delPrograma(), leer()),
              "la columna \"nro_dni\" de la tabla \"legajos\" es de tipo varchar(200) en lugar de varchar(10)\n"
              "la tabla \"extra\" no es de este programa");
}

// A database made before the period index existed gets it once, and keeps its rows.
TEST(EsquemaBase, MissingIndexIsAddedOnce) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    const QString file = testdb::createLocalDatabase(dir.path(), true);
    // A row is inserted before the index is dropped, to show that adding the index keeps existing
    // data.
    testdb::exec(file, "insert into \"liquidacion\" values ('0324','20111111112',100,2,0,0,0,0)");
    testdb::exec(file, "drop index \"liquidacion_periodo\"");
    const QString indices = "select count(*) from rdb$indices where rdb$index_name = 'liquidacion_periodo'";
    ASSERT_EQ(testdb::scalar(file, indices), "0");

    db::Database base;
    base.setDatabaseName(file);
    base.setParams({"user_name=sysdba"});
    base.open();
    // The call returns the names of the indexes it created, so a second call returns an empty list
    // and creates nothing.
    EXPECT_EQ(agregarIndicesFaltantes(base), QStringList{"liquidacion_periodo"});
    EXPECT_EQ(agregarIndicesFaltantes(base), QStringList{});
    base.close();
    EXPECT_EQ(testdb::scalar(file, indices), "1");
    EXPECT_EQ(testdb::count(file, "liquidacion"), 1);
    // The same Database object is reopened after close. The index it added must not count as a
    // schema difference.
    EXPECT_TRUE(diferencias(delPrograma(),
                            [&] {
                                base.open();
                                auto e = leerBase(base);
                                base.close();
                                return e;
                            }())
                    .isEmpty());
}
