// Databases made before the deposit and rate tables existed: they still open and restore,
// and get the tables with their rows untouched.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "backup/verificacion.h"
#include "core/esquema_local.h"
#include "data/database.h"
#include "support/testdb.h"

using namespace esquema;

namespace {

const char* kSinTablasNuevas = "drop table \"deposito\"; drop table \"tasa_interes\"";

Esquema leer(const QString& file) {
    db::Database base;
    base.setDatabaseName(file);
    base.setParams({"user_name=sysdba"});
    base.open();
    Esquema e = leerBase(base);
    base.close();
    return e;
}

}  // namespace

TEST(TablasAgregadas, AnOlderDatabaseGetsThemOnceAndKeepsItsRows) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    const QString file = testdb::createLocalDatabase(dir.path(), true);
    testdb::exec(file, kSinTablasNuevas);
    testdb::exec(file, "insert into \"enviado\" values ('1026','2026-11-02',100,1,'2026-11-05',0,0)");
    ASSERT_FALSE(diferencias(delPrograma(), leer(file)).isEmpty());
    // Such a database is still this program's.
    EXPECT_EQ(diferencias(delProgramaPara(leer(file)), leer(file)), "");

    db::Database base;
    base.setDatabaseName(file);
    base.setParams({"user_name=sysdba"});
    base.open();
    EXPECT_EQ(agregarTablasFaltantes(base), (QStringList{"deposito", "tasa_interes"}));
    EXPECT_EQ(agregarTablasFaltantes(base), QStringList{});
    base.close();
    EXPECT_EQ(diferencias(delPrograma(), leer(file)), "");
    EXPECT_EQ(testdb::count(file, "enviado"), 1);
    testdb::exec(file,
                 "insert into \"deposito\" values ('1026','2026-11-14');"
                 "insert into \"tasa_interes\" values ('2026-01-01',4.5,'BNA tasa activa')");
    EXPECT_EQ(testdb::scalar(file, "select \"fuente\" from \"tasa_interes\""), "BNA tasa activa");
}

// One of the two present and the other missing; one present with other columns is not ours.
TEST(TablasAgregadas, OnlyTheMissingOnesAreExcused) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    const QString file = testdb::createLocalDatabase(dir.path(), false);
    testdb::exec(file, "drop table \"tasa_interes\"");
    EXPECT_EQ(diferencias(delProgramaPara(leer(file)), leer(file)), "");
    testdb::exec(file, "drop table \"deposito\"; create table \"deposito\" (\"periodo\" varchar(4))");
    EXPECT_EQ(diferencias(delProgramaPara(leer(file)), leer(file)),
              "la tabla \"deposito\" tiene las columnas (periodo) en lugar de (periodo, fecha)");
}

// A backup made before the tables existed restores, and the restored database has them.
TEST(TablasAgregadas, ARestoredOlderBackupIsAcceptedAndCompleted) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    const QString file = testdb::createLocalDatabase(dir.path(), true);
    testdb::exec(file, kSinTablasNuevas);
    QString motivo;
    EXPECT_TRUE(backup::checkRestoredDatabase(file, &motivo)) << motivo.toStdString();
    EXPECT_EQ(diferencias(delPrograma(), leer(file)), "");
}
