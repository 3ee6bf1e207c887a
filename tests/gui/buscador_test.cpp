/*
 * Tests the search dialog `TFbuscador` in its four modes: concepto, localidad, afiliado and
 * periodo. `init` seeds three employee records whose names differ in case, and three periods, of
 * which two are unsent. Some tests drive a dialog directly, calling `PrepararBusqueda` and then
 * typing into `Edit1`. Others go through `buscar`, where `modal::setResponder` hands the modal
 * dialog to a `reftest::Buscador` script that types a text and then runs an action. The callback
 * passed to `buscar` reads fields of the chosen row through `campo`. Together they cover captions,
 * column sizing, focus order, accessibility names, and how search and selection interact.
 */
#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

#include "modal/modal.h"
#include "reference/buscador.h"
#include "reference_support.h"
#include "support/caption.h"
#include "support/testapp.h"
#include "support/testdb.h"

class BuscadorTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestApp> app;

    // Collects one field of every row in the result model, in display order, so tests can compare
    // the list as a whole.
    QStringList columna(TFbuscador& b, const QString& name) {
        QStringList out;
        for (int r = 0; r < b.cbusq->rowCount(); ++r) out << b.cbusq->field(r, name).asString();
        return out;
    }
    // Reads the display text of each horizontal header section of the result model.
    QStringList titulos(TFbuscador& b) {
        QStringList out;
        for (int c = 0; c < b.cbusq->columnCount(); ++c)
            out << b.cbusq->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        testdb::exec(
            app->localDb(),
            "insert into \"legajos\" (\"cuil\",\"nombre\",\"nro_afiliado\") values ('20111111112','Perez Juan',1);"
            "insert into \"legajos\" (\"cuil\",\"nombre\",\"nro_afiliado\") values ('20222222223','GOMEZ ANA',1);"
            "insert into \"legajos\" (\"cuil\",\"nombre\",\"nro_afiliado\") values ('20333333334','lopez pedro',1);"
            "insert into \"enviado\" values ('0224','2024-03-05',100,0,null,0,0);"
            "insert into \"enviado\" values ('0124','2024-02-05',90,0,null,0,0);"
            "insert into \"enviado\" values ('1223','2024-01-05',80,1,'2024-01-10',0,0);");
    }
    void cleanup() { app.reset(); }

    // A screen reader names every control the focus can reach, the list of rows included.
    void everyFocusableControlHasAName() {
        TFbuscador b;
        b.PrepararBusqueda(QStringLiteral("localidad"));
        QStringList sinNombre;
        int vistos = 0;
        for (QWidget* c : b.findChildren<QWidget*>()) {
            // Widgets that cannot take focus, or that forward it to a proxy, are skipped; the
            // proxy is checked on its own.
            if (c->focusPolicy() == Qt::NoFocus || c->focusProxy()) continue;
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(c);
            QVERIFY(i);
            ++vistos;
            if (i->text(QAccessible::Name).trimmed().isEmpty()) sinNombre << c->objectName();
        }
        QVERIFY(vistos >= 4);  // the search box, the grid and the two buttons
        QCOMPARE(sinNombre, QStringList());
    }

    void modesCaptionsAndColumns() {
        // Expected caption, headers and row count per mode; the localidad count is read from the
        // database, so it holds whatever rows that table has.
        const struct {
            const char* tipo;
            const char* caption;
            QStringList columns;
            int rows;
        } cases[] = {
            {"concepto", "Busqueda de Conceptos", {"codigo", "nombre", "valor", "afiliados"}, 2},
            {"localidad",
             "Busqueda en localidades",
             {"codigo", "nombre", "codpostal", "provincia"},
             testdb::count(app->localDb(), "localidad")},
            {"afiliado", "Buscando Legajos", {"cuil", "nombre", "nro_afiliado"}, 3},
            {"periodo", "Buscando Periodos no enviados", {"periodo", "fecha_liq", "importe"}, 2},
        };
        for (const auto& c : cases) {
            TFbuscador b;
            QCOMPARE(b.seleccion, 0);
            b.PrepararBusqueda(c.tipo);
            QCOMPARE(b.tipo, QString(c.tipo));
            QCOMPARE(b.windowTitle(), QString(c.caption));
            QCOMPARE(titulos(b), c.columns);
            QCOMPARE(b.cbusq->rowCount(), c.rows);
            // `PrepararBusqueda` leaves the dialog's transaction open.
            QVERIFY(b.IBTransaction1.active());
        }
    }

    // Long names ("COMODORO RIVADAVIA") show whole, not cut to "COMODORO ...", in every mode
    // and again after a search: the clerk tells rows apart by them.
    void valuesAndTitlesShowWhole() {
        for (const char* tipo : {"concepto", "localidad", "afiliado", "periodo"}) {
            TFbuscador b;
            b.PrepararBusqueda(tipo);
            b.show();
            QVERIFY(QTest::qWaitForWindowExposed(&b));
            // Each mode is checked with an empty search and with "o", so column widths must also
            // be recomputed after a search refills the list.
            for (const QString& buscado : {QString(), QStringLiteral("o")}) {
                b.Edit1->setText(buscado);
                b.Edit1Exit();
                QVERIFY(b.cbusq->rowCount() > 0);
                for (int c = 0; c < b.cbusq->columnCount(); ++c) {
                    const QString t = QStringLiteral("%1/%2").arg(tipo).arg(c);
                    const QAbstractItemView* grid = b.DBGrid1;
                    // A column narrower than its widest cell's size hint would elide that cell's
                    // text.
                    QVERIFY2(b.DBGrid1->columnWidth(c) >= grid->sizeHintForColumn(c), qPrintable(t));
                    QVERIFY2(b.DBGrid1->columnWidth(c) >= b.DBGrid1->horizontalHeader()->sectionSizeHint(c),
                             qPrintable(t));
                }
            }
        }
    }

    void windowButtonsAndTabOrder() {
        TFbuscador b;
        b.PrepararBusqueda("localidad");
        QCOMPARE(b.Label1->text(), QStringLiteral("Buscar"));
        QCOMPARE(b.Label1->buddy(), static_cast<QWidget*>(b.Edit1));
        QCOMPARE(captionVisible(b.Button1), QStringLiteral("Seleccionar"));
        QCOMPARE(captionVisible(b.Button2), QStringLiteral("Salir"));
        // Client area 392 by 420, held within what a 400-408 by 447-459 frame leaves.
        QCOMPARE(b.size(), QSize(392, 420));
        QCOMPARE(b.minimumSize(), QSize(392, 420));
        // The maximum differs from the minimum, so the dialog can grow by at most 8 by 12 pixels.
        QCOMPARE(b.maximumSize(), QSize(400, 432));
        QVERIFY(b.DBGrid1->editTriggers() == QAbstractItemView::NoEditTriggers);
        reftest::activar(&b);
        // Tab from the search box reaches the grid next, before the buttons.
        QCOMPARE(reftest::ordenTab(b.Edit1, 2), (QStringList{"Edit1", "DBGrid1"}));
    }

    void afiliadoSearchIsCaseInsensitiveInNameOrder() {
        TFbuscador b;
        b.PrepararBusqueda("afiliado");
        // Full list before any search: all three records, uppercase initials before the lowercase
        // one.
        QCOMPARE(columna(b, "nombre"), (QStringList{"GOMEZ ANA", "Perez Juan", "lopez pedro"}));
        reftest::activar(&b);
        b.Edit1->setFocus();
        QTest::keyClicks(b.Edit1, "pe");
        QCOMPARE(b.Edit1->text(), QStringLiteral("PE"));  // upper case as typed
        QTest::keyClick(b.Edit1, Qt::Key_Tab);            // leaving the field searches
        // "PE" matches anywhere in the name and ignores case: "Perez Juan" and the "pe" in "lopez
        // pedro" both match, while "GOMEZ ANA" does not.
        QCOMPARE(columna(b, "nombre"), (QStringList{"Perez Juan", "lopez pedro"}));
        // An empty text lists everything again.
        b.Edit1->setFocus();
        QTRY_VERIFY(b.Edit1->hasFocus());
        b.Edit1->clear();
        QTest::keyClick(b.Edit1, Qt::Key_Tab);
        QCOMPARE(b.cbusq->rowCount(), 3);
    }

    void periodoListsUnsentOldestFirstWhateverIsTyped() {
        TFbuscador b;
        b.PrepararBusqueda("periodo");
        // Only unsent periods, oldest first; the sent 1223 is missing.
        QCOMPARE(columna(b, "periodo"), (QStringList{"0124", "0224"}));
        reftest::activar(&b);
        b.Edit1->setFocus();
        QTest::keyClicks(b.Edit1, "0224");
        QTest::keyClick(b.Edit1, Qt::Key_Tab);
        // The typed "0224" does not narrow the list in this mode.
        QCOMPARE(columna(b, "periodo"), (QStringList{"0124", "0224"}));
    }

    void typingAndClickingSelectSearchesFirstThenTakesFirstRow() {
        reftest::Buscador user{"GOM", reftest::seleccionar};
        modal::setResponder(user.responder());
        QString cuil;
        // "GOM" matches only "GOMEZ ANA", whose cuil the callback reads.
        const bool elegido = buscar(nullptr, "afiliado", [&](TFbuscador& b) { cuil = b.campo("cuil").asString(); });
        QVERIFY(elegido);
        QCOMPARE(cuil, QStringLiteral("20222222223"));
        QCOMPARE(user.captions, QStringList{"Buscando Legajos"});
    }

    void doubleClickSelectsTheRowUnderTheMouse() {
        reftest::Buscador user{"", [](TFbuscador* b) {
                                   // Row 2 of the name-ordered list is "lopez pedro"; column 1 is
                                   // its name. The single click makes that row current before the
                                   // double click.
                                   const QModelIndex i = b->cbusq->index(2, 1);
                                   const QRect r = b->DBGrid1->visualRect(i);
                                   QTest::mouseClick(b->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
                                   QTest::mouseDClick(b->DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
                               }};
        modal::setResponder(user.responder());
        QString nombre;
        QVERIFY(buscar(nullptr, "afiliado", [&](TFbuscador& b) { nombre = b.campo("nombre").asString(); }));
        QCOMPARE(nombre, QStringLiteral("lopez pedro"));
    }

    // However "Seleccionar" is pressed (mouse, or assistive technology pressing it without
    // moving the focus), the row taken comes from the text typed, not from the previous list.
    void seleccionarSearchesWhatIsTypedFirst_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("conRaton");
        QTest::addColumn<QString>("cuil");
        // "LOP" matches only "lopez pedro".
        QTest::newRow("raton") << "LOP" << true << "20333333334";
        QTest::newRow("sin mover el foco") << "LOP" << false << "20333333334";
        // "PER" matches only "Perez Juan"; "lopez pedro" contains "PE" but not "PER".
        QTest::newRow("sin mover el foco, otro texto") << "PER" << false << "20111111112";
        // With no text, the full list is kept and its first row, "GOMEZ ANA", is taken.
        QTest::newRow("sin texto") << "" << false << "20222222223";
    }
    void seleccionarSearchesWhatIsTypedFirst() {
        QFETCH(QString, texto);
        QFETCH(bool, conRaton);
        QFETCH(QString, cuil);
        reftest::Buscador user{texto, [conRaton](TFbuscador* b) {
                                   if (conRaton) {
                                       reftest::seleccionar(b);
                                   } else {
                                       // The focus never leaves the box, so no focus-out search
                                       // runs; the button click alone has to search before taking
                                       // a row.
                                       QVERIFY(b->Edit1->hasFocus());
                                       b->Button1->click();  // what an accessible "press" does
                                   }
                               }};
        modal::setResponder(user.responder());
        QString leido;
        QVERIFY(buscar(nullptr, "afiliado", [&](TFbuscador& b) { leido = b.campo("cuil").asString(); }));
        QCOMPARE(leido, cuil);
    }

    // A row picked in the list is kept when "Seleccionar" comes after it: the search already ran.
    void seleccionarKeepsTheRowPickedAfterSearching() {
        reftest::Buscador user{"E", [](TFbuscador* b) {
                                   QTest::keyClick(b->Edit1, Qt::Key_Return);
                                   // "E" matches all three names, so the list is unchanged in
                                   // size, and the row picked next must survive the button press
                                   // without a new search.
                                   QCOMPARE(b->cbusq->rowCount(), 3);
                                   b->DBGrid1->setCurrentIndex(b->cbusq->index(2, 0));
                                   b->Button1->click();
                               }};
        modal::setResponder(user.responder());
        QString nombre;
        QVERIFY(buscar(nullptr, "afiliado", [&](TFbuscador& b) { nombre = b.campo("nombre").asString(); }));
        QCOMPARE(nombre, QStringLiteral("lopez pedro"));
    }

    // Enter in the search box searches and leaves the dialog open, the focus in the box.
    void enterInTheBoxSearches() {
        TFbuscador b;
        b.PrepararBusqueda("afiliado");
        reftest::activar(&b);
        b.Edit1->setFocus();
        QTRY_VERIFY(b.Edit1->hasFocus());
        QTest::keyClicks(b.Edit1, "gom");
        QTest::keyClick(b.Edit1, Qt::Key_Return);
        QCOMPARE(columna(b, "nombre"), QStringList{"GOMEZ ANA"});
        QVERIFY(b.isVisible());
        QCOMPARE(b.seleccion, 0);
        QVERIFY(b.Edit1->hasFocus());
        // The box now reads "GOMX", which matches nothing; keypad Enter searches just as Return
        // does.
        QTest::keyClicks(b.Edit1, "X");
        QTest::keyClick(b.Edit1, Qt::Key_Enter);
        QCOMPARE(b.cbusq->rowCount(), 0);
    }

    // Enter on a row of the list selects that row, as a double click does.
    void enterOnARowSelectsIt_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void enterOnARowSelectsIt() {
        QFETCH(int, key);
        reftest::Buscador user{"", [key](TFbuscador* b) {
                                   b->DBGrid1->setFocus();
                                   QTRY_VERIFY(b->DBGrid1->hasFocus());
                                   // Down moves from the first row, "GOMEZ ANA", to the second,
                                   // "Perez Juan", which Return or Enter then selects.
                                   QTest::keyClick(b->DBGrid1, Qt::Key_Down);
                                   QTest::keyClick(b->DBGrid1, Qt::Key(key));
                               }};
        modal::setResponder(user.responder());
        QString nombre;
        QVERIFY(buscar(nullptr, "afiliado", [&](TFbuscador& b) { nombre = b.campo("nombre").asString(); }));
        QCOMPARE(nombre, QStringLiteral("Perez Juan"));
    }

    void salirAndCloseBoxSelectNothing() {
        reftest::Buscador user{"", reftest::salir};
        modal::setResponder(user.responder());
        bool leido = false;
        // Leaving with "Salir" returns false, and the callback is never called.
        QVERIFY(!buscar(nullptr, "localidad", [&](TFbuscador&) { leido = true; }));
        reftest::Buscador cierre{"", [](TFbuscador* b) { b->close(); }};
        modal::setResponder(cierre.responder());
        // Closing the window acts like "Salir".
        QVERIFY(!buscar(nullptr, "localidad", [&](TFbuscador&) { leido = true; }));
        QVERIFY(!leido);
    }

    void selectingInAnEmptyListReadsEmptyValues() {
        // No concept matches, so the selection is made on an empty list.
        reftest::Buscador user{"NO EXISTE NADA ASI", reftest::seleccionar};
        modal::setResponder(user.responder());
        QString codigo = "x";
        qint64 valor = -1;
        QVERIFY(buscar(nullptr, "concepto", [&](TFbuscador& b) {
            codigo = b.campo("codigo").asString();
            valor = b.campo("valor").asInteger();
        }));
        // Reading a field with no current row gives an empty string and zero, not the values set
        // before the call.
        QCOMPARE(codigo, QString());
        QCOMPARE(valor, 0);
    }

    void searchTextWithQuotesIsOnlyAPattern() {
        TFbuscador b;
        b.PrepararBusqueda("afiliado");
        reftest::activar(&b);
        b.Edit1->setFocus();
        // The quotes are taken as part of the text to match, and no name contains them, so no rows
        // are listed.
        QTest::keyClicks(b.Edit1, "' OR ''='");
        QTest::keyClick(b.Edit1, Qt::Key_Tab);
        QCOMPARE(b.cbusq->rowCount(), 0);
    }
};

QTEST_MAIN(BuscadorTest)
#include "buscador_test.moc"
