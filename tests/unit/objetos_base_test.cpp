// The objects of a database against the program's schema: a database made from the script,
// or one made before later tables and indexes, holds nothing foreign; anything added is named.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "backup/objetos_base.h"
#include "data/database.h"
#include "support/testdb.h"

namespace {

QString ajenos(const QString& file, const QString& carpeta) {
    db::Database base;
    base.setDatabaseName(file);
    base.setParams({"user_name=sysdba"});
    base.setDatabaseTriggers(false);
    base.open();
    QString out = objetos::ajenos(base, carpeta);
    base.close();
    return out;
}

}  // namespace

TEST(ObjetosBase, TheProgramsOwnDatabaseOldOrNewHoldsNothingForeign) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    const QString nueva = testdb::createLocalDatabase(dir.path(), true, "nueva.fdb");
    EXPECT_EQ(ajenos(nueva, dir.path()), "");
    // Older: without the tables and the index added later, which it gets when opened.
    const QString vieja = testdb::createLocalDatabase(dir.path(), true, "vieja.fdb");
    testdb::exec(
        vieja,
        "drop table \"deposito\"; drop table \"tasa_interes\"; drop table \"historial_lineas\";"
        "drop table \"historial_envios\"; drop table \"historial_boletas\"; drop index \"liquidacion_periodo\"");
    EXPECT_EQ(ajenos(vieja, dir.path()), "");
    // Only those may be missing.
    testdb::exec(vieja, "drop table \"conceptos\"");
    EXPECT_EQ(ajenos(vieja, dir.path()), "falta la tabla \"conceptos\"");
}

// Each one named, with its kind; what differs from the program's own is told apart from what
// the program does not have at all.
TEST(ObjetosBase, NamesWhatWasAddedOrChanged) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    struct Caso {
        const char* sql;
        const char* linea;
    };
    const Caso casos[] = {
        {"create exception \"ex\" 'x'", "la excepcion \"ex\" no es de este programa"},
        {"create role \"lector\"", "el rol \"lector\" no es de este programa"},
        {"create domain \"positivo\" as integer check (value > 0)", "el dominio \"positivo\" no es de este programa"},
        {"create unique index \"ix_nombre\" on \"localidad\" (\"nombre\")",
         "el indice \"ix_nombre\" de la tabla \"localidad\" no es de este programa"},
        {"alter table \"enviado\" alter \"importe\" set default 5",
         "la columna \"importe\" de la tabla \"enviado\" no es como la define este programa"},
        {"create global temporary table \"tmp\" (\"x\" integer)", "la tabla \"tmp\" no es de este programa"},
        {"alter table \"conceptos\" add constraint \"chk_valor\" check (\"valor\" >= 0)",
         "la restriccion \"chk_valor\" de la tabla \"conceptos\" no es de este programa"},
    };
    for (const Caso& c : casos) {
        const QString file = testdb::createLocalDatabase(dir.path(), false, "ajena.fdb");
        testdb::exec(file, c.sql);
        const QString dicho = ajenos(file, dir.path());
        EXPECT_TRUE(dicho.split('\n').contains(c.linea)) << c.sql << "\n" << dicho.toStdString();
    }
}
