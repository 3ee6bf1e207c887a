/*
 * Qt Test cases for the concepts window, TFconceptos, which edits rows of the "conceptos" table by
 * code. Each test starts from a fresh TestApp and a responder that answers every modal box with 1.
 * Each test also sets concept 5916's "afiliados" column to 7, and cleanup deletes any window still
 * alive before the app goes. The tests either drive the window through real focus and keystrokes
 * (escribir, cargar) or call its handlers directly. They then check the screen, the texts of the
 * modal boxes, and the table as read back through SQL helpers.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "core/modulo_database.h"
#include "data/dberror.h"
#include "modal/modal.h"
#include "reference/conceptos.h"
#include "reference_support.h"
#include "support/caption.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "widgets/numberbox.h"

class ConceptosTest : public QObject {
    Q_OBJECT
private:
    // Rebuilt for each test in init and dropped in cleanup, after the window, so the window never
    // outlives its database.
    std::unique_ptr<TestApp> app;
    // A QPointer, so it becomes null when a window frees itself (as Salir does), and cleanup then
    // deletes nothing.
    QPointer<TFconceptos> w;

    // Reads one column of the concept with that code as text: the code is spliced in unquoted as a
    // number and the column in double quotes. For example, col("7001", "valor") runs select
    // "valor" from "conceptos" where "codigo" = 7001 and gives "3.1235".
    QString col(const char* codigo, const char* column) {
        return testdb::scalar(app->localDb(),
                              QString("select \"%1\" from \"conceptos\" where \"codigo\" = %2").arg(column, codigo));
    }
    // Focuses first and waits for the focus, so that exit rules tied to the previous field have
    // run. Clearing with select-all plus Delete and then typing goes through the widget's own key
    // handling, which is what lets importe refuse digits beyond its limit.
    void escribir(QLineEdit* e, const QString& text) {
        e->setFocus();
        QTRY_VERIFY(e->hasFocus());
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    // The Tab moves the focus off the code field, and leaving that field is what loads the
    // concept.
    void cargar(const QString& codigo) {
        escribir(w->codigo, codigo);
        QTest::keyClick(w->codigo, Qt::Key_Tab);
    }

private slots:
    // The Argentine Spanish locale makes the comma the decimal separator, which is why amounts are
    // typed and compared as "3,123456" and "2,00".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina)); }
    void init() {
        app = std::make_unique<TestApp>();
        modal::setResponder([](const modal::Request&) { return 1; });
        // A value other than 1 shows that the checkbox treats any non-zero value as checked, and
        // that saving writes 1 rather than keeping the 7.
        testdb::exec(app->localDb(), "update \"conceptos\" set \"afiliados\" = 7 where \"codigo\" = 5916");
    }
    void cleanup() {
        if (w) delete w.data();
        app.reset();
    }

    void leavingTheCodeLoadsTheConcept() {
        w = reftest::abrir<TFconceptos>();
        QCOMPARE(w->windowTitle(), QStringLiteral("Conceptos"));
        QVERIFY(w->codigo->hasFocus());
        QVERIFY(w->nuevo->isHidden());
        QVERIFY(w->Borrar->isHidden() && !w->Borrar->isEnabled());
        // Loading only happens through the code field, so no concept is shown until a code is
        // typed and left.
        cargar("5916");
        QCOMPARE(w->nombre->text(), QStringLiteral("CUOTA SINDICAL"));
        // The stored amount 2 is shown with the box's two decimals, "2,00".
        QCOMPARE(w->importe->value(), db::Decimal::fromInt(2));
        QCOMPARE(w->importe->text(), QStringLiteral("2,00"));
        QVERIFY(w->CheckBox1->isChecked());  // any value other than 0
        // A code without a concept keeps what the screen shows.
        cargar("1234");
        QCOMPARE(w->nombre->text(), QStringLiteral("CUOTA SINDICAL"));
        QVERIFY(w->CheckBox1->isChecked());
        cargar("5935");
        QCOMPARE(w->nombre->text(), QStringLiteral("CONTRIBUCION SOLIDARIA"));
        // After a loaded concept, a code that matches nothing left the old values on screen; this
        // one replaces them all, checkbox included.
        QCOMPARE(w->importe->value(), db::Decimal::parse("1.5"));
        QVERIFY(!w->CheckBox1->isChecked());
        // No transaction of the window stays open once a load has finished.
        QVERIFY(!w->Tconcepto.active());
    }

    void controlsLabelsAndTabOrder() {
        w = reftest::abrir<TFconceptos>();
        reftest::comprobarControles(w, {
                                           {w->codigo, "Codigo", 4, false, false},
                                           {w->nombre, "Nombre", 30, false, false},
                                           {w->importe, "Porcentaje", -1, false, false},
                                       });
        QCOMPARE(w->CheckBox1->text(), QStringLiteral("Para Afiliados?"));
        QStringList captions;
        int left = -1;
        // The buttons are listed left to right. Hidden ones (nuevo and Borrar) still give their
        // captions, but they are skipped for the order check, so the visible ones must have
        // strictly rising x.
        for (QToolButton* b : {w->nuevo, w->grabar, w->Borrar, w->SpeedButton3}) {
            captions << captionVisible(b);
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            if (b->isHidden()) continue;
            QVERIFY(b->x() > left);
            left = b->x();
        }
        QCOMPARE(captions, (QStringList{"Agregar", "Grabar", "Borrar", "Salir"}));
        QCOMPARE(captionVisible(w->buscar), QStringLiteral("Buscar"));
        QCOMPARE(w->buscar->focusPolicy(), Qt::NoFocus);
        // The flat buttons take no focus, so Tab only walks the four data fields.
        QCOMPARE(reftest::ordenTab(w->codigo), (QStringList{"codigo", "nombre", "importe", "CheckBox1"}));
    }

    void savingAddsAndReplacesByCode() {
        w = reftest::abrir<TFconceptos>();
        cargar("5916");
        cargar("7001");  // unknown: the previous concept stays on screen and is saved under the new code
        QTest::mouseClick(w->grabar, Qt::LeftButton);
        QCOMPARE(reftest::textos(), QStringList{"Datos guardados con exito."});
        QCOMPARE(col("7001", "nombre"), QStringLiteral("CUOTA SINDICAL"));
        // The seeded 7 comes back as 1: the checkbox only knows checked, and it saves that as 1.
        QCOMPARE(col("7001", "afiliados"), QStringLiteral("1"));
        escribir(w->nombre, "NUEVO NOMBRE");
        escribir(w->importe, "3,123456");
        QTest::mouseClick(w->CheckBox1, Qt::LeftButton);
        // The box rounds what is typed to two decimals, yet the column receives four, as the next
        // checks show.
        QCOMPARE(w->importe->text(), QStringLiteral("3,12"));
        QTest::mouseClick(w->grabar, Qt::LeftButton);
        // Two seeded concepts plus 7001: the second save replaced the row under that code instead
        // of adding one.
        QCOMPARE(testdb::count(app->localDb(), "conceptos"), 3);
        QCOMPARE(col("7001", "nombre"), QStringLiteral("NUEVO NOMBRE"));
        QCOMPARE(col("7001", "valor"), QStringLiteral("3.1235"));  // four decimals, rounded
        QCOMPARE(col("7001", "afiliados"), QStringLiteral("0"));
        QCOMPARE(w->nombre->text(), QStringLiteral("NUEVO NOMBRE"));  // not cleared
        QVERIFY(!w->Tconcepto.active());
    }

    void percentageHoldsOnlyWhatTheColumnCanStore() {
        w = reftest::abrir<TFconceptos>();
        escribir(w->codigo, "7002");
        escribir(w->importe, "12345678901234567890");  // whole digits beyond twelve beep
        QApplication::clipboard()->setText(QStringLiteral("1e300"));
        w->importe->paste();  // not a number the box takes: refused
        // The first twelve whole digits stay; the rest were refused while typing, and the paste
        // changed nothing.
        QCOMPARE(w->importe->text(), QStringLiteral("123456789012"));
        QTest::mouseClick(w->grabar, Qt::LeftButton);
        QCOMPARE(reftest::textos(), QStringList{"Datos guardados con exito."});
        // The twelve-digit value is stored as the whole number shown, with no decimals added.
        QCOMPARE(col("7002", "valor"), QStringLiteral("123456789012"));
    }

    void clickingSaveStraightFromTheCodeDoesNotLoadFirst() {
        w = reftest::abrir<TFconceptos>();
        escribir(w->nombre, "DEL USUARIO");
        escribir(w->codigo, "5935");
        QTest::mouseClick(w->grabar, Qt::LeftButton);  // flat button: the code field keeps the focus
        QVERIFY(w->codigo->hasFocus());
        QCOMPARE(w->nombre->text(), QStringLiteral("DEL USUARIO"));
        QCOMPARE(col("5935", "nombre"), QStringLiteral("DEL USUARIO"));
        // The typed code was never left, so 5935 was not loaded: its row is overwritten with the
        // screen as it stood, and the empty percentage stores as 0.
        QCOMPARE(col("5935", "valor"), QStringLiteral("0"));
    }

    void searchFillsTheFieldsWithoutLoading() {
        w = reftest::abrir<TFconceptos>();
        // The search user types "solid" and picks the matching row; the window's fields take that
        // row's values without the code being left.
        reftest::Buscador user{"solid", reftest::seleccionar};
        modal::setResponder(user.responder());
        QTest::mouseClick(w->buscar, Qt::LeftButton);
        QCOMPARE(user.captions, QStringList{"Busqueda de Conceptos"});
        QCOMPARE(w->codigo->text(), QStringLiteral("5935"));
        QCOMPARE(w->nombre->text(), QStringLiteral("CONTRIBUCION SOLIDARIA"));
        QCOMPARE(w->importe->value(), db::Decimal::parse("1.5"));
        QVERIFY(!w->CheckBox1->isChecked());
        // Leaving the search without picking changes nothing on screen.
        reftest::Buscador otro{"", reftest::salir};
        modal::setResponder(otro.responder());
        w->buscarClick();
        QCOMPARE(w->codigo->text(), QStringLiteral("5935"));
    }

    void hiddenDeleteAndNew() {
        w = reftest::abrir<TFconceptos>();
        QList<modal::Request> pedidos;
        int respuesta = 0;
        // Records every request and answers with whatever respuesta holds at that moment; it is
        // captured by reference, so the later changes to respuesta take effect.
        modal::setResponder([&](const modal::Request& r) {
            pedidos << r;
            return respuesta;
        });
        // With an empty code there is nothing to delete: only the notice is shown, and no question
        // is asked.
        w->BorrarClick();
        QCOMPARE(pedidos.size(), 1);
        QCOMPARE(pedidos[0].text, QStringLiteral("Tiene que haber un registro en pantalla."));
        w->codigo->setText("5935");
        // The answer 0 cancels the OkCancel question, so the count stays at 2.
        w->BorrarClick();  // Cancel
        QCOMPARE(pedidos.size(), 2);
        QCOMPARE(pedidos[1].kind, modal::Kind::OkCancel);
        QCOMPARE(pedidos[1].caption, QStringLiteral("Borrar conceptos"));
        QCOMPARE(pedidos[1].text, QStringLiteral("Borra el concepto?"));
        QCOMPARE(testdb::count(app->localDb(), "conceptos"), 2);
        // With 1 (OK) the delete goes ahead, and a success notice follows the question.
        respuesta = 1;
        w->BorrarClick();
        QCOMPARE(pedidos.last().text, QStringLiteral("Datos borrados con exito."));
        QCOMPARE(testdb::count(app->localDb(), "conceptos"), 1);
        QCOMPARE(w->codigo->text(), QStringLiteral("5935"));  // not cleared
        w->nuevoClick();
        QCOMPARE(w->codigo->text(), QString());
        QCOMPARE(w->nombre->text(), QString());
        QCOMPARE(w->importe->value(), db::Decimal());
        QVERIFY(!w->CheckBox1->isChecked());
        QTRY_VERIFY(w->codigo->hasFocus());
        QVERIFY(!w->Tconcepto.active());
    }

    void quotesInTheCodeNeverChangeTheStatement() {
        w = reftest::abrir<TFconceptos>();
        w->codigo->setText(QStringLiteral("1' or '1'='1"));
        // The quoted code stays one literal: no concept matches, none is deleted.
        bool rechazado = false;
        try {
            w->BorrarClick();
        } catch (const db::DbError&) {
            rechazado = true;  // not a whole number: the database refuses the literal
        }
        QCOMPARE(testdb::count(app->localDb(), "conceptos"), 2);
        try {
            w->codigoExit();
        } catch (const db::DbError&) {
            rechazado = true;
        }
        // At least one of the two calls was refused by the database, and neither of them changed
        // the table.
        QVERIFY(rechazado);
        QCOMPARE(testdb::count(app->localDb(), "conceptos"), 2);
        // The window still works afterwards.
        w->Tconcepto.setActive(false);
        w->codigo->setText("5916");
        w->codigoExit();
        QCOMPARE(w->nombre->text(), QStringLiteral("CUOTA SINDICAL"));
    }

    void salirClosesAndFrees() {
        w = reftest::abrir<TFconceptos>();
        QTest::mouseClick(w->SpeedButton3, Qt::LeftButton);
        // Freeing happens after the click has returned, so the check polls until the pointer
        // clears.
        QTRY_VERIFY(w.isNull());
    }
};

QTEST_MAIN(ConceptosTest)
#include "conceptos_test.moc"
