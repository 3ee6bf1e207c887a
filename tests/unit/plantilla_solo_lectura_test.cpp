// A report template only reads: its query is one SELECT, refused before it runs otherwise,
// and it runs in a read-only transaction against a real local database.
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "base_local.h"
#include "report/readonlysql.h"
#include "report/renderer.h"
#include "report/report.h"
#include "report/reporttemplate.h"

using report::whyNotReadOnly;

namespace {

// whyNotReadOnly returns an empty string when it accepts the text and otherwise the reason; each
// case gives a fragment that reason must contain. The accepted cases show that strings, q'…'
// literals, quoted names and comments are skipped before looking for forbidden words or ";", so
// "delete" inside a literal is harmless. The refused ones show that the first keyword after
// comments decides. A parenthesised select is refused, and so is an unclosed string, name or
// comment.
TEST(PlantillaSoloLectura, OneSelectAndNothingElse) {
    struct Case {
        const char* sql;
        const char* refused;  // part of the reason; empty: accepted
    };
    const Case cases[] = {
        {"select * from \"legajos\" where \"cuil\" = :kod", ""},
        {"select lg.*, case lg.\"afiliado\" when 1 then 'Si' else 'No' end as \"afiliado_texto\" from \"legajos\" lg "
         "left join \"localidad\" l on l.\"codigo\" = lg.\"localidad\" where lg.\"cuil\" = replace(cast(:kod as "
         "varchar(13)), '-', '')",
         ""},
        {"  -- la ficha\n/* del legajo */ SELECT first 1 * FROM \"empresa\"", ""},
        {"with t as (select 1 as x from rdb$database) select x from t", ""},
        {"select 'delete; drop table x; with lock' from rdb$database", ""},
        {"select 'it''s; delete' from rdb$database", ""},
        {"select \"update\", \"gen_id\" from \"execute\"", ""},
        {"select q'{it's; gen_id(g, 1)}' from rdb$database", ""},
        {"select Q'[;]', q'!a'b!' from rdb$database", ""},
        {"select 1 /* ; delete */ from rdb$database -- ; drop\n", ""},
        {"select * from \"procedimiento\"", ""},  // its writes meet the read-only transaction
        {"delete from \"conceptos\"", "no es un SELECT (empieza con DELETE)"},
        {"insert into \"conceptos\" values (1, 'X', 1, 0)", "(empieza con INSERT)"},
        {"update \"conceptos\" set \"valor\" = 0", "(empieza con UPDATE)"},
        {"update or insert into \"conceptos\" values (1, 'X', 1, 0)", "(empieza con UPDATE)"},
        {"merge into \"conceptos\" c using rdb$database on 1 = 0 when not matched then insert values (1, 'X', 1, 0)",
         "(empieza con MERGE)"},
        {"execute block as begin in autonomous transaction do delete from \"conceptos\"; end", "(empieza con EXECUTE)"},
        {"execute block returns (x integer) as begin execute statement 'delete from \"conceptos\"' on external "
         "'otra.fdb'; suspend; end",
         "(empieza con EXECUTE)"},
        {"execute procedure \"p\"", "(empieza con EXECUTE)"},
        {"create table \"x\" (\"i\" integer)", "(empieza con CREATE)"},
        {"recreate table \"conceptos\" (\"i\" integer)", "(empieza con RECREATE)"},
        {"alter table \"conceptos\" drop \"valor\"", "(empieza con ALTER)"},
        {"drop table \"conceptos\"", "(empieza con DROP)"},
        {"grant all on \"conceptos\" to public", "(empieza con GRANT)"},
        {"set generator \"g\" to 5", "(empieza con SET)"},
        {"/* select */ delete from \"conceptos\"", "(empieza con DELETE)"},
        {"-- select\ndelete from \"conceptos\"", "(empieza con DELETE)"},
        {"(select 1 from rdb$database)", "no es un SELECT: una plantilla"},
        {"select 1 from rdb$database; delete from \"conceptos\"", "lleva \";\""},
        {"select 1 from rdb$database;", "lleva \";\""},
        {"select 'a''' from rdb$database -- x\n; delete from \"conceptos\"", "lleva \";\""},
        {"select * from \"conceptos\" with lock", "usa WITH LOCK"},
        {"select * from \"conceptos\" WITH /* a */ Lock", "usa WITH LOCK"},
        {"select gen_id(\"g\", 1) from rdb$database", "usa GEN_ID"},
        {"select next value for \"g\" from rdb$database", "usa NEXT VALUE FOR"},
        {"select rdb$set_context('USER_SESSION', 'a', 'b') from rdb$database", "usa RDB$SET_CONTEXT"},
        {"select 'abc from rdb$database; delete from \"conceptos\"", "sin cerrar"},
        {"select /* abc from rdb$database", "sin cerrar"},
        {"select q'{abc' from rdb$database; delete from \"conceptos\" --}", "sin cerrar"},
        {"select \"abc from rdb$database", "sin cerrar"},
        {"", "vacía"},
        {"  -- nada\n", "vacía"},
    };
    for (const Case& c : cases) {
        const QString why = whyNotReadOnly(QString::fromUtf8(c.sql));
        // An empty refused fragment marks a case that must be accepted.
        if (*c.refused == '\0')
            EXPECT_TRUE(why.isEmpty()) << c.sql << ": " << why.toStdString();
        else
            EXPECT_TRUE(why.contains(QString::fromUtf8(c.refused))) << c.sql << ": " << why.toStdString();
    }
}

// The templates the program ships pass the check they are read under.
TEST(PlantillaSoloLectura, TheShippedTemplatesPass) {
    // Every .rep file in the source tree's reports folder is parsed. Requiring the two known
    // templates shows the folder was actually found.
    const QDir carpeta(testdb::sourceDir() + "/reports");
    const QStringList plantillas = carpeta.entryList({"*.rep"}, QDir::Files);
    ASSERT_TRUE(plantillas.contains("legajo.rep") && plantillas.contains("boleta.rep"))
        << plantillas.join(", ").toStdString();
    int consultas = 0;
    for (const QString& nombre : plantillas) {
        QFile f(carpeta.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        try {
            // A template that fails to parse throws std::runtime_error. Catching it records the
            // file and reason and goes on with the remaining templates.
            consultas += int(report::parseTemplate(QString::fromUtf8(f.readAll())).queries.size());
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << nombre.toStdString() << ": " << e.what();
        }
    }
    EXPECT_GE(consultas, 2);  // legajo.rep's company and employee
}

// Templates run against a seeded local database: a refused query never reaches it, and what
// passes the reading of the text cannot write either.
class PlantillaContraLaBase : public BaseLocal {
protected:
    // Rendering needs a QGuiApplication, and only one may exist, so one is made only if none is
    // present. argc and argv are static because Qt keeps references to them for the application's
    // lifetime.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "plantilla_solo_lectura_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
        BaseLocal::SetUp();
        // Generator g lets unchanged() tell whether any template query advanced it.
        ddl("create generator \"g\"");
        // A selectable procedure that writes, in its caller's transaction and in its own.
        ddl("create procedure \"escribe\" returns (\"x\" integer) as begin "
            "insert into \"conceptos\" values (1, 'ESCRITO', 1, 0); \"x\" = 1; suspend; end");
        // escribe_aparte inserts in an autonomous transaction, which commits apart from its
        // caller's. It is the case where the caller being read-only is not obviously enough.
        ddl("create procedure \"escribe_aparte\" returns (\"x\" integer) as begin "
            "in autonomous transaction do insert into \"conceptos\" values (2, 'APARTE', 1, 0); \"x\" = 1; suspend; "
            "end");
        // Templates are written to and read from tmp, and their queries run on base. TearDown
        // resets both, so no later test keeps using this fixture's database or folder.
        report::setLocalDatabase(&base);
        report::setTemplateFolder(tmp.path());
    }
    void TearDown() override {
        report::setLocalDatabase(nullptr);
        report::setTemplateFolder(QString());
    }
    // Each statement runs and commits in its own transaction, so every object exists before the
    // next statement and before any render.
    void ddl(const QString& sql) {
        db::Transaction tr(base);
        db::Statement st(base, tr);
        st.setSql(sql);
        st.execute();
        tr.commit();
    }
    // Renders a template holding the query; the failure's text, empty on success.
    QString render(const QString& nombre, const QString& query) {
        QFile f(tmp.filePath(nombre));
        if (!f.open(QIODevice::WriteOnly)) return "no se pudo escribir la plantilla";
        f.write(("page 100 50\nquery Q " + query + "\ntext 5 5 90 8 left {Q.x}\n").toUtf8());
        f.close();
        report::Data data;
        // Parameter c is bound for queries that use :c, such as the one in the reading test.
        data.params.insert("c", 5916);
        // renderPdf returns false on failure, and lastError() then holds the message.
        return report::renderPdf(nombre, data, tmp.filePath("salida.pdf")) ? QString() : report::lastError();
    }
    // The database as the templates found it: the two seeded concepts, the generator at 0.
    void unchanged() {
        EXPECT_EQ(count("conceptos"), 2);
        // gen_id with a step of 0 reads the generator without advancing it, so the check itself
        // changes nothing.
        EXPECT_EQ(scalar("select gen_id(\"g\", 0) from rdb$database"), "0");
    }
};

TEST_F(PlantillaContraLaBase, ARefusedQueryNamesItsTemplateAndNeverRuns) {
    struct Case {
        const char* plantilla;
        const char* query;
        const char* reason;
    };
    const Case cases[] = {
        {"borra.rep", "delete from \"conceptos\"", "(empieza con DELETE)"},
        {"bloque.rep",
         "execute block returns (\"x\" integer) as begin in autonomous transaction do "
         "delete from \"conceptos\"; \"x\" = 1; suspend; end",
         "(empieza con EXECUTE)"},
        {"dos.rep", "select 1 as \"x\" from rdb$database; delete from \"conceptos\"", "lleva \";\""},
        {"oculto.rep", "/* select 1 as \"x\" from rdb$database */ delete from \"conceptos\"", "(empieza con DELETE)"},
        {"generador.rep", "select gen_id(\"g\", 1) as \"x\" from rdb$database", "usa GEN_ID"},
    };
    for (const Case& c : cases) {
        const QString error = render(c.plantilla, c.query);
        EXPECT_TRUE(error.startsWith(QString("Error en la plantilla %1: linea 2: la consulta").arg(c.plantilla)))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        unchanged();
    }
}

// Selecting from a writing procedure passes the text check. The insert inside it is then stopped
// by the read-only transaction, whether it runs in the caller's transaction or in its own.
TEST_F(PlantillaContraLaBase, WhatPassesTheTextStillCannotWrite) {
    for (const char* procedimiento : {"escribe", "escribe_aparte"}) {
        const QString error = render("procedimiento.rep", QString("select \"x\" from \"%1\"").arg(procedimiento));
        EXPECT_TRUE(error.startsWith("Error en la plantilla procedimiento.rep: ")) << error.toStdString();
        EXPECT_TRUE(error.contains("read-only")) << error.toStdString();  // the engine's own words
        unchanged();
    }
    // The engine, not the text, tells a select that locks its rows.
    const QString error = render("bloquea.rep", "select \"codigo\" as \"x\" from \"conceptos\" for update");
    // FOR UPDATE is not among the words the text check refuses. The engine's rejection is reported
    // with the same wording and line number as a refused text.
    EXPECT_TRUE(error.contains("bloquea.rep: linea 2: la consulta no es un SELECT de solo lectura"))
        << error.toStdString();
    unchanged();
}

// A plain read with a bound parameter renders, writes its PDF and leaves the data as it was.
TEST_F(PlantillaContraLaBase, AQueryThatReadsStillPrints) {
    EXPECT_EQ(render("lee.rep", "select \"nombre\" as \"x\" from \"conceptos\" where \"codigo\" = :c"), QString());
    EXPECT_TRUE(QFile::exists(tmp.filePath("salida.pdf")));
    unchanged();
}

}  // namespace
