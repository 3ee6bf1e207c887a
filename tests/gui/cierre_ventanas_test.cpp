// No window is destroyed while one of its own handlers still runs, and no rule of a window
// runs while it is being destroyed.
#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "app/menu.h"
#include "app/window_registry.h"
#include "core/modulo_database.h"
#include "memtable/grid.h"
#include "modal/modal.h"
#include "settlement/liquidacion.h"
#include "support/testapp.h"
#include "support/testdb.h"

using memtable::FieldType;
using memtable::Grid;
using memtable::MemTable;
using memtable::NumberEdit;

namespace {

// A form with a grid whose amount column has an exit rule. The rule records whether the
// form was still whole when it ran (the record outlives the form).
class FormaConGrilla : public QWidget {
public:
    FormaConGrilla(const std::shared_ptr<QStringList>& log) : vivo_(std::make_shared<bool>(true)) {
        const memtable::FieldDef nombre("nombre", FieldType::Text, 20);
        const memtable::FieldDef monto("monto", FieldType::Currency, 0, "###,##0.00");
        table = new MemTable({nombre, monto}, this);
        grid = new Grid(this);
        grid->setGeometry(0, 0, 300, 150);
        auto* editor = new NumberEdit(grid->viewport());
        grid->setTable(table);
        grid->setColumns({{"nombre", "Nombre", 100, true, Qt::AlignHCenter | Qt::AlignVCenter, nullptr, {}},
                          {"monto", "Monto", 80, false, Qt::AlignHCenter | Qt::AlignVCenter, editor,
                           [log, vivo = vivo_] { *log << (*vivo ? "entera" : "a medio destruir"); }}});
        const int r = table->append();
        table->setValue(r, 0, QString("fila"));
        table->post();
        resize(320, 170);
    }
    ~FormaConGrilla() override { *vivo_ = false; }
    MemTable* table;
    Grid* grid;

private:
    std::shared_ptr<bool> vivo_;
};

}  // namespace

class CierreVentanasTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;

private slots:
    void init() { app = std::make_unique<TestApp>(); }
    void cleanup() { app.reset(); }

    // Freed with a cell open, the exit rule does not run on the half-destroyed form; closed
    // first (the form still whole), it runs as when the cell is left.
    void exitRuleNeverRunsDuringDestruction_data() {
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("freed with the cell open") << false << QStringList();
        QTest::newRow("closed, then freed") << true << QStringList{"entera"};
    }
    void exitRuleNeverRunsDuringDestruction() {
        QFETCH(bool, closeFirst);
        QFETCH(QStringList, expected);
        auto log = std::make_shared<QStringList>();
        auto* w = new FormaConGrilla(log);
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->grid->setFocus();
        w->grid->setCurrentIndex(w->grid->cell(0, "monto"));
        QTest::keyClick(w->grid, '5');
        QVERIFY(w->grid->activeEditor());
        if (closeFirst) w->close();
        delete w;
        QCOMPARE(*log, expected);
    }

    // "Salir" of the worksheet pressed while its success message is up (as assistive
    // technology can, whatever the modality): the window waits until the handler that showed
    // the message has returned, then goes. The message's own event loop is reproduced by
    // the answer: it presses "Salir" and lets posted events run before answering.
    void salirPressedDuringItsOwnMessage() {
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") "
                     "values ('20111111112','ALVAREZ ANA',1,-1)");
        auto menu = std::make_unique<TFmenu>();
        menu->LiquidarConceptos1Click();
        QPointer<TFliquidacion> hoja = qobject_cast<TFliquidacion*>(menu->findChildWindow("Fliquidacion"));
        QVERIFY(hoja);
        hoja->periodo->setText("0326");

        bool wholeAfterItsMessage = false;
        int pressed = 0;
        modal::setResponder([&](const modal::Request& r) {
            if (r.text != "La liquidacion se grabo con exito!!!" || !hoja) return 0;
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                hoja->Button1->click();
                ++pressed;
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
            });
            loop.exec();
            wholeAfterItsMessage = !hoja.isNull();
            return 0;
        });
        modal::clearLog();
        QTest::mouseClick(hoja->Button2, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        QVERIFY(wholeAfterItsMessage);
        QTRY_VERIFY(hoja.isNull());  // gone once its handler returned
        QTRY_COMPARE(menu->mdiArea()->subWindowList().size(), 0);
        QCOMPARE(testdb::count(app->localDb(), "enviado", "\"periodo\" = '0326'"), 1);
        QCOMPARE(testdb::count(app->localDb(), "liquidacion", "\"periodo\" = '0326'"), 1);
    }

    // The same guard for any window freed on closing: closed inside a modal interaction, it
    // lives until the interaction has returned; closed outside one, it goes as before.
    void deletionWaitsForModalInteractions() {
        QPointer<QWidget> w = new QWidget;
        windows::liberarAlCerrar(w);
        w->show();
        bool aliveInside = false;
        modal::setResponder([&](const modal::Request&) {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            aliveInside = !w.isNull();
            return 0;
        });
        modal::message(nullptr, "pregunta");
        QVERIFY(aliveInside);
        QTRY_VERIFY(w.isNull());

        QPointer<QWidget> v = new QWidget;
        windows::liberarAlCerrar(v);
        v->show();
        v->close();
        QTRY_VERIFY(v.isNull());
    }
};

QTEST_MAIN(CierreVentanasTest)
#include "cierre_ventanas_test.moc"
