/*
 * Tests the board that follows each company's monthly period: the state worked out from a period's
 * facts and due date, the summary read from a company's own database, the index that keeps those
 * summaries and its own notes between reads, the search filter, the totals line and the exported
 * workbook. Tests that touch the index use the fixture, which starts the embedded engine and
 * points the index at a file inside a fresh temporary directory before the test body runs. The
 * fixture closes the index when the test ends. The period and due date below are shared by all the
 * tests, and most of them take 10 December as today.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "data/database.h"
#include "data/transaction.h"
#include "oficina/tablero_datos.h"
#include "oficina/tablero_indice.h"
#include "support/tablero_empresas.h"
#include "support/testdb.h"

using tablero::Estado;
using tablero::Hechos;
using tablero_prueba::Paso;

namespace {
// The period as month and two-digit year: the export test expects this value to become the title
// "Tablero del mes 11/2026".
const QString kPeriodo = QStringLiteral("1126");
// The due date that periods made by tablero_prueba::crearLocal read back as; 10 December, the
// usual "today", is five days before it.
const QDate kVence(2026, 12, 15);

// Each test gets its own index file under "indice" in its temporary directory, so no test sees
// rows left by another.
class TableroIndice : public ::testing::Test {
protected:
    void SetUp() override {
        testdb::initEmbedded();
        ASSERT_TRUE(tmp.isValid());
        tablero::usarIndice(tmp.filePath(QStringLiteral("indice/tablero.fdb")));
    }
    // Google Test runs TearDown before the fixture's members are destroyed, so the index is closed
    // before tmp removes the directory that holds its file.
    void TearDown() override { tablero::cerrarIndice(); }

    QTemporaryDir tmp;
};
}  // namespace

// The cases show the order of precedence: an e-mailed slip outranks a printed one, and a cut
// sending stays SinConfirmar even after the due date. Only a period that is not deposited turns
// Vencido once today is past the due date, and slip flags count only when the period was sent.
TEST(TableroEstado, EachPeriodTakesTheStateOfItsFurthestStep) {
    struct Caso {
        const char* que;
        Hechos hechos;
        QDate hoy;
        Estado esperado;
    };
    const QDate antes(2026, 12, 10), elDia = kVence, despues(2026, 12, 16);
    // The flags in this order: liquidated, sent, pending sending, slip printed, slip e-mailed,
    // deposited.
    auto h = [](bool liq, bool env, bool pend, bool imp, bool correo, bool dep) {
        return Hechos{liq, env, pend, imp, correo, dep};
    };
    const Caso casos[] = {
        {"nada", h(false, false, false, false, false, false), antes, Estado::SinLiquidar},
        {"grabado", h(true, false, false, false, false, false), antes, Estado::Liquidado},
        {"enviado", h(true, true, false, false, false, false), antes, Estado::Enviado},
        {"boleta impresa", h(true, true, false, true, false, false), antes, Estado::BoletaImpresa},
        {"boleta por correo", h(true, true, false, false, true, false), antes, Estado::BoletaPorCorreo},
        {"impresa y por correo", h(true, true, false, true, true, false), antes, Estado::BoletaPorCorreo},
        {"depositado", h(true, true, false, true, false, true), antes, Estado::Depositado},
        {"envio cortado", h(true, false, true, false, false, false), antes, Estado::SinConfirmar},
        {"envio cortado, vencido", h(true, false, true, false, false, false), despues, Estado::SinConfirmar},
        // The day itself is still in time.
        {"el dia del vencimiento", h(true, true, false, false, false, false), elDia, Estado::Enviado},
        {"sin liquidar, vencido", h(false, false, false, false, false, false), despues, Estado::Vencido},
        {"impresa sin depositar, vencido", h(true, true, false, true, false, false), despues, Estado::Vencido},
        {"depositado despues del vencimiento", h(true, true, false, true, false, true), despues, Estado::Depositado},
        // A slip flag left on a period grabbed again (not sent) does not count.
        {"impresa sin envio", h(true, false, false, true, true, false), antes, Estado::Liquidado},
    };
    for (const Caso& c : casos) EXPECT_EQ(tablero::estadoDe(c.hechos, kVence, c.hoy), c.esperado) << c.que;
}

// diasRestantes is the due date minus the given day in days: 10 December gives 5, the due date
// itself gives 0 and 18 December gives -3.
TEST(TableroEstado, DaysLeftCountFromTodayToTheDueDate) {
    tablero::Resumen r;
    r.vence = kVence;
    EXPECT_EQ(r.diasRestantes(QDate(2026, 12, 10)), 5);
    EXPECT_EQ(r.diasRestantes(kVence), 0);
    EXPECT_EQ(r.diasRestantes(QDate(2026, 12, 18)), -3);
}

// Each case builds a company database at one step of the period and reads it back through the list
// entry, checking the name, state, employee count, due date and amount.
TEST_F(TableroIndice, ReadsTheCompanysPeriodFromItsDatabase) {
    struct Caso {
        const char* cuit;
        Paso paso;
        Estado esperado;
        int empleados;
    };
    const Caso casos[] = {
        {"30712345679", {false, false, false, false, false, 4, "0"}, Estado::SinLiquidar, 4},
        {"20123456786", {true, false, false, false, false, 3, "1234.5"}, Estado::Liquidado, 3},
        {"27111111110", {true, true, true, false, false, 2, "90"}, Estado::BoletaImpresa, 2},
        {"30500000005", {true, true, true, true, false, 2, "90"}, Estado::Depositado, 2},
        {"30600000006", {true, false, false, false, true, 2, "60"}, Estado::SinConfirmar, 2},
    };
    for (const Caso& c : casos) {
        const auto e =
            tablero_prueba::crearLocal(tmp.path(), c.cuit, QStringLiteral("Empresa %1").arg(c.cuit), kPeriodo, c.paso);
        empresas::Empresa enLista = e;
        enLista.nombre.clear();  // the list may not know the name yet: the database says it
        const tablero::Resumen r = tablero::leerEmpresa(enLista, kPeriodo);
        EXPECT_TRUE(r.problema.isEmpty()) << c.cuit << r.problema.toStdString();
        EXPECT_EQ(r.cuit, QString(c.cuit));
        EXPECT_EQ(r.nombre, QStringLiteral("Empresa %1").arg(c.cuit));
        EXPECT_EQ(r.estado(QDate(2026, 12, 10)), c.esperado) << c.cuit;
        EXPECT_EQ(r.empleados, c.empleados) << c.cuit;
        EXPECT_EQ(r.vence, kVence);
        // An amount is read only for a liquidated period; the unliquidated case stores "0" and
        // still expects no amount.
        if (c.paso.liquidado) {
            ASSERT_TRUE(r.importe.has_value()) << c.cuit;
            EXPECT_EQ(*r.importe, db::Money::parse(c.paso.importe)) << c.cuit;
        } else {
            EXPECT_FALSE(r.importe.has_value()) << c.cuit;
        }
    }
}

// The index first holds a good read. After the database file is deleted, a new read reports only
// the problem.
TEST_F(TableroIndice, AMissingDatabaseSaysSoAndKeepsTheLastFigures) {
    const auto e = tablero_prueba::crearLocal(tmp.path(), "20123456786", "Beta", kPeriodo,
                                              {true, false, false, false, false, 3, "500"});
    tablero::Indice* indice = tablero::indice();
    ASSERT_NE(indice, nullptr);
    tablero::actualizar(e, kPeriodo);
    const auto antes = indice->buscar(e.base, kPeriodo);
    ASSERT_TRUE(antes.has_value());
    ASSERT_TRUE(QFile::remove(e.base));

    const tablero::Resumen leido = tablero::leerEmpresa(e, kPeriodo);
    EXPECT_EQ(leido.problema, QStringLiteral("no se encuentra la base"));
    // Saving the failed read records its problem, but the stored amount and read time stay those
    // of the last good read, as the two checks below show.
    indice->guardarLectura(leido);
    const auto despues = indice->buscar(e.base, kPeriodo);
    ASSERT_TRUE(despues.has_value());
    EXPECT_EQ(despues->importe, antes->importe);
    EXPECT_EQ(despues->leido, antes->leido);
    EXPECT_EQ(despues->problema, QStringLiteral("no se encuentra la base"));
    // On the board it stays unconfirmed.
    const auto filas = tablero::filas({e}, {*despues}, kPeriodo, antes->leido.addMSecs(-1));
    EXPECT_FALSE(filas.at(0).confirmado);
}

// Slip-by-mail and the notice are the index's own notes: they are set here straight on the index
// and not in the company's database.
TEST_F(TableroIndice, TheIndexKeepsItsOwnNotesAcrossReadsUntilTheyNoLongerHold) {
    const auto e = tablero_prueba::crearLocal(tmp.path(), "27111111110", "Gama", kPeriodo,
                                              {true, true, false, false, false, 2, "80"});
    tablero::boletaPorCorreo(e, kPeriodo);
    tablero::aviso(e, kPeriodo, QStringLiteral("rechazado: legajo dado de baja"));
    tablero::Indice* indice = tablero::indice();
    ASSERT_NE(indice, nullptr);
    auto r = indice->buscar(e.base, kPeriodo);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->estado(QDate(2026, 12, 10)), Estado::BoletaPorCorreo);

    // A later read of the company (the board's refresh) knows nothing of the e-mail: it stays.
    tablero::actualizar(e, kPeriodo);
    r = indice->buscar(e.base, kPeriodo);
    EXPECT_EQ(r->estado(QDate(2026, 12, 10)), Estado::BoletaPorCorreo);
    EXPECT_EQ(r->aviso, QStringLiteral("rechazado: legajo dado de baja"));

    // The period saved again (no longer sent): the e-mailed slip was of the old sending.
    testdb::exec(e.base, "update \"enviado\" set \"enviado\" = 0");
    tablero::actualizar(e, kPeriodo);
    r = indice->buscar(e.base, kPeriodo);
    EXPECT_FALSE(r->hechos.boletaPorCorreo);
    EXPECT_EQ(r->estado(QDate(2026, 12, 10)), Estado::Liquidado);
    // An empty notice clears the stored one.
    tablero::aviso(e, kPeriodo, QString());
    EXPECT_TRUE(indice->buscar(e.base, kPeriodo)->aviso.isEmpty());
}

// This overload reads through a database and transaction the caller opened. The inner scope closes
// both before the index is checked.
TEST_F(TableroIndice, ReadsThroughTheCallersTransactionAndTellsWhoListens) {
    const auto e = tablero_prueba::crearLocal(tmp.path(), "30712345679", "Alfa", kPeriodo,
                                              {true, false, false, false, false, 5, "700"});
    tablero::Indice* indice = tablero::indice();
    ASSERT_NE(indice, nullptr);
    QStringList avisados;
    // Each change signal is recorded as "base|period", so a duplicate or a wrong period would show
    // in the list compared below.
    QObject::connect(indice, &tablero::Indice::cambio,
                     [&avisados](const QString& base, const QString& p) { avisados << base + "|" + p; });
    {
        db::Database base;
        base.setDatabaseName(e.base);
        base.setParams({QStringLiteral("user_name=sysdba")});
        base.open();
        db::Transaction tr(base, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
        tablero::actualizar(e, base, tr, kPeriodo);
    }
    EXPECT_EQ(avisados, QStringList{e.base + "|" + kPeriodo});
    const auto r = indice->buscar(e.base, kPeriodo);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->empleados, 5);
    EXPECT_EQ(r->importe, db::Money::parse("700"));
    // Other periods are rows of their own.
    EXPECT_TRUE(indice->delPeriodo(QStringLiteral("1026")).empty());
    EXPECT_EQ(indice->delPeriodo(kPeriodo).size(), 1u);
}

// The cases show how matching works: it ignores case, and a CUIT typed with dashes still matches.
// Digits alone match part of the CUIT or of the name. The state filter is judged on the given day:
// liquidated and before the due date gives Liquidado, so Enviado and Vencido fail.
TEST(TableroFiltro, SearchMatchesCuitOrNameAndTheStateChosen) {
    tablero::FilaTablero f;
    f.resumen.cuit = QStringLiteral("30712345679");
    f.resumen.nombre = QStringLiteral("Cooperativa Alfa 2000");
    f.resumen.vence = kVence;
    f.resumen.hechos.liquidado = true;
    f.resumen.leido = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
    const QDate hoy(2026, 12, 10);
    struct Caso {
        const char* busqueda;
        std::optional<Estado> estado;
        bool coincide;
    };
    const Caso casos[] = {
        {"", std::nullopt, true},
        {"alfa", std::nullopt, true},
        {"COOPERATIVA", std::nullopt, true},
        {"beta", std::nullopt, false},
        {"30712345679", std::nullopt, true},
        {"30-71234567-9", std::nullopt, true},
        {"7123", std::nullopt, true},
        {"2000", std::nullopt, true},  // in the name
        {"999", std::nullopt, false},
        // Digits among words search the name only, never the CUIT's digits.
        {"alfa 3071", std::nullopt, false},
        {"alfa", Estado::Liquidado, true},
        {"alfa", Estado::Enviado, false},
        {"", Estado::Vencido, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(tablero::coincide(f, QString::fromUtf8(c.busqueda), c.estado, hoy), c.coincide) << c.busqueda;

    // A company never read matches no state.
    tablero::FilaTablero sinLeer;
    sinLeer.resumen.cuit = QStringLiteral("20123456786");
    EXPECT_FALSE(tablero::coincide(sinLeer, "", Estado::SinLiquidar, hoy));
    EXPECT_TRUE(tablero::coincide(sinLeer, "2012", std::nullopt, hoy));
}

// Row d has read time but no facts, so it counts as SinLiquidar. The row that was never read
// counts only in sinDatos. The amount adds every row that has one, the deposited row included:
// 100.10 + 0.05 + 1000 = 1100.15. The text leaves out states with no companies and writes the
// amount with '.' for thousands and ',' for decimals.
TEST(TableroTotales, CountCompaniesPerStateAndAddTheirAmounts) {
    const QDate hoy(2026, 12, 10);
    auto fila = [](Hechos h, const char* importe) {
        tablero::FilaTablero f;
        f.resumen.vence = kVence;
        f.resumen.hechos = h;
        if (importe) f.resumen.importe = db::Money::parse(importe);
        f.resumen.leido = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
        return f;
    };
    const tablero::FilaTablero a = fila({true, false, false, false, false, false}, "100.10");
    const tablero::FilaTablero b = fila({true, false, false, false, false, false}, "0.05");
    const tablero::FilaTablero c = fila({true, true, false, true, false, true}, "1000");
    const tablero::FilaTablero d = fila({}, nullptr);
    tablero::FilaTablero sinLeer;
    const tablero::Totales t = tablero::totales({&a, &b, &c, &d, &sinLeer}, hoy);
    EXPECT_EQ(t.empresas, 5);
    EXPECT_EQ(t.sinDatos, 1);
    EXPECT_EQ(t.porEstado[size_t(Estado::Liquidado)], 2);
    EXPECT_EQ(t.porEstado[size_t(Estado::Depositado)], 1);
    EXPECT_EQ(t.porEstado[size_t(Estado::SinLiquidar)], 1);
    EXPECT_EQ(t.importe, db::Money::parse("1100.15"));
    EXPECT_EQ(tablero::textoTotales(t),
              QStringLiteral("5 empresas: 1 sin liquidar, 2 liquidado, 1 depositado, 1 sin leer; importe a depositar $ "
                             "1.100,15"));
}

// The workbook starts with a title in row 1 and headers in row 2, with one company per row from
// row 3. The CUIT is shown with dashes and the amount is stored as a number. G3 holds the days
// left: from 10 to 15 December makes 5. The unread company has no amount cell, and the totals sit
// in row 6 with only the amount that exists.
TEST(TableroExporta, TheWorkbookHoldsEachRowAndTheTotals) {
    QTemporaryDir tmp;
    const QDate hoy(2026, 12, 10);
    tablero::FilaTablero a;
    a.resumen.cuit = QStringLiteral("30712345679");
    a.resumen.nombre = QStringLiteral("Cooperativa Ñandú");
    a.resumen.empleados = 50;
    a.resumen.hechos = {true, true, false, true, false, false};
    a.resumen.importe = db::Money::parse("1234.56");
    a.resumen.vence = kVence;
    a.resumen.leido = QDateTime(QDate(2026, 12, 9), QTime(9, 0));
    a.confirmado = true;
    tablero::FilaTablero b;
    b.resumen.cuit = QStringLiteral("20123456786");
    b.resumen.nombre = QStringLiteral("Beta");
    b.resumen.vence = kVence;
    // tableroXlsx returns the file's bytes; they are written to disk so that celdasXlsx can read
    // the cells back as text.
    const QByteArray datos = tablero::tableroXlsx({&a, &b}, kPeriodo, hoy);
    ASSERT_FALSE(datos.isEmpty());
    const QString archivo = tmp.filePath("t.xlsx");
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
    f.close();

    const auto celdas = tablero_prueba::celdasXlsx(archivo);
    EXPECT_EQ(celdas.value("A1"), QStringLiteral("Tablero del mes 11/2026"));
    EXPECT_EQ(celdas.value("D2"), QStringLiteral("Estado"));
    EXPECT_EQ(celdas.value("A3"), QStringLiteral("30-71234567-9"));
    EXPECT_EQ(celdas.value("B3"), QStringLiteral("Cooperativa Ñandú"));
    EXPECT_EQ(celdas.value("C3"), QStringLiteral("50"));
    EXPECT_EQ(celdas.value("D3"), QStringLiteral("boleta impresa"));
    EXPECT_EQ(celdas.value("E3").toDouble(), 1234.56);
    EXPECT_EQ(celdas.value("G3"), QStringLiteral("5"));
    EXPECT_EQ(celdas.value("H3"), QStringLiteral("verificadas"));
    EXPECT_EQ(celdas.value("A4"), QStringLiteral("20-12345678-6"));
    EXPECT_EQ(celdas.value("D4"), QStringLiteral("sin leer"));
    EXPECT_EQ(celdas.value("H4"), QStringLiteral("por verificar"));
    EXPECT_FALSE(celdas.contains("E4"));
    EXPECT_EQ(celdas.value("A6"), QStringLiteral("Totales"));
    EXPECT_EQ(celdas.value("E6").toDouble(), 1234.56);
}
