// The main window: its menu, the open-or-bring-forward rule, the start checks and help.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include "app/menu.h"
#include "core/modulo_database.h"
#include "core/modulo_norvalia.h"
#include "data/dberror.h"
#include "app/startup_checks.h"
#include "help/help.h"
#include "modal/modal.h"
#include "support/testapp.h"
#include "support/testdb.h"

namespace {
// Collects the text of every logged modal request in order, so tests can compare dialog texts
// without any dialog being shown.
QStringList messages() {
    QStringList out;
    for (const modal::Request& r : modal::log()) out << r.text;
    return out;
}
// Expected when the empresa table has no row. Tests that must not see it insert a company row
// first.
const QString kReminder =
    "Recuerde ingresar los datos generales de la cooperativa.\nPuede hacerlo desde el menu general - datos cooperativa";
}  // namespace

class MenuTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // Built after the test application and destroyed before it, in reverse order of creation.
    std::unique_ptr<TFmenu> menu;

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        menu = std::make_unique<TFmenu>();
        // Gives the MDI area enough room for the centring and column-width checks.
        menu->resize(1200, 900);
    }
    void cleanup() {
        menu.reset();
        app.reset();
    }

    void menuMatchesTheTable() {
        QCOMPARE(menu->windowTitle(), QString("Menu General  - Retenciones NORVALIA Cooperativas / Empresas"));
        QCOMPARE(menu->findChild<QLabel*>("Label1")->text(), QString("Aplicativo Version  6"));
        QStringList tops;
        // iconText is used because text carries the mnemonic ampersands, which Qt drops from
        // iconText.
        for (QAction* a : menu->menuBar()->actions()) tops << a->iconText();  // the text shown
        QCOMPARE(tops, (QStringList{"General", "Afiliados", "Liquidacion", "Mantenimiento", "Ayuda", "Salir"}));
        auto item = [&](const char* name) { return menu->findChild<QAction*>(name); };
        QCOMPARE(item("Datos1")->iconText(), QString("Datos Cooperativa / Empresa"));
        // Conceptos1 is disabled and ImprimirBoletadeposito1 is hidden, while the PDF item stays
        // usable.
        QVERIFY(!item("Conceptos1")->isEnabled());
        QVERIFY(!item("ImprimirBoletadeposito1")->isVisible());
        QVERIFY(item("EnviarboletadepositoenPDF1")->isEnabled());
        QStringList liq;
        // ImportarDatos1 is the submenu holding the liquidation items, listed here in their shown
        // order.
        for (QAction* a : menu->findChild<QMenu*>("ImportarDatos1")->actions()) liq << a->iconText();
        QCOMPARE(liq, (QStringList{"Liquidar Conceptos", "Enviar Informacion a NORVALIA", "Imprimir Boleta deposito",
                                   "Ver Liquidaciones enviadas", "Enviar boleta deposito en PDF", "Resumen de aportes",
                                   "Vencimientos", "Constancia de aportes"}));
        item("EnviarboletadepositoenPDF1")->trigger();  // opens its window, asks nothing
        QVERIFY(modal::log().empty());
        QVERIFY(menu->findChildWindow("Fenvboleta"));
    }

    void abrirFormOpensOneWindowOfEachKind() {
        int created = 0;
        auto factory = [&] {
            ++created;
            return new QWidget;
        };
        // The window's object name is the class name without its leading T: "TFprueba" becomes
        // "Fprueba".
        QWidget* first = menu->AbrirForm("TFprueba", factory);
        QCOMPARE(first->objectName(), QString("Fprueba"));
        // A second request for the same class returns the open widget without calling the factory.
        QWidget* again = menu->AbrirForm("TFprueba", factory);
        QCOMPARE(again, first);
        QCOMPARE(created, 1);
        QCOMPARE(menu->mdiArea()->subWindowList().size(), 1);

        QPointer<QWidget> closed = first;
        first->close();
        // Deleting the window and removing its subwindow are polled with QTRY, since the test does
        // not assume they finish inside close().
        QTRY_VERIFY(closed.isNull());
        QTRY_COMPARE(menu->mdiArea()->subWindowList().size(), 0);
        // Once the window is gone, the same class is built again, so the factory count reaches 2.
        menu->AbrirForm("TFprueba", factory);
        QCOMPARE(created, 2);
    }

    void menuItemsOpenTheirWindows_data() {
        // Each row pairs a menu action's object name with the object name of the window it must
        // open.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("empresa") << "Datos1"
                                 << "Fempresas";
        QTest::newRow("localidades") << "Localidades1"
                                     << "Flocalidad";
        QTest::newRow("legajos") << "Afiliados2"
                                 << "Flegajos";
        QTest::newRow("boleta") << "ImprimirBoletadeposito1"
                                << "Fimpboleta";
        QTest::newRow("liquidacion") << "LiquidarConceptos1"
                                     << "Fliquidacion";
        QTest::newRow("enviadas") << "VerLiquidacionesenviadas1"
                                  << "Fvcheque";
        QTest::newRow("enviar") << "EnviarInformacion1"
                                << "Fexporta";
        QTest::newRow("boleta en PDF") << "EnviarboletadepositoenPDF1"
                                       << "Fenvboleta";
        QTest::newRow("resumen") << "ResumendeAportes1"
                                 << "Fresumen";
        QTest::newRow("vencimientos") << "Vencimientos1"
                                      << "Fvencimientos";
        QTest::newRow("tasas") << "TasasdeInteres1"
                               << "Ftasas";
    }
    void menuItemsOpenTheirWindows() {
        QFETCH(QString, item);
        QFETCH(QString, window);
        // The frame is shown and exposed so that the MDI viewport and subwindow geometries are
        // real.
        menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        menu->findChild<QAction*>(item)->trigger();
        QWidget* w = menu->findChildWindow(window);
        QVERIFY2(w, qPrintable(item));
        // Triggering the item again must bring the same window forward, not open a second one.
        menu->findChild<QAction*>(item)->trigger();
        QCOMPARE(menu->findChildWindow(window), w);
        QCOMPARE(menu->mdiArea()->subWindowList().size(), 1);
        // opened centred in the frame (when it fits)
        const QRect area = menu->mdiArea()->viewport()->rect();
        const QRect sub = menu->mdiArea()->subWindowList().first()->geometry();
        // Centring is checked only when the subwindow is smaller than the viewport both ways. A
        // one-pixel tolerance allows for integer rounding of the centres.
        if (sub.width() < area.width() && sub.height() < area.height())
            QVERIFY(qAbs(sub.center().x() - area.center().x()) <= 1 && qAbs(sub.center().y() - area.center().y()) <= 1);
        // and big enough that no table hides a column behind a scroll bar
        QApplication::processEvents();
        for (QTableView* t : w->findChildren<QTableView*>())
            QVERIFY2(t->horizontalScrollBar()->maximum() == 0,
                     qPrintable(t->objectName() + " se abre con columnas ocultas"));
    }

    void conceptsOpenThroughAbrirFormThoughTheItemIsDisabled() {
        // Calls the slot directly, showing that the window opens even though its menu action is
        // disabled.
        menu->Conceptos1Click();
        QVERIFY(menu->findChildWindow("Fconceptos"));
    }

    void startChecksRemindAndPassTheVersion() {
        // With no company row, the start checks show only the reminder, keep the program running
        // and leave the version-check connection closed.
        menu->FormShow();
        QCOMPARE(messages(), QStringList{kReminder});
        QVERIFY(!menu->closing());
        QVERIFY(!DataModule2->base_norvalia.isOpen());

        modal::clearLog();
        // Once a company row exists, a second run of the start checks shows nothing.
        testdb::exec(app->localDb(), "insert into \"empresa\" values('30712345678','COOP','CALLE 1','LPL','','')");
        menu->FormShow();
        QVERIFY(modal::log().empty());
    }

    void reminderComesBeforeTheVersionMessage() {
        // A value of 7 differs from the version shown in the frame's label, so the version message
        // follows the reminder and the program starts closing.
        testdb::exec(app->unionDb(), "update \"kernel\" set \"valor\" = 7");
        menu->FormShow();
        QCOMPARE(messages().size(), 2);
        QCOMPARE(messages().at(0), kReminder);
        QVERIFY(messages().at(1).startsWith("Hay una nueva Version del Aplicativo."));
        QVERIFY(menu->closing());
    }

    void versionCheckCases_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("ends");
        // Only a matching value or an absent version row keeps the program open. Any other value,
        // including null read as 0, ends it.
        QTest::newRow("same version") << "update \"kernel\" set \"valor\" = 6" << false;
        QTest::newRow("newer") << "update \"kernel\" set \"valor\" = 7" << true;
        QTest::newRow("older") << "update \"kernel\" set \"valor\" = 5" << true;
        QTest::newRow("null reads as 0") << "update \"kernel\" set \"valor\" = null" << true;
        QTest::newRow("no VER row") << "delete from \"kernel\"" << false;
    }
    void versionCheckCases() {
        QFETCH(QString, sql);
        QFETCH(bool, ends);
        // A company row suppresses the reminder, so only the version message can appear.
        testdb::exec(app->localDb(), "insert into \"empresa\" values('30712345678','COOP','','','','')");
        testdb::exec(app->unionDb(), sql);
        menu->FormShow();
        QCOMPARE(menu->closing(), ends);
        if (ends) {
            QCOMPARE(modal::log().size(), size_t(1));
            const QString text = modal::log().back().text;
            QVERIFY(
                text.startsWith("Hay una nueva Version del Aplicativo.\nDescarguela e instale la nueva version.\n"
                                "Ante cualquier inconveniente comunicarse al telefono "));
            QVERIFY(text.contains("\no al siguiente mail: "));
        } else {
            QVERIFY(modal::log().empty());
        }
        // The version-check connection is closed afterwards, and no other transaction stays open
        // on the union's server.
        QVERIFY(!DataModule2->base_norvalia.isOpen());
        // Nothing of the version check stays open on the union's server.
        QCOMPARE(testdb::scalar(app->unionDb(),
                                "select count(*) from mon$transactions where mon$attachment_id <> current_connection"),
                 QString("0"));
    }

    void unreachableServerLetsTheOfficeWork() {
        testdb::exec(app->localDb(), "insert into \"empresa\" values('30712345678','COOP','','','','')");
        // Points the connection at an address where the existing comment says nothing listens, so
        // the check cannot connect.
        DataModule2->base_norvalia.setDatabaseName("127.0.0.1/1:/no/existe.fdb");  // nothing listens on port 1
        menu->FormShow();
        // A failed connection neither closes the program nor asks anything. It only fills the
        // NotaConexion label, while the local database stays open.
        QVERIFY(!menu->closing());
        QVERIFY(modal::log().empty());
        const QLabel* nota = menu->findChild<QLabel*>("NotaConexion");
        QVERIFY(nota->text().contains("Sin conexion con NORVALIA"));
        // The start check names the cause as the send window does, the engine's text a hover away.
        QVERIFY(nota->text().contains(db::fraseDeCausa(db::CausaError::ServidorInaccesible)));
        QVERIFY(nota->toolTip().startsWith("No hay conexion con la base de Norvalia.\n"));
        QVERIFY(nota->toolTip().contains("\n\nDetalle:\nUnable to complete network request"));
        QVERIFY(DataModule1->ibd1.isOpen());
    }

    void salirRollsBackAndCloses() {
        DataModule1->sqldm.setSql("select * from \"empresa\"");
        // Running a query starts the local transaction that Salir must end.
        DataModule1->sqldm.execute();
        QVERIFY(DataModule1->ibt1.active());
        menu->Salir1Click();
        // Salir ends that transaction and closes the local database.
        QVERIFY(!DataModule1->ibt1.active());
        QVERIFY(!DataModule1->ibd1.isOpen());
    }

    // As in the program: the frame frees itself when closed, with its children still open.
    void salirWithOpenWindowsEndsCleanly() {
        menu->Localidades1Click();
        menu->Afiliados2Click();
        menu->LiquidarConceptos1Click();
        QCOMPARE(menu->mdiArea()->subWindowList().size(), 3);
        // release leaves menu null, so cleanup does not delete a frame that deletes itself on
        // close. The QPointer tells when that deletion has happened.
        QPointer<TFmenu> frame = menu.release();
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        // Polled because the start checks run when the frame is shown. The reminder appears since
        // no company row exists.
        QTRY_COMPARE(messages(), QStringList{kReminder});  // the start checks ran on showing
        modal::clearLog();
        frame->Salir1Click();
        QTRY_VERIFY(frame.isNull());
        QVERIFY(!DataModule1->ibd1.isOpen());
        // Exiting with three windows open asks nothing and closes the local database.
        QCOMPARE(messages(), QStringList());
    }

    // "Salir" closes every window first: one with unsaved edits asks, and "No" keeps it and
    // the program open. A signal's exit asks nothing (nobody may be there to answer).
    void salirAsksForUnsavedEditsButASignalDoesNot() {
        menu->Datos1Click();
        auto* empresa = qobject_cast<QWidget*>(menu->findChildWindow("Fempresas"));
        QVERIFY(empresa);
        QLineEdit* nombre = empresa->findChild<QLineEdit*>("DBEdit2");
        nombre->setText("COOP NUEVA");
        QPointer<TFmenu> frame = menu.release();
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        QTRY_COMPARE(messages(), QStringList{kReminder});
        // Answers every choice with 1 and everything else with 0. The checks below show that this
        // answer keeps the empresa window and the program open.
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 1 : 0; });
        modal::clearLog();
        frame->Salir1Click();
        QCOMPARE(
            messages(),
            QStringList{QString::fromUtf8("Los datos de la empresa tienen cambios sin grabar. ¿Salir sin grabar?")});
        QVERIFY(DataModule1->ibd1.isOpen());
        QVERIFY(frame->isVisible());
        // Refusing to leave keeps the unsaved text in the field.
        QCOMPARE(nombre->text(), QString("COOP NUEVA"));
        frame->close();  // the frame's own close button asks the same
        // Closing the frame again asks the same question a second time and still stays open.
        QCOMPARE(messages().size(), 2);
        QVERIFY(frame->isVisible());

        modal::clearLog();
        // The signal path closes everything without asking, deletes the frame and closes the
        // database.
        frame->salirPorSenal();
        QTRY_VERIFY(frame.isNull());
        QVERIFY(!DataModule1->ibd1.isOpen());
        QCOMPARE(messages(), QStringList());
    }

    void helpIsInertWithoutItsFile() {
        // With no help file in the application folder, the help item opens no viewer and HtmlHelp
        // returns 0.
        help::setApplicationHelpFile(app->dir() + "/ayuda.html");
        menu->Ayuda2Click();
        QVERIFY(help::currentViewer() == nullptr);
        QCOMPARE(help::HtmlHelp(nullptr, QString(), help::HH_DISPLAY_TOC, 0), 0);

        // With the help file from the source tree, a visible viewer opens. The test deletes it
        // itself.
        help::setApplicationHelpFile(testdb::sourceDir() + "/help/ayuda.html");
        menu->Ayuda2Click();
        QVERIFY(help::currentViewer() != nullptr);
        QVERIFY(help::currentViewer()->isVisible());
        delete help::currentViewer();
    }

    // The help opens centred over the program, not on its menu bar in the top-left corner.
    void helpOpensCentredOverTheProgram() {
        help::setApplicationHelpFile(testdb::sourceDir() + "/help/ayuda.html");
        menu->setGeometry(0, 0, 1280, 800);
        menu->show();
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        menu->Ayuda2Click();
        QPointer<QWidget> v = help::currentViewer();
        QVERIFY(v && v->isVisible());
        // The viewer's frame centre must be within four pixels of the program's, measured as the
        // Manhattan distance.
        const QPoint centro = v->frameGeometry().center() - menu->frameGeometry().center();
        QVERIFY2(centro.manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(centro.x()).arg(centro.y())));
        // The menu bar's rectangle is moved by the frame's position so both rectangles are
        // compared in screen coordinates.
        QVERIFY(!v->geometry().intersects(menu->menuBar()->geometry().translated(menu->geometry().topLeft())));
        delete v.data();
    }

    // The menus have their underlined letters (the texts read stay the same), F10 opens the
    // first one, and Alt pressed alone puts the menu bar under the keyboard, where a letter
    // opens its menu.
    void menuBarFromTheKeyboard() {
        QStringList tops;
        // text keeps the ampersands, so this checks each top menu's mnemonic letter. "A&yuda"
        // takes y because A is already used by Afiliados.
        for (QAction* a : menu->menuBar()->actions()) tops << a->text();
        QCOMPARE(tops, (QStringList{"&General", "&Afiliados", "&Liquidacion", "&Mantenimiento", "A&yuda", "&Salir"}));
        // Every item in every submenu must have a mnemonic too.
        for (QMenu* m : menu->menuBar()->findChildren<QMenu*>())
            for (QAction* a : m->actions()) QVERIFY2(a->text().contains('&'), qPrintable(a->text()));
        menu->show();
        QApplication::setActiveWindow(menu.get());
        QVERIFY(QTest::qWaitForWindowActive(menu.get()));
        QMenuBar* barra = menu->menuBar();

        // F10 opens the first menu. It is closed again and the test waits until no popup remains,
        // so the Alt test starts from a quiet menu bar.
        QTest::keyClick(menu.get(), Qt::Key_F10);
        QTRY_VERIFY(menu->findChild<QMenu*>("General1")->isVisible());
        menu->findChild<QMenu*>("General1")->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());

        // The Alt press and release go to the focus widget, or to the frame if nothing has focus.
        QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : menu.get();
        QTest::keyPress(foco, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(foco, Qt::Key_Alt, Qt::NoModifier);
        QTRY_VERIFY(barra->activeAction() != nullptr);
        // With the bar under the keyboard, M opens Mantenimiento1 through its "&Mantenimiento"
        // mnemonic. Escape closes it.
        QTest::keyClick(barra, Qt::Key_M);
        QTRY_VERIFY(menu->findChild<QMenu*>("Mantenimiento1")->isVisible());
        QTest::keyClick(menu->findChild<QMenu*>("Mantenimiento1"), Qt::Key_Escape);
    }

    void localDatabaseThatCannotOpenSaysWhichAndWhy() {
        // abrirBaseLocal returns an empty string on success, and otherwise a message that names
        // the file and the reason.
        TDataModule1 dm;
        const QString missing = app->dir() + "/no_esta.fdb";
        QString text = abrirBaseLocal(dm, missing);
        QVERIFY(text.contains(missing));
        QVERIFY(text.contains("No se encontro la base de datos local"));
        // A missing file gets a not-found message and is not created by the attempt.
        QVERIFY(!QFile::exists(missing));

        const QString broken = app->dir() + "/roto.fdb";
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' make a file that exists but cannot be opened as a database, so the
        // message carries a "Motivo: " reason and the connection stays closed.
        f.write(QByteArray(4096, 'x'));
        f.close();
        text = abrirBaseLocal(dm, broken);
        QVERIFY(text.contains(broken));
        QVERIFY(text.contains("Motivo: "));
        QVERIFY(!dm.ibd1.isOpen());

        // The real local database opens and returns an empty message.
        QCOMPARE(abrirBaseLocal(dm, app->localDb()), QString());
        QVERIFY(dm.ibd1.isOpen());
    }
};

// QTEST_MAIN supplies main. The moc include is needed because a Q_OBJECT class is declared in this
// source file.
QTEST_MAIN(MenuTest)
#include "menu_test.moc"
