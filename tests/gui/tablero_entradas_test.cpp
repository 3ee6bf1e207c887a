// Where the month's board is reached: "General - Tablero del mes" and the button in "Empresas",
// whose board "Abrir" chooses the company as "Empresas" itself does.
#include <QAction>
#include <QDeadlineTimer>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "core/empresa_abierta.h"
#include "app/empresas_ventana.h"
#include "app/menu.h"
#include "modal/modal.h"
#include "oficina/tablero_indice.h"
#include "oficina/tablero_ventana.h"
#include "support/tablero_empresas.h"
#include "support/testapp.h"
#include "support/testdb.h"

namespace {
// The period given to both companies' test data in init, so the board has a row for each of them.
const QString kPeriodo = QStringLiteral("1126");

// The board's row of a CUIT once every company was read; -1 when it never shows.
int filaLeida(TFtablero* t, const QString& cuit) {
    // The board reads the companies without blocking, and pendientes() counts those still unread.
    // Events are processed in 20 ms slices until none is pending or 60 s pass. After the deadline
    // the rows are searched as they stand.
    QDeadlineTimer limite(60000);
    while (t->pendientes() > 0 && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The CUIT cell is compared with its dashes removed, so a formatted cell still matches the
    // bare CUIT the tests pass, such as "20123456786".
    for (int f = 0; f < t->tabla->rowCount(); ++f)
        if (t->tabla->item(f, TFtablero::cCuit)->text().remove('-') == cuit) return f;
    return -1;
}
}  // namespace

// Each test starts with a fresh TestApp and two companies. cleanup then empties the company list
// and the board index, so no choice or pending change leaks into the next test.
class TableroEntradasTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        // Alfa's board data goes into the program's own local database. Beta gets its own database
        // under the "empresas" folder.
        testdb::exec(app->localDb(), tablero_prueba::sqlDelPaso("30712345679", "Cooperativa Alfa", kPeriodo,
                                                                {true, false, false, false, false, 2, "100"}));
        const empresas::Empresa beta =
            tablero_prueba::crearLocal(app->dir() + "/empresas", "20123456786", "Empresa Beta", kPeriodo, {});
        // List order fixes the positions: Alfa is 0 and Beta is 1, which is why the chosen
        // position is expected to be 1. fijarActual(0) makes Alfa the company already open.
        empresa_abierta::fijarLista({{app->localDb(), "30712345679", "Cooperativa Alfa", {}, {}}, beta},
                                    app->dir() + "/norvalia.ini");
        empresa_abierta::fijarActual(0);
        tablero::usarIndice(app->dir() + "/tablero.fdb");
    }
    void cleanup() {
        modal::clearResponder();
        // tomarCambio consumes any change a test left pending, and the list is emptied with no
        // current company.
        tablero::cerrarIndice();
        empresa_abierta::tomarCambio();
        empresa_abierta::fijarLista({}, QString());
        empresa_abierta::fijarActual(-1);
        app.reset();
    }

    // The board opens as a modal request. The responder waits for every row, selects Beta, presses
    // Abrir and returns the board's own result. That way "Empresas" receives exactly what Abrir
    // set.
    void empresasButtonOpensTheBoardAndItsAbrirChoosesTheCompany() {
        TFelegirEmpresa ventana(nullptr, QDate(2026, 12, 10));
        QString enTablero;
        modal::setResponder([&enTablero](const modal::Request& r) {
            auto* t = qobject_cast<TFtablero*>(r.dialog);
            // Any request other than the board dialog is answered with 0.
            if (r.kind != modal::Kind::Dialog || !t) return 0;
            const int fila = filaLeida(t, "20123456786");
            if (fila < 0) return 0;
            enTablero = t->tabla->item(fila, TFtablero::cNombre)->text();
            t->tabla->setCurrentCell(fila, TFtablero::cNombre);
            QTest::mouseClick(t->Abrir, Qt::LeftButton);
            return t->result();
        });
        QTest::mouseClick(ventana.Tablero, Qt::LeftButton);
        QCOMPARE(enTablero, QStringLiteral("Empresa Beta"));
        QVERIFY(ventana.eleccion().has_value());
        QCOMPARE(ventana.eleccion()->posicion, 1);
        // Choosing through the board does not ask "Empresas" to open the company's data.
        QVERIFY(!ventana.eleccion()->abrirDatos);
        QCOMPARE(ventana.result(), int(QDialog::Accepted));
    }

    // A board closed without Abrir leaves no choice, and "Empresas" keeps its result at 0 instead
    // of being accepted.
    void boardClosedWithoutAbrirLeavesEmpresasOpen() {
        TFelegirEmpresa ventana(nullptr, QDate(2026, 12, 10));
        modal::setResponder([](const modal::Request&) { return int(QDialog::Rejected); });
        QTest::mouseClick(ventana.Tablero, Qt::LeftButton);
        QVERIFY(!ventana.eleccion().has_value());
        QCOMPARE(ventana.result(), 0);
    }

    void generalMenuOpensOneBoardWithEveryCompany() {
        TFmenu menu;
        menu.setHoy(QDate(2026, 12, 10));
        QAction* item = menu.findChild<QAction*>("TableroDelMes1");
        QVERIFY(item);
        QCOMPARE(item->iconText(), QStringLiteral("Tablero del mes"));
        QVERIFY(menu.findChild<QMenu*>("General1")->actions().contains(item));
        item->trigger();
        const auto tableros = menu.findChildren<TFtablero*>();
        QCOMPARE(tableros.size(), 1);
        TFtablero* t = tableros.front();
        QVERIFY(t->isVisible());
        QVERIFY(!t->isModal());
        QVERIFY(filaLeida(t, "30712345679") >= 0);
        // Alfa's data for the period makes its row read "liquidado".
        QCOMPARE(t->tabla->item(filaLeida(t, "30712345679"), TFtablero::cEstado)->text(), QStringLiteral("liquidado"));
        QVERIFY(filaLeida(t, "20123456786") >= 0);
        // A second time it brings the same board forward.
        item->trigger();
        QCOMPARE(menu.findChildren<TFtablero*>().size(), 1);
        // "Abrir" on the company already open changes nothing.
        t->tabla->setCurrentCell(filaLeida(t, "30712345679"), 0);
        QTest::mouseClick(t->Abrir, Qt::LeftButton);
        // Queued events run first, so a change Abrir might post would be there for tomarCambio to
        // find.
        QCoreApplication::processEvents();
        QVERIFY(!empresa_abierta::tomarCambio().has_value());
    }
};

QTEST_MAIN(TableroEntradasTest)
#include "tablero_entradas_test.moc"
