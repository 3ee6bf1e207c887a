// The settlement's loads, saves and recalls against a real local database.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "settlement/liquidacion_datos.h"
#include "support/testdb.h"

using namespace settlement;

namespace {

// A worksheet line with its amounts written as numbers in the test, taken as the decimals they read as.
settlement::LineaHoja lh(const QString& cuil, double s, double cs, double csol, double serv, double aj) {
    // The five amounts go in the order sueldo, cuota sindical, contribución solidaria, servicios
    // and ajustes, the same order line() reads them back in.
    auto d = [](double v) { return db::Decimal::fromDouble(v); };
    return {cuil, {d(s), d(cs), d(csol), d(serv), d(aj)}};
}

// Each test gets a fresh database file in its own temporary directory and a transaction on the
// fixture's connection. The members are declared so that tmp is built before path, and database is
// built before tliq, which is bound to it.
class LiquidacionDatos : public ::testing::Test {
protected:
    void SetUp() override {
        path = testdb::createLocalDatabase(tmp.path(), true);
        // The three records cover the cases the tests rely on: a non-member (afiliado 0), a member
        // (afiliado 1), and a member with motivo_baja 2. The first two have motivo_baja -1. They
        // are inserted out of cuil order, so any ordered result below comes from the code's query
        // and not from insertion.
        testdb::exec(path,
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20222222223','BENITEZ BETO',0,-1);"
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20111111112','ALVAREZ ANA',1,-1);"
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20333333334','CASTRO CARLA',1,2);");
        // The rows are written straight to the file before the connection that the code under test
        // uses is opened.
        database.setDatabaseName(path);
        database.setParams({"", "user_name=sysdba"});
        database.open();
    }
    // Reads a single value through testdb::scalar on the database file, not through the fixture's
    // connection or tliq.
    QString sql(const QString& s) const { return testdb::scalar(path, s); }
    // Joins one stored line's five amounts and its enviado flag with slashes, each amount cast to
    // text as the database prints it. For example, "1000.0000/0.0000/15.0004/0.0000/0.0000/0" is
    // four decimals per amount, then the flag.
    QString line(const QString& periodo, const QString& cuil) const {
        return sql(
            QString(
                "select cast(\"sueldo\" as varchar(30)) || '/' || cast(\"cuota_sindical\" as varchar(30)) || '/' || "
                "cast(\"contribucion_solidaria\" as varchar(30)) || '/' || cast(\"servicios\" as varchar(30)) || '/' "
                "|| "
                "cast(\"ajustes\" as varchar(30)) || '/' || \"enviado\" from \"liquidacion\" "
                "where \"periodo\" = '%1' and \"cuil\" = '%2'")
                .arg(periodo, cuil));
    }

    QTemporaryDir tmp;
    QString path;
    db::Database database;
    // Every function under test receives tliq, and the tests check after each call that it is no
    // longer active. Each call is therefore expected to leave it inactive whether it succeeds or
    // throws.
    db::Transaction tliq{database};
};

TEST_F(LiquidacionDatos, LoadReadsConceptsAndActiveEmployees) {
    // The two concepts, 5916 at 2 and 5935 at 1.5, are not inserted by SetUp. They come from the
    // database that createLocalDatabase builds.
    const CargaHoja c = cargarHoja(tliq);
    ASSERT_EQ(c.conceptos.size(), 2u);
    EXPECT_EQ(c.conceptos[0].codigo, 5916);
    EXPECT_EQ(c.conceptos[0].valor, db::Decimal::fromInt(2));
    EXPECT_EQ(c.conceptos[1].codigo, 5935);
    EXPECT_EQ(c.conceptos[1].valor, db::Decimal::parse("1.5"));
    ASSERT_EQ(c.legajos.size(), 2u);  // CASTRO has left
    // Employees come back in cuil order: the ...111112 record precedes the ...222223 one, although
    // it was inserted second.
    EXPECT_EQ(c.legajos[0].cuil, "20111111112");
    EXPECT_EQ(c.legajos[0].nombre, "ALVAREZ ANA");
    EXPECT_TRUE(c.legajos[0].afiliado);
    EXPECT_EQ(c.legajos[1].cuil, "20222222223");
    EXPECT_FALSE(c.legajos[1].afiliado);
    EXPECT_FALSE(tliq.active());
}

TEST_F(LiquidacionDatos, SaveStoresLinesPeriodRowAndMembership) {
    // A fourth record whose afiliado is null, to show that a save writes a flag where there was
    // none.
    testdb::exec(path,
                 "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                 "('20444444445','SIN DATO',null,-1)");
    // Counts calls to the confirmation callback. Period 0324 has no earlier lines or row, so
    // nothing should be asked.
    int asked = 0;
    // The contribución 15.00045 is a tie at the fifth decimal and is stored as 15.0004, rounded
    // half to even to four places. The amount 52.5 and the date become the period row's importe
    // and fecha_liq.
    const FinGrabacion fin = grabarLiquidacion(tliq, "0324",
                                               {lh("20111111112", 1000, 0, 15.00045, 0, 0),  // stops being a member
                                                lh("20222222223", 1000.03, 7.5, 15.00045, 2.5, -1),  // becomes one
                                                lh("20999999990", 10, 0, 0.15, 0, 0),  // no record: stored all the same
                                                lh("20444444445", 10, 0, 0.15, 0, 0)},  // no flag yet: gets one
                                               db::Money::parse("52.5"), QDate(2024, 4, 2), [&](bool) {
                                                   ++asked;
                                                   return true;
                                               });
    EXPECT_EQ(fin, FinGrabacion::Grabada);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(tliq.active());
    // One stored line per worksheet line, including the cuil with no employee record.
    EXPECT_EQ(testdb::count(path, "liquidacion"), 4);
    // In this data the flag written for each record follows whether its line's cuota sindical is
    // nonzero. Cuota 0 gives 0, as here and for ...111112, and 7.5 gives 1.
    EXPECT_EQ(sql("select \"afiliado\" from \"legajos\" where \"cuil\" = '20444444445'"), "0");
    EXPECT_EQ(line("0324", "20111111112"), "1000.0000/0.0000/15.0004/0.0000/0.0000/0");  // half to even
    EXPECT_EQ(line("0324", "20222222223"), "1000.0300/7.5000/15.0004/2.5000/-1.0000/0");
    EXPECT_EQ(line("0324", "20999999990"), "10.0000/0.0000/0.1500/0.0000/0.0000/0");
    EXPECT_EQ(sql("select \"afiliado\" from \"legajos\" where \"cuil\" = '20111111112'"), "0");
    EXPECT_EQ(sql("select \"afiliado\" from \"legajos\" where \"cuil\" = '20222222223'"), "1");
    // Only records named by a worksheet line have their flag updated. The member who left keeps 1.
    EXPECT_EQ(sql("select \"afiliado\" from \"legajos\" where \"cuil\" = '20333333334'"), "1");  // not in the worksheet
    // The new period row holds periodo, fecha_liq as an ISO date and the importe passed in. Its
    // enviado, impresion and depositado are 0, and fecha_envio is null.
    EXPECT_EQ(
        sql("select \"periodo\" || '/' || \"fecha_liq\" || '/' || cast(\"importe\" as varchar(30)) || '/' || "
            "\"enviado\" || '/' || coalesce(\"fecha_envio\", 'null') || '/' || \"impresion\" || '/' || \"depositado\" "
            "from \"enviado\""),
        "0324/2024-04-02/52.5000/0/null/0/0");
}

// Thousands of lines in blocks: every one stored once, with its own amounts.
TEST_F(LiquidacionDatos, SaveOfManyLinesStoresEachOnce) {
    std::vector<LineaHoja> lineas;
    // The cuils are "27" plus the index padded to nine digits, so i = 1200 gives "27000001200".
    // Because sueldo is 100 + i and contribución is 1.5 + i, sueldo - 98.5 equals contribución on
    // every correct line.
    lineas.reserve(1201);
    for (int i = 0; i < 1201; ++i)
        lineas.push_back(lh(QString("27%1").arg(i, 9, 10, QChar('0')), 100.0 + i, 0, 1.5 + i, 0, 0));
    // An empty Money is passed as the period amount, and the return value is not checked here.
    grabarLiquidacion(tliq, "0524", lineas, db::Money(), QDate(2024, 5, 1), [](bool) { return true; });
    EXPECT_EQ(testdb::count(path, "liquidacion", "\"periodo\" = '0524'"), 1201);
    // The distinct cuil count over the whole table equals the number of lines, so no line was
    // written twice.
    EXPECT_EQ(sql("select count(distinct \"cuil\") from \"liquidacion\""), "1201");
    // Any line stored with another line's amounts would break sueldo - 98.5 = contribución and be
    // counted here.
    EXPECT_EQ(sql("select count(*) from \"liquidacion\" where \"sueldo\" - 98.5 <> \"contribucion_solidaria\""), "0");
    // The last index, 1200, traced: sueldo 100 + 1200 = 1300 and contribución 1.5 + 1200 = 1201.5.
    EXPECT_EQ(line("0524", "27000001200"), "1300.0000/0.0000/1201.5000/0.0000/0.0000/0");
}

TEST_F(LiquidacionDatos, ReplacingAskesAndKeepsOrReplaces) {
    // Four passes: the existing period is either unsent (0) or sent (1), and the callback answers
    // no or yes.
    for (int sent : {0, 1}) {
        for (bool yes : {false, true}) {
            SCOPED_TRACE(QString("sent %1, yes %2").arg(sent).arg(yes).toStdString());
            // Each pass rebuilds both tables. Period 0324 gets two lines and a row dated
            // 2024-04-01, with %1 as their enviado flag and as the row's impresion. Another
            // period, 0224, gets one line. Values are positional, in the column order of the
            // selects above.
            testdb::exec(path, QString("delete from \"liquidacion\"; delete from \"enviado\";"
                                       "insert into \"liquidacion\" values ('0324','20000000001',1,1,1,1,1,%1);"
                                       "insert into \"liquidacion\" values ('0324','20000000002',1,1,1,1,1,%1);"
                                       "insert into \"liquidacion\" values ('0224','20000000002',1,1,1,1,1,1);"
                                       "insert into \"enviado\" values ('0324','2024-04-01',5,%1,null,%1,0);")
                                   .arg(sent));
            // Records the argument of every call to the callback.
            std::vector<bool> questions;
            const FinGrabacion fin = grabarLiquidacion(tliq, "0324", {lh("20111111112", 1000, 20, 15, 0, 0)},
                                                       db::Money::parse("35"), QDate(2024, 4, 9), [&](bool enviado) {
                                                           questions.push_back(enviado);
                                                           return yes;
                                                       });
            // An existing period triggers exactly one question, and its argument says whether the
            // period was already sent.
            EXPECT_EQ(questions, std::vector<bool>{sent == 1});
            EXPECT_FALSE(tliq.active());
            // The other period's line survives whatever the answer.
            EXPECT_EQ(testdb::count(path, "liquidacion", "\"periodo\" = '0224'"), 1);
            // On yes, both old lines are replaced by the single new one. The period row takes the
            // new date and amount, and its enviado goes back to 0 even when it was 1.
            if (yes) {
                EXPECT_EQ(fin, FinGrabacion::Grabada);
                EXPECT_EQ(testdb::count(path, "liquidacion", "\"periodo\" = '0324'"), 1);
                EXPECT_EQ(sql("select \"enviado\" || '/' || \"fecha_liq\" || '/' || cast(\"importe\" as varchar(30)) "
                              "from \"enviado\""),
                          "0/2024-04-09/35.0000");
            } else {
                // On no, the save reports NoReemplaza and nothing changes: both old lines, the old
                // date and the old flag remain.
                EXPECT_EQ(fin, FinGrabacion::NoReemplaza);
                EXPECT_EQ(testdb::count(path, "liquidacion", "\"periodo\" = '0324'"), 2);
                EXPECT_EQ(sql("select \"enviado\" || '/' || \"fecha_liq\" from \"enviado\""),
                          QString("%1/2024-04-01").arg(sent));
            }
        }
    }
}

// A record locked by another transaction fails the membership update: nothing of the save stays.
TEST_F(LiquidacionDatos, AFailedSaveLeavesThePeriodAsItWas) {
    // The state that must survive: one stored line and its period row with importe 17.5.
    testdb::exec(path,
                 "insert into \"liquidacion\" values ('0324','20111111112',500,10,7.5,0,0,0);"
                 "insert into \"enviado\" values ('0324','2024-04-01',17.5,0,null,0,0);");
    // A second transaction on the same connection rewrites the member's record without changing
    // it. This holds a lock on the very record whose flag the save must change, since the new line
    // has cuota 0.
    db::Transaction other(database);
    db::Statement lock(database, other);
    lock.setSql("update \"legajos\" set \"nombre\" = \"nombre\" where \"cuil\" = '20111111112'");
    lock.execute();
    // The failure must surface as an exception from grabarLiquidacion. tliq being inactive
    // afterwards shows the call did not leave its transaction open.
    EXPECT_ANY_THROW(grabarLiquidacion(tliq, "0324", {lh("20111111112", 1000, 0, 15, 0, 0)}, db::Money(),
                                       QDate(2024, 4, 2), [](bool) { return true; }));
    EXPECT_FALSE(tliq.active());
    // Ending the other transaction leaves the record's name as it was before the checks.
    other.rollback();
    // The old line, the old importe and the member flag are all as before, so deleting the old
    // lines and rewriting the row were undone along with the failed update.
    EXPECT_EQ(line("0324", "20111111112"), "500.0000/10.0000/7.5000/0.0000/0.0000/0");
    EXPECT_EQ(sql("select cast(\"importe\" as varchar(30)) from \"enviado\""), "17.5000");
    EXPECT_EQ(sql("select \"afiliado\" from \"legajos\" where \"cuil\" = '20111111112'"), "1");
}

// An amount no column can hold is refused before anything is written.
TEST_F(LiquidacionDatos, AnAmountTooLargeSavesNothing) {
    // The sueldo is 10^20 and the four other amounts are default Decimals. The fixture stores no
    // lines, so the callback has nothing to ask about.
    EXPECT_ANY_THROW(grabarLiquidacion(tliq, "0324",
                                       {{"20111111112", db::Decimal::parse("100000000000000000000"), {}, {}, {}, {}}},
                                       db::Money(), QDate(2024, 4, 2), [](bool) { return true; }));
    EXPECT_FALSE(tliq.active());
    EXPECT_EQ(testdb::count(path, "liquidacion"), 0);
    EXPECT_EQ(testdb::count(path, "enviado"), 0);
}

TEST_F(LiquidacionDatos, RecallTakesTheGreatestPeriodWithNamesWhereKnown) {
    // With no period rows there is nothing to recall.
    EXPECT_FALSE(recuperarUltimoPeriodo(tliq).has_value());
    // Period 1218 has the earlier fecha_liq, yet it is the one recalled. The choice follows the
    // period text, where '1218' is greater than '0119', not the date.
    testdb::exec(path,
                 "insert into \"enviado\" values ('0119','2019-02-01',1,0,null,0,0);"
                 "insert into \"enviado\" values ('1218','2019-01-05',1,0,null,0,0);"
                 "insert into \"liquidacion\" values ('0119','20111111112',9,9,9,9,9,0);"
                 "insert into \"liquidacion\" values ('1218','20222222223',2000,40,30,5.5,-1.25,0);"
                 "insert into \"liquidacion\" values ('1218','20999999990',100,0,1.5,0,0,0);"
                 "insert into \"liquidacion\" values ('1218','20111111112',1000,0,15,0,0,0);");
    const std::optional<PeriodoRecuperado> r = recuperarUltimoPeriodo(tliq);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(tliq.active());
    EXPECT_EQ(r->periodo, "1218");
    ASSERT_EQ(r->lineas.size(), 3u);
    // Lines come in cuil order. A cuil with no employee record gets an empty name and afiliado
    // false.
    EXPECT_EQ(r->lineas[0].cuil, "20111111112");
    EXPECT_EQ(r->lineas[0].nombre, "ALVAREZ ANA");
    EXPECT_TRUE(r->lineas[0].afiliado);
    EXPECT_EQ(r->lineas[1].importes.sueldo, db::Money::fromInt(2000));
    // The total leaves out sueldo: 40 + 30 + 5.5 - 1.25 = 74.25 from cuota, contribución,
    // servicios and ajustes.
    EXPECT_EQ(r->lineas[1].total(), db::Money::parse("74.25"));
    EXPECT_EQ(r->lineas[2].cuil, "20999999990");
    EXPECT_EQ(r->lineas[2].nombre, "");
    EXPECT_FALSE(r->lineas[2].afiliado);

    // leerLineas reads any named period, not only the recalled one. A period with no lines, such
    // as 0219, gives an empty list.
    const std::vector<LineaGuardada> viejas = leerLineas(tliq, "0119");
    ASSERT_EQ(viejas.size(), 1u);
    EXPECT_EQ(viejas[0].importes.ajustes, db::Money::fromInt(9));
    EXPECT_TRUE(leerLineas(tliq, "0219").empty());
}

TEST_F(LiquidacionDatos, PeriodsListTheLatestSendingFirst) {
    // Period 0219 was sent later (fecha_envio 2019-03-05), so it comes first even though it was
    // inserted second.
    testdb::exec(path,
                 "insert into \"enviado\" values ('0119','2019-02-01',10.5,1,'2019-02-03',1,0);"
                 "insert into \"enviado\" values ('0219','2019-03-01',20,1,'2019-03-05',0,0);");
    const std::vector<PeriodoGuardado> p = leerPeriodos(tliq);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].periodo, "0219");
    EXPECT_EQ(p[0].fechaEnvio, QDate(2019, 3, 5));
    EXPECT_EQ(p[1].periodo, "0119");
    EXPECT_EQ(p[1].fechaLiq, QDate(2019, 2, 1));
    EXPECT_EQ(p[1].importe, db::Money::parse("10.5"));
    EXPECT_TRUE(p[1].enviado);
    EXPECT_FALSE(tliq.active());
}

// Periods sent the same day come in time order, the latest first, whatever order the
// database keeps them in; those never sent stay where the database puts empty dates.
TEST_F(LiquidacionDatos, PeriodsSentTheSameDayFollowTime) {
    // Five periods share fecha_envio 2026-12-14 and are inserted out of order. One more was sent
    // later. Among the ties, the expected order matches both fecha_liq and the period's year and
    // month, latest first.
    testdb::exec(path,
                 "insert into \"enviado\" values ('1026','2026-11-02',1,1,'2026-12-14',0,0);"
                 "insert into \"enviado\" values ('0926','2026-10-02',1,1,'2026-12-14',0,0);"
                 "insert into \"enviado\" values ('1126','2026-12-02',1,1,'2026-12-14',0,0);"
                 "insert into \"enviado\" values ('1225','2026-01-02',1,1,'2026-12-14',0,0);"
                 "insert into \"enviado\" values ('0826','2026-09-02',1,1,'2026-12-14',0,0);"
                 "insert into \"enviado\" values ('0727','2027-08-02',1,1,'2027-08-03',0,0);");
    QStringList orden;
    for (const PeriodoGuardado& p : leerPeriodos(tliq)) orden << p.periodo;
    EXPECT_EQ(orden, (QStringList{"0727", "1126", "1026", "0926", "0826", "1225"}));
}

// Periods saved by earlier versions hold the sum of each line's total rounded to cents; at
// start they get their lines' deposit, the figure the union's lines add up to. A period
// without lines keeps its amount, and a second pass finds nothing to do.
TEST_F(LiquidacionDatos, StoredAmountsAwayFromTheirLinesAreCorrected) {
    // In 1026 each line's own total is 20.06 + 15.045 = 35.105, and the second line adds -0.06. In
    // 0826 the single line's deposit, 20.06 + 15.05, already equals the stored 35.11.
    testdb::exec(
        path,
        "insert into \"enviado\" values ('1026','2026-11-02',70.16,1,'2026-11-05',1,0);"  // the old box: 35,11 + 35,05
        "insert into \"liquidacion\" values ('1026','20111111112',1000,20.06,15.0450,0,0,0);"
        "insert into \"liquidacion\" values ('1026','20222222223',1000,20.06,15.0450,0,-0.0600,0);"
        "insert into \"enviado\" values ('0926','2026-10-02',12.5,0,null,0,0);"
        "insert into \"enviado\" values ('0826','2026-09-02',35.11,0,null,0,0);"
        "insert into \"liquidacion\" values ('0826','20111111112',1000,20.06,15.0450,0,0,0);");
    // Returns the periods whose amount was rewritten: only 1026, because 0926 has no lines and
    // 0826 already matches.
    EXPECT_EQ(corregirImportesGuardados(tliq), QStringList{"1026"});
    EXPECT_FALSE(tliq.active());
    // 40.12 + 30.09 + 0 - 0.06 = 70.15.
    EXPECT_EQ(sql("select cast(\"importe\" as varchar(30)) from \"enviado\" where \"periodo\" = '1026'"), "70.1500");
    EXPECT_EQ(sql("select cast(\"importe\" as varchar(30)) from \"enviado\" where \"periodo\" = '0926'"), "12.5000");
    EXPECT_EQ(sql("select cast(\"importe\" as varchar(30)) from \"enviado\" where \"periodo\" = '0826'"), "35.1100");
    // The correction touches only importe. The flags 1 and 1 and the fecha_envio 2026-11-05 are
    // concatenated unchanged.
    EXPECT_EQ(sql("select \"enviado\" || \"impresion\" || \"fecha_envio\" from \"enviado\" where \"periodo\" = '1026'"),
              "112026-11-05");
    // After the rewrite every amount matches its lines, so the second pass reports nothing.
    EXPECT_EQ(corregirImportesGuardados(tliq), QStringList());
}

}  // namespace
