/*
 * GUI tests for the TFlocalidad reference window. Each test gets a fresh TestApp and a modal
 * responder that answers 1 to every prompt. It loads rows with SQL, opens the window through
 * reftest::abrir, and drives it with clicks and keystrokes. It then checks the edit fields, or
 * reads the table through testdb to see what was really stored. Cleanup deletes any window still
 * open before dropping the app.
 */
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "core/modulo_database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "reference/localidad.h"
#include "reference_support.h"
#include "support/testapp.h"
#include "support/testdb.h"

class LocalidadTest : public QObject {
    Q_OBJECT
private:
    // Built in init and reset in cleanup, so every test starts from its own TestApp and local
    // database.
    std::unique_ptr<TestApp> app;
    // A QPointer nulls itself when the window deletes itself after close().
    // QTRY_VERIFY(w.isNull()) waits on that, and cleanup relies on it to avoid deleting the window
    // twice.
    QPointer<TFlocalidad> w;

    // Clears the table and inserts three rows out of code order (MDP, AZU, CBA). The window then
    // shows AZU, CBA, MDP, which proves it browses by code and not by insertion order.
    void cargarPocas() {
        testdb::exec(app->localDb(),
                     "delete from \"localidad\";"
                     "insert into \"localidad\" values ('MDP','MAR DEL PLATA','B7600','BUENOS AIRES');"
                     "insert into \"localidad\" values ('AZU','AZUL','B7300','BUENOS AIRES');"
                     "insert into \"localidad\" values ('CBA','CORDOBA','X5000','CORDOBA');");
    }
    // Reads the stored name through testdb rather than through the window, so it reports what
    // reached the table. The code is pasted into the SQL text unquoted.
    QString nombreEnBase(const char* codigo) {
        return testdb::scalar(app->localDb(),
                              QString("select \"nombre\" from \"localidad\" where \"codigo\" = '%1'").arg(codigo));
    }
    void click(QToolButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        // Every modal request is answered with 1 without showing anything, so no prompt can block
        // a test.
        modal::setResponder([](const modal::Request&) { return 1; });
    }
    void cleanup() {
        // The window goes first, before the app it was opened in; a window that already closed
        // itself leaves w null and is skipped.
        if (w) delete w.data();
        app.reset();
    }

    void browsesInCodeOrder() {
        cargarPocas();
        w = reftest::abrir<TFlocalidad>();
        QCOMPARE(w->windowTitle(), QStringLiteral("Localidades"));
        // Each hint, then the keys of its button.
        QCOMPARE(w->nbFirst->toolTip(), QStringLiteral("Primer Registro (Alt+P)"));
        QCOMPARE(w->nbPrior->toolTip(), QStringLiteral("Registro Anterior (Alt+A)"));
        QCOMPARE(w->nbNext->toolTip(), QStringLiteral("Proximo Registro (Alt+O)"));
        QCOMPARE(w->nbLast->toolTip(), QStringLiteral("Ultimo Registro (Alt+U)"));
        // AZU was inserted second but is shown first, the lowest code.
        QCOMPARE(w->DBEdit1->text(), QStringLiteral("AZU"));
        QCOMPARE(w->DBEdit2->text(), QStringLiteral("AZUL"));
        QCOMPARE(w->DBEdit3->text(), QStringLiteral("B7300"));
        QCOMPARE(w->DBEdit4->text(), QStringLiteral("BUENOS AIRES"));
        click(w->nbNext);
        QCOMPARE(w->DBEdit1->text(), QStringLiteral("CBA"));
        click(w->nbLast);
        QCOMPARE(w->DBEdit1->text(), QStringLiteral("MDP"));
        // MDP is the last of three rows by code.
        click(w->nbNext);  // past the end stays on the last row
        QCOMPARE(w->DBEdit1->text(), QStringLiteral("MDP"));
        click(w->nbPrior);
        QCOMPARE(w->DBEdit1->text(), QStringLiteral("CBA"));
        click(w->nbFirst);
        QCOMPARE(w->DBEdit1->text(), QStringLiteral("AZU"));
        // The same edge at the start: before the first row, the window stays on AZU.
        click(w->nbPrior);
        QCOMPARE(w->DBEdit1->text(), QStringLiteral("AZU"));
    }

    void controlsLabelsAndTabOrder() {
        cargarPocas();
        w = reftest::abrir<TFlocalidad>();
        reftest::comprobarControles(w, {
                                           {w->DBEdit1, "Codigo", 3, false, false},
                                           {w->DBEdit2, "Nombre", 40, false, false},
                                           {w->DBEdit3, "Cod.Postal", 10, false, false},
                                           {w->DBEdit4, "Provincia", 30, false, false},
                                       });
        // Tab from the code edit must visit the four edits in screen order.
        QCOMPARE(reftest::ordenTab(w->DBEdit1), (QStringList{"DBEdit1", "DBEdit2", "DBEdit3", "DBEdit4"}));
    }

    void editsAreSeenWhileOpenAndNeverKept() {
        cargarPocas();
        w = reftest::abrir<TFlocalidad>();
        w->DBEdit2->setFocus();
        QTRY_VERIFY(w->DBEdit2->hasFocus());
        w->DBEdit2->selectAll();
        QTest::keyClicks(w->DBEdit2, "AZUL NUEVA");
        // Typing alone puts the window into editing, before any move.
        QVERIFY(w->editando());
        // Leaving the row posts it; coming back shows the posted name, not the old one.
        click(w->nbNext);  // posts the edited row
        click(w->nbPrior);
        QCOMPARE(w->DBEdit2->text(), QStringLiteral("AZUL NUEVA"));
        QVERIFY(w->Tlocalidad.active());
        {
            // The post went to the table inside the window's own transaction.
            db::Statement st(DataModule1->ibd1, w->Tlocalidad);
            st.setSql("select \"nombre\" from \"localidad\" where \"codigo\" = 'AZU'");
            st.execute();
            QCOMPARE(st.field("nombre").asString(), QStringLiteral("AZUL NUEVA"));
            st.close();
        }
        // Meanwhile another window commits its own work on the same connection.
        {
            // A second transaction on the same connection commits a change elsewhere. Its commit
            // must not carry the window's pending edit along with it.
            db::Transaction otra(DataModule1->ibd1);
            db::Statement st(DataModule1->ibd1, otra);
            st.setSql("update \"conceptos\" set \"nombre\" = 'OTRO' where \"codigo\" = 5916");
            st.execute();
            otra.commit();
        }
        QCOMPARE(nombreEnBase("AZU"), QStringLiteral("AZUL"));  // others never see the edit
        w->close();
        QTRY_VERIFY(w.isNull());
        // Closing the window dropped the post, so the delivered name is unchanged.
        QCOMPARE(nombreEnBase("AZU"), QStringLiteral("AZUL"));
        // The other transaction's own change did reach the table.
        QCOMPARE(testdb::scalar(app->localDb(), "select \"nombre\" from \"conceptos\" where \"codigo\" = 5916"),
                 QStringLiteral("OTRO"));
        // Reopened, the window shows the delivered name again.
        w = reftest::abrir<TFlocalidad>();
        QCOMPARE(w->DBEdit2->text(), QStringLiteral("AZUL"));
    }

    void anEditInProgressIsDroppedOnClose() {
        cargarPocas();
        w = reftest::abrir<TFlocalidad>();
        w->DBEdit4->setFocus();
        QTRY_VERIFY(w->DBEdit4->hasFocus());
        // No selectAll here, so "X" is added to the province text and never posted before the
        // close.
        QTest::keyClicks(w->DBEdit4, "X");
        w->close();
        QTRY_VERIFY(w.isNull());
        QCOMPARE(testdb::scalar(app->localDb(), "select \"provincia\" from \"localidad\" where \"codigo\" = 'AZU'"),
                 QStringLiteral("BUENOS AIRES"));
    }

    void emptyTableOpensWithEmptyFields() {
        testdb::exec(app->localDb(), "delete from \"localidad\"");
        w = reftest::abrir<TFlocalidad>();
        for (QLineEdit* e : {w->DBEdit1, w->DBEdit2, w->DBEdit3, w->DBEdit4}) QVERIFY(e->text().isEmpty());
        // With no rows, recNo() is -1 and stays -1 after Next and Last. reftest::textos() stays
        // empty.
        QCOMPARE(w->recNo(), -1);
        click(w->nbNext);
        click(w->nbLast);
        QCOMPARE(w->recNo(), -1);
        QVERIFY(reftest::textos().isEmpty());
    }

    void codeTypedInUpperCaseAndNeverChangedInTheTable() {
        cargarPocas();
        w = reftest::abrir<TFlocalidad>();
        w->DBEdit1->setFocus();
        QTRY_VERIFY(w->DBEdit1->hasFocus());
        w->DBEdit1->selectAll();
        // Lower-case keys come out upper case in the code edit.
        QTest::keyClicks(w->DBEdit1, "xy");
        QCOMPARE(w->DBEdit1->text(), QStringLiteral("XY"));
        click(w->nbNext);
        click(w->nbPrior);
        QCOMPARE(w->DBEdit1->text(), QStringLiteral("XY"));
        // After posting and coming back the edit still shows XY, yet exactly one AZU row remains,
        // so the code change never reached the table.
        QCOMPARE(testdb::count(app->localDb(), "localidad", "\"codigo\" = 'AZU'"), 1);
    }
};

// QTEST_MAIN supplies main() with the application object. The moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(LocalidadTest)
#include "localidad_test.moc"
