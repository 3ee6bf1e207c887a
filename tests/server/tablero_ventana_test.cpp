// The month's board driven through its widgets: three local companies and one on a loopback
// office server, each at another step of the period.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "modal/modal.h"
#include "oficina/tablero_indice.h"
#include "oficina/tablero_ventana.h"
#include "report/report.h"
#include "server_support.h"
#include "support/tablero_empresas.h"
#include "support/testdb.h"

using tablero_prueba::Paso;

namespace {

const QString kVariable = QStringLiteral("NORVALIA_TEST_SERVER_OFICINA");
const QString kPeriodo = QStringLiteral("1126");
// The board's "today": every company's due date is 15/12/2026, so the days column reads 5.
const QDate kHoy(2026, 12, 10);
constexpr int kEspera = 60000;  // ms: reads on a loaded machine

// Polls `condicion` until it holds or `ms` runs out, returning false only on timeout. Between
// polls it runs the event loop so queued results from the background reads reach the window. The
// condition is checked before the deadline, so one that turns true just as time expires still
// counts.
template <typename F>
bool esperar(F&& condicion, int ms = kEspera) {
    QDeadlineTimer limite(ms);
    while (!condicion()) {
        if (limite.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

class TableroVentana : public ::testing::Test {
protected:
    // Skips before creating anything when the server variable is unset. Otherwise it puts the
    // board's index in the temporary folder and builds four companies in `lista` order. Alfa, Beta
    // and Gama are local and Delta is on the server, each at the step the first test expects:
    // liquidado, boleta impresa, sin liquidar and enviado.
    void SetUp() override {
        if (!servidor::desdeEntorno(kVariable))
            GTEST_SKIP() << "NORVALIA_TEST_SERVER_OFICINA no esta definido "
                            "(NORVALIA_SERVER_VARIANT=oficina scripts/union_server.sh start)";
        testdb::initEmbedded();
        ASSERT_TRUE(tmp.isValid());
        tablero::usarIndice(tmp.filePath(QStringLiteral("tablero.fdb")));
        lista.push_back(tablero_prueba::crearLocal(tmp.path(), "30712345679", "Alfa", kPeriodo,
                                                   {true, false, false, false, false, 3, "1000"}));
        lista.push_back(tablero_prueba::crearLocal(tmp.path(), "20123456786", "Beta", kPeriodo,
                                                   {true, true, true, false, false, 2, "500.25"}));
        lista.push_back(tablero_prueba::crearLocal(tmp.path(), "27111111110", "Gama", kPeriodo,
                                                   {false, false, false, false, false, 4, "0"}));
        // The optional was checked non-empty above, so dereferencing it here holds.
        const servidor::Conexion c = *servidor::desdeEntorno(kVariable);
        oficina = std::make_unique<servidor::BaseUnion>(c, QStringList{"local_schema.sql", "local_seed.sql"});
        oficina->exec(tablero_prueba::sqlDelPaso("30500000005", "Delta en la oficina", kPeriodo,
                                                 {true, true, false, false, false, 2, "80"}));
        // Delta's entry, index 3, points at the server database with the server's own user and
        // key.
        lista.push_back({oficina->conexion(), "30500000005", "Delta en la oficina", c.usuario, c.clave});
        // Answers every save-file dialog with `guardarEn` and result 1, and any other dialog with
        // 0. A test must set `guardarEn` before triggering an export.
        modal::setResponder([this](const modal::Request& r) {
            if (r.kind == modal::Kind::SaveFile) {
                *r.fileName = guardarEn;
                return 1;
            }
            return 0;
        });
        // Cleared so `modal::log().back()` in a test is a message that test produced.
        modal::clearLog();
    }
    // Teardown runs in this order: window, then dialog responder, then index, then server
    // database.
    void TearDown() override {
        ventana.reset();
        modal::clearResponder();
        tablero::cerrarIndice();
        oficina.reset();
    }

    // The callback records the list position of each company the board asks to open, for
    // `abiertas`.
    void abrir() {
        ventana = std::make_unique<TFtablero>(
            nullptr, lista, -1, [this](int posicion) { abiertas << posicion; }, kHoy);
        ventana->show();
    }
    // The reads are done when the window reports no pending companies.
    bool releidas() {
        return esperar([this] { return ventana->pendientes() == 0; });
    }
    // Cells show the CUIT with dashes (for example "30-71234567-9"), so they are stripped before
    // comparing. Returns -1 when no row matches.
    int fila(const QString& cuit) const {
        for (int f = 0; f < ventana->tabla->rowCount(); ++f)
            if (ventana->tabla->item(f, TFtablero::cCuit)->text().remove('-') == cuit) return f;
        return -1;
    }
    QString celda(const QString& cuit, int columna) const {
        const int f = fila(cuit);
        // A missing row yields a readable marker, so an expectation fails with a clear value
        // instead of dereferencing a null item.
        return f < 0 ? QStringLiteral("(no esta)") : ventana->tabla->item(f, columna)->text();
    }
    // CUITs of the rows not hidden by search or filter, in the table's current display order.
    QStringList visibles() const {
        QStringList out;
        for (int f = 0; f < ventana->tabla->rowCount(); ++f)
            if (!ventana->tabla->isRowHidden(f)) out << ventana->tabla->item(f, TFtablero::cCuit)->text().remove('-');
        return out;
    }

    QTemporaryDir tmp;
    std::unique_ptr<servidor::BaseUnion> oficina;
    std::vector<empresas::Empresa> lista;
    std::unique_ptr<TFtablero> ventana;
    QList<int> abiertas;
    QString guardarEn;
};

}  // namespace

TEST_F(TableroVentana, ShowsTheIndexAtOnceAndConfirmsEveryCompanyInTheBackground) {
    // Figures left in the index by an earlier session: Alfa was not saved yet then.
    tablero::Resumen viejo;
    // The old summary sets no step, so Alfa shows "sin liquidar" with "por verificar" until its
    // read returns. Beta has no index entry and shows "sin leer".
    viejo.base = lista[0].base;
    viejo.periodo = kPeriodo;
    viejo.cuit = lista[0].cuit;
    viejo.nombre = QStringLiteral("Alfa");
    viejo.vence = QDate(2026, 12, 15);
    viejo.leido = QDateTime::currentDateTime().addDays(-1);
    tablero::indice()->guardarLectura(viejo);

    abrir();
    EXPECT_EQ(ventana->periodoElegido(), kPeriodo);
    ASSERT_EQ(ventana->tabla->rowCount(), 4);
    // Before any read returns, the board shows what the index had, marked as unconfirmed.
    EXPECT_EQ(celda("30712345679", TFtablero::cEstado), QStringLiteral("sin liquidar"));
    EXPECT_EQ(celda("30712345679", TFtablero::cCifras), QStringLiteral("por verificar"));
    EXPECT_EQ(celda("20123456786", TFtablero::cEstado), QStringLiteral("sin leer"));

    ASSERT_TRUE(releidas());
    struct Esperado {
        const char* cuit;
        const char* estado;
        const char* importe;
        const char* empleados;
    };
    const Esperado esperados[] = {
        {"30712345679", "liquidado", "1.000,00", "3"},
        {"20123456786", "boleta impresa", "500,25", "2"},
        {"27111111110", "sin liquidar", "", "4"},
        {"30500000005", "enviado", "80,00", "2"},
    };
    for (const Esperado& e : esperados) {
        EXPECT_EQ(celda(e.cuit, TFtablero::cEstado), QString(e.estado)) << e.cuit;
        EXPECT_EQ(celda(e.cuit, TFtablero::cImporte), QString(e.importe)) << e.cuit;
        EXPECT_EQ(celda(e.cuit, TFtablero::cEmpleados), QString(e.empleados)) << e.cuit;
        // Due date 15/12 minus kHoy 10/12 gives 5 days.
        EXPECT_EQ(celda(e.cuit, TFtablero::cVence), QStringLiteral("15/12/2026")) << e.cuit;
        EXPECT_EQ(celda(e.cuit, TFtablero::cDias), QStringLiteral("5")) << e.cuit;
        EXPECT_EQ(celda(e.cuit, TFtablero::cCifras), QStringLiteral("verificadas")) << e.cuit;
    }
    // Totals add 1000 + 500.25 + 80 = 1580.25. Gama's zero amount shows as an empty cell and adds
    // nothing.
    EXPECT_EQ(ventana->totalesTexto->text(),
              QStringLiteral("Totales: 4 empresas: 1 sin liquidar, 1 liquidado, 1 enviado, 1 boleta impresa; importe a "
                             "depositar $ 1.580,25"));
    // The index holds what was read, for the next time the board opens.
    EXPECT_EQ(tablero::indice()->delPeriodo(kPeriodo).size(), 4u);

    // Every control a keyboard reaches has a name for the screen reader.
    QStringList sinNombre;
    // Only visible widgets that can take focus are checked. The offenders are reported by object
    // name.
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus) continue;
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        if (i && i->text(QAccessible::Name).trimmed().isEmpty()) sinNombre << w->objectName();
    }
    EXPECT_TRUE(sinNombre.isEmpty()) << sinNombre.join(", ").toStdString();
}

// The index file does not exist before the window opens.
TEST_F(TableroVentana, ACompanyChangedBehindItsBackShowsTheNewFigure) {
    // The installation's first board: its index is made by the readers, not by the window.
    ASSERT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("tablero.fdb"))));
    abrir();
    ASSERT_TRUE(releidas());
    EXPECT_EQ(tablero::indice()->delPeriodo(kPeriodo).size(), 4u);
    ASSERT_EQ(celda("20123456786", TFtablero::cEstado), QStringLiteral("boleta impresa"));

    // Beta's deposit and Delta's slip recorded by another workstation; the board reads them again.
    testdb::exec(lista[1].base, "insert into \"deposito\" values ('1126', '2026-12-09')");
    oficina->exec("update \"enviado\" set \"impresion\" = 1, \"importe\" = 95.5");
    QTest::mouseClick(ventana->Releer, Qt::LeftButton);
    // Right after the click, Beta is already marked unconfirmed, before its new read returns.
    EXPECT_EQ(celda("20123456786", TFtablero::cCifras), QStringLiteral("por verificar"));
    ASSERT_TRUE(releidas());
    EXPECT_EQ(celda("20123456786", TFtablero::cEstado), QStringLiteral("depositado"));
    EXPECT_EQ(celda("20123456786", TFtablero::cDias), QString());
    EXPECT_EQ(celda("30500000005", TFtablero::cEstado), QStringLiteral("boleta impresa"));
    EXPECT_EQ(celda("30500000005", TFtablero::cImporte), QStringLiteral("95,50"));
    EXPECT_EQ(celda("30500000005", TFtablero::cCifras), QStringLiteral("verificadas"));

    // An action of the program on a company (here Gama's period saved, then its update call)
    // reaches the open board without a new read.
    testdb::exec(lista[2].base, tablero_prueba::sqlDelPaso("27111111110", "Gama", kPeriodo,
                                                           {true, false, false, false, false, 0, "42"}));
    // No click on Releer here: the update call alone must bring Gama's new figures to the open
    // board.
    tablero::actualizar(lista[2], kPeriodo);
    EXPECT_TRUE(esperar([this] { return celda("27111111110", TFtablero::cEstado) == "liquidado"; }));
    EXPECT_EQ(celda("27111111110", TFtablero::cImporte), QStringLiteral("42,00"));
    // A warning for Delta lands in its own column without changing its state.
    tablero::aviso(lista[3], kPeriodo, QStringLiteral("rechazado por el servidor: CUIL repetido"));
    EXPECT_TRUE(esperar([this] {
        return celda("30500000005", TFtablero::cAviso) == QStringLiteral("rechazado por el servidor: CUIL repetido");
    }));
}

TEST_F(TableroVentana, SearchFilterSortSelectOpenAndExport) {
    abrir();
    ASSERT_TRUE(releidas());

    // Search matches names regardless of case ("beta" finds Beta). It also matches the dashed CUIT
    // form ("30-50000" finds Delta).
    QTest::keyClicks(ventana->buscar, "beta");
    EXPECT_EQ(visibles(), QStringList{"20123456786"});
    ventana->buscar->clear();
    QTest::keyClicks(ventana->buscar, "30-50000");
    EXPECT_EQ(visibles(), QStringList{"30500000005"});
    ventana->buscar->clear();
    EXPECT_EQ(visibles().size(), 4);

    // The state filter also narrows the totals line to the rows it leaves visible.
    ventana->estado->setCurrentIndex(ventana->estado->findText("liquidado"));
    EXPECT_EQ(visibles(), QStringList{"30712345679"});
    EXPECT_TRUE(ventana->totalesTexto->text().startsWith(QStringLiteral("Totales: 1 empresa: 1 liquidado;")))
        << ventana->totalesTexto->text().toStdString();
    ventana->estado->setCurrentIndex(0);

    // Sorted by amount, highest first: a company without one goes last.
    ventana->tabla->horizontalHeader()->setSortIndicator(TFtablero::cImporte, Qt::DescendingOrder);
    // 1000, 500.25, 80, then Gama with no amount.
    EXPECT_EQ(visibles(), (QStringList{"30712345679", "20123456786", "30500000005", "27111111110"}));

    // Two rows chosen with Ctrl: the batch actions take them, in the board's order.
    ventana->tabla->setFocus();
    // Alfa is first in the sorted order and becomes current and selected. Two Ctrl+Down presses
    // move past Beta to Delta without selecting. Ctrl+Space then adds Delta.
    ventana->tabla->setCurrentCell(fila("30712345679"), 0);
    QTest::keyClick(ventana->tabla, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(ventana->tabla, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(ventana->tabla, Qt::Key_Space, Qt::ControlModifier);
    const auto elegidas = ventana->seleccionadas();
    ASSERT_EQ(elegidas.size(), 2u);
    EXPECT_EQ(elegidas[0].cuit, QStringLiteral("30712345679"));
    EXPECT_EQ(elegidas[1].cuit, QStringLiteral("30500000005"));
    // The selection carries each company's connection, here Delta's server database.
    EXPECT_EQ(elegidas[1].base, lista[3].base);

    // "Abrir" and Enter open the current row's company: its place in the installation's list.
    ventana->tabla->setCurrentCell(fila("27111111110"), 1);
    QTest::mouseClick(ventana->Abrir, Qt::LeftButton);
    QTest::keyClick(ventana->tabla, Qt::Key_Return);
    EXPECT_EQ(abiertas, (QList<int>{2, 2}));

    // The workbook holds the rows shown, in their order.
    QTest::keyClicks(ventana->buscar, "a");  // every name has an "a"
    guardarEn = tmp.filePath("tablero.xlsx");
    QTest::mouseClick(ventana->Exportar, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(guardarEn));
    const auto celdas = tablero_prueba::celdasXlsx(guardarEn);
    EXPECT_EQ(celdas.value("A3"), QStringLiteral("30-71234567-9"));
    EXPECT_EQ(celdas.value("D3"), QStringLiteral("liquidado"));
    EXPECT_EQ(celdas.value("E3").toDouble(), 1000.0);
    EXPECT_EQ(celdas.value("A6"), QStringLiteral("27-11111111-0"));
    EXPECT_EQ(celdas.value("D6"), QStringLiteral("sin liquidar"));
    EXPECT_EQ(celdas.value("A8"), QStringLiteral("Totales"));
    EXPECT_EQ(celdas.value("E8").toDouble(), 1580.25);
    ASSERT_FALSE(modal::log().empty());
    // The message names the period as 11/2026 for kPeriodo "1126".
    EXPECT_EQ(modal::log().back().text, QStringLiteral("El tablero del periodo 11/2026 se grabo en %1").arg(guardarEn));
}

// The widgets need a QApplication before any test runs.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The Spanish (Argentina) locale gives the "1.000,00" amounts and day/month dates the tests
    // compare against.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    report::setTemplateFolder(QStringLiteral(NORVALIA_BINARY_DIR));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
