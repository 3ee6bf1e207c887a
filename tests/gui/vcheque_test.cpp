/*
 * Qt Test case for the TFvcheque window, run against a test database that init fills with staff
 * records, four saved periods and three stored lines. Each test opens the window, then reads its
 * memory table rx1 and grid to check row order, display formatting and visible column titles. The
 * detail dialog (TFliquidacion_2), opened by double click or Enter, is answered by the responder
 * installed in init. That responder copies what the dialog shows into the shared Detalle record,
 * checks whether its grid accepts typing, and closes it with Button1. init builds a fresh TestApp
 * before each test, and cleanup destroys the window before the app.
 */
#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "modal/modal.h"
#include "settlement/liquidacion.h"
#include "settlement/liquidacion_2.h"
#include "settlement/rxliq.h"
#include "settlement/vcheque.h"
#include "support/testapp.h"
#include "support/testdb.h"

using namespace settlement;

namespace {

// What the detail showed while it was open.
struct Detalle {
    // Stays false unless the responder met a TFliquidacion_2, so tests where nothing should open
    // compare it against false.
    bool shown = false;
    QString caption, periodo;
    QStringList cuils, names;
    // One entry per Rxliq row, in record order, parallel to cuils, names and totals.
    QList<bool> members;
    QList<db::Decimal> totals;
    // Captured in this order, so boxes.last() is FloatEdit4, the one the saved-worksheet test
    // compares with the listed amount.
    QStringList boxes;  // FloatEdit1, 2, 3, 5, 4
    // Starts true, so a detail with no rows, where the typing check is skipped, counts as
    // read-only.
    bool gridReadOnly = true;
};

}  // namespace

class VchequeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // Recreated by open() in each test that needs it; may be null when a test never opens the
    // window.
    std::unique_ptr<TFvcheque> w;
    Detalle detalle;
    // Kept as a member so that a test that swaps in another responder can reinstall this one
    // afterwards.
    modal::Responder responder;

    // The database that the fixture SQL and the expected rows are run against.
    QString db() const { return app->localDb(); }

    // The window must be active before simulated clicks and keys reach it; the wait fails the test
    // otherwise.
    void open() {
        w = std::make_unique<TFvcheque>(nullptr);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    void doubleClickRow(int row) {
        memtable::Grid* g = w->JvDBGrid1;
        // The single click moves the current record to this row first, so the double click acts on
        // the intended period.
        const QRect r = g->visualRect(g->cell(row, "periodo"));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, r.center());
    }

private slots:
    void init() {
        // C locale, so amounts show with '.' decimals and ',' grouping, as in "1,234,567.50".
        QLocale::setDefault(QLocale::c());
        app = std::make_unique<TestApp>();
        detalle = Detalle();
        // Any request other than the detail dialog gets 0 and records nothing.
        responder = [this](const modal::Request& r) {
            if (r.kind != modal::Kind::Dialog) return 0;
            auto* d = qobject_cast<TFliquidacion_2*>(r.dialog);
            if (!d) return 0;
            detalle.shown = true;
            detalle.caption = d->windowTitle();
            detalle.periodo = d->periodo->text();
            // Reads the dialog's own memory table rather than its grid, so hidden columns do not
            // matter.
            for (int i = 0; i < d->Rxliq->recordCount(); ++i) {
                detalle.cuils << d->Rxliq->asString(i, rxliq::cuil);
                detalle.names << d->Rxliq->asString(i, rxliq::nombre);
                detalle.members << d->Rxliq->asBoolean(i, rxliq::afiliado);
                detalle.totals << d->Rxliq->asCurrency(i, rxliq::total);
            }
            for (auto* box : {d->FloatEdit1, d->FloatEdit2, d->FloatEdit3, d->FloatEdit5, d->FloatEdit4})
                detalle.boxes << box->text();
            // Typing into a money cell of the detail opens no editor.
            if (d->Rxliq->recordCount() > 0) {
                d->JvDBGrid1->setCurrentIndex(d->JvDBGrid1->cell(0, "sueldo"));
                QTest::keyClick(d->JvDBGrid1, '9');
                // No editor after the key means the grid refused the edit; a row-less detail never
                // reaches this check.
                detalle.gridReadOnly = !d->JvDBGrid1->activeEditor();
            }
            // Button1 closes the dialog, and its result becomes the answer to the modal call.
            QTest::mouseClick(d->Button1, Qt::LeftButton);
            return d->result();
        };
        modal::setResponder(responder);
        // The cuil 20999999990 has no legajos row, so its name and membership come out empty and
        // false. The expected totals equal the sum of the four amounts after the salary, e.g. 40 +
        // 30 + 5.5 - 1.25 = 74.25 for 20222222223.
        testdb::exec(db(),
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20111111112','ALVAREZ ANA',1,-1);"
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20222222223','BENITEZ BETO',0,2);"
                     // 0224 saved and never sent; 0124 sent on 2024-02-10; 1223 sent on 2024-01-08.
                     "insert into \"enviado\" values ('0224','2024-03-01',74.25,0,null,0,0);"
                     "insert into \"enviado\" values ('1223','2024-01-05',10,1,'2024-01-08',1,1);"
                     "insert into \"enviado\" values ('0124','2024-02-03',1234567.5,1,'2024-02-10',0,0);"
                     "insert into \"enviado\" values ('0324','2024-04-01',0,0,null,0,0);"
                     "insert into \"liquidacion\" values ('0224','20999999990',100,0,1.5,0,0,0);"
                     "insert into \"liquidacion\" values ('0224','20222222223',2000,40,30,5.5,-1.25,0);"
                     "insert into \"liquidacion\" values ('0224','20111111112',1000,0,15.0049,0,0,0);");
    }
    void cleanup() {
        // The window goes first, while the application object still exists.
        w.reset();
        app.reset();
    }

    void listsEveryPeriodLatestSendingFirst() {
        open();
        QCOMPARE(w->objectName(), QString("Fvcheque"));
        QCOMPARE(w->windowTitle(), QString("Liquidaciones enviadas a NORVALIA"));
        // Loading must not leave the read transaction open.
        QVERIFY(!w->tvcc.active());
        QCOMPARE(w->tvcc.params(), (QStringList{"concurrency", "nowait"}));
        memtable::MemTable* t = w->rx1;
        QCOMPARE(t->recordCount(), 4);
        // Sent periods come first, newest sending date first: 0124 (sent 10/02) before 1223 (sent
        // 08/01). The two unsent ones have no fixed order, so only their presence is checked.
        QStringList periods;
        for (int r = 0; r < 4; ++r) periods << t->asString(r, TFvcheque::periodo);
        QCOMPARE(periods.mid(0, 2), (QStringList{"0124", "1223"}));  // unsent ones follow
        QVERIFY(periods.contains("0224") && periods.contains("0324"));

        // fecha = day of the save, fecha_liq = day of the sending, enciado = sent.
        QCOMPARE(t->asDate(0, TFvcheque::fecha), QDate(2024, 2, 3));
        QCOMPARE(t->asDate(0, TFvcheque::fecha_liq), QDate(2024, 2, 10));
        QCOMPARE(t->asCurrency(0, TFvcheque::importe), db::Decimal::parse("1234567.5"));
        QVERIFY(t->asBoolean(0, TFvcheque::enciado));
        const int unsent = periods.indexOf("0224");
        QVERIFY(!t->asBoolean(unsent, TFvcheque::enciado));
        QCOMPARE(t->displayText(unsent, TFvcheque::fecha_liq), QString());  // no sending date: empty
        QCOMPARE(t->displayText(unsent, TFvcheque::fecha), QString("01/03/2024"));
        QCOMPARE(t->displayText(0, TFvcheque::fecha_liq), QString("10/02/2024"));
        // The grouping and two decimals come from the C locale set in init.
        QCOMPARE(t->displayText(0, TFvcheque::importe), QString("1,234,567.50"));
        // The sent flag is shown as a check box, not as text.
        QCOMPARE(w->JvDBGrid1->cell(unsent, "enciado").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        // Titles are taken in visual order, and hidden sections are skipped, so moving or hiding a
        // column changes the expected list.
        QHeaderView* h = w->JvDBGrid1->horizontalHeader();
        QStringList titles;
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                titles << t->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
        QCOMPARE(titles,
                 (QStringList{"Periodo", "Fecha", "Fecha Envio", "Importe", "Enviado", "Envios", "Ultimo envio"}));
        // After loading, the cursor rests on the first record.
        QCOMPARE(t->recNo(), 0);
    }

    void doubleClickShowsTheStoredLines() {
        open();
        // The unsent rows have no fixed order, so the row is found by its period; -1 if it is
        // absent.
        const int row = [&] {
            for (int r = 0; r < w->rx1->recordCount(); ++r)
                if (w->rx1->asString(r, TFvcheque::periodo) == "0224") return r;
            return -1;
        }();
        QVERIFY(row >= 0);
        doubleClickRow(row);
        QVERIFY(detalle.shown);
        QCOMPARE(detalle.caption, QString("Liquidacion"));
        QCOMPARE(detalle.periodo, QString("0224"));
        // The lines were inserted as 20999…, 20222…, 20111…, yet come out ascending by cuil and
        // shown with dashes in 2-8-1 groups.
        QCOMPARE(detalle.cuils, (QStringList{"20-11111111-2", "20-22222222-3", "20-99999999-0"}));
        // Names and membership as the records stand now; a deleted record leaves the name empty.
        QCOMPARE(detalle.names, (QStringList{"ALVAREZ ANA", "BENITEZ BETO", ""}));
        QCOMPARE(detalle.members, (QList<bool>{true, false, false}));
        QCOMPARE(detalle.totals, (QList<db::Decimal>{db::Decimal::parse("15.0049"), db::Decimal::parse("74.25"),
                                                     db::Decimal::parse("1.5")}));
        // 15.0049 -> 15.00 (box rounded), + 74.25 -> 89.25, + 1.5 -> 90.75
        QCOMPARE(detalle.boxes, (QStringList{"40.00", "46.50", "5.50", "-1.25", "90.75"}));
        QVERIFY(detalle.gridReadOnly);
        // After the detail closes, the list has no detail open, no active transaction, and is
        // still on screen.
        QVERIFY(!w->detalleAbierto());
        QVERIFY(!w->tvcc.active());
        QVERIFY(w->isVisible());
    }

    // Enter opens the period under the cursor as the double click does: the way in from the
    // keyboard and for a screen reader's user. With a modifier it is not an Enter for the list.
    void enterShowsThePeriodUnderTheCursor_data() {
        QTest::addColumn<QString>("periodo");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<bool>("abre");
        // The keypad Enter arrives with KeypadModifier and still counts; Ctrl+Return and Space
        // must open nothing.
        QTest::newRow("Return") << "0224" << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Enter del teclado numerico") << "1223" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Ctrl+Return") << "0224" << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
        QTest::newRow("Espacio") << "0224" << int(Qt::Key_Space) << int(Qt::NoModifier) << false;
    }
    void enterShowsThePeriodUnderTheCursor() {
        QFETCH(QString, periodo);
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(bool, abre);
        open();
        int row = -1;
        for (int r = 0; r < w->rx1->recordCount(); ++r)
            if (w->rx1->asString(r, TFvcheque::periodo) == periodo) row = r;
        QVERIFY(row > 0);  // not the first row: the cursor, not the start of the list, decides
        memtable::Grid* g = w->JvDBGrid1;
        // A screen reader tells how: the list's description names the key.
        QVERIFY(QAccessible::queryAccessibleInterface(g)->text(QAccessible::Description).contains("Enter"));
        g->setFocus();
        // The cursor sits on the importe column, so any column of the row opens its period.
        g->setCurrentIndex(g->cell(row, "importe"));
        QTest::keyClick(g, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        // When abre is false the responder never ran, so shown is still false.
        QCOMPARE(detalle.shown, abre);
        if (abre) QCOMPARE(detalle.periodo, periodo);
        QVERIFY(w->isVisible());
    }

    void periodWithoutLinesOpensAnEmptyDetail() {
        open();
        const int row = [&] {
            for (int r = 0; r < w->rx1->recordCount(); ++r)
                if (w->rx1->asString(r, TFvcheque::periodo) == "0324") return r;
            return -1;
        }();
        // The handler is called directly after setting the record number, which shows that it
        // reads the period from rx1's current record.
        w->rx1->setRecNo(row);
        w->JvDBGrid1DblClick();
        QVERIFY(detalle.shown);
        QVERIFY(detalle.cuils.isEmpty());
        // With no lines every box is left blank rather than showing 0.00.
        QCOMPARE(detalle.boxes, (QStringList{"", "", "", "", ""}));
    }

    // A period saved from the worksheet is listed unsent with the "Total" box as its amount,
    // and its detail's "Total" box shows the same amount.
    void savedWorksheetIsListedAndItsDetailAddsUp() {
        // Setting concept 5935 to 3 makes the worksheet figure 37.0371, which is 3 % of 1234.57.
        // Marking 0224 as sent makes the save ask whether to replace it.
        testdb::exec(
            db(),
            "update \"conceptos\" set \"valor\" = 3 where \"codigo\" = 5935;"
            "update \"enviado\" set \"enviado\" = 1, \"fecha_envio\" = '2024-03-05' where \"periodo\" = '0224';");
        {
            // Scoped so that the worksheet is destroyed before the list window reads the database.
            TFliquidacion hoja(nullptr);
            hoja.periodo->setText("0224");
            hoja.show();
            QApplication::setActiveWindow(&hoja);
            QVERIFY(QTest::qWaitForWindowActive(&hoja));
            memtable::Grid* g = hoja.JvDBGrid1;
            g->setFocus();
            g->setCurrentIndex(g->cell(0, "sueldo"));
            QTest::keyClick(g, '1');  // opens the cell's editor
            QVERIFY(g->activeEditor());
            // The '1' typed above is already in the editor, so these keys make the salary 1234.57.
            QTest::keyClicks(QApplication::focusWidget(), "234.57");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // 61.7285 is rounded to 61.73 in the box.
            QCOMPARE(hoja.FloatEdit4->text(), QString("61.73"));  // 24.6914 + 37.0371 = 61.7285
            modal::clearLog();
            // 0 to every request: "Si" to the question.
            modal::setResponder([](const modal::Request&) { return 0; });
            hoja.Button2Click();  // "Si": the sent period is replaced
            // The last logged request confirms the save went through after the replacement
            // question.
            QCOMPARE(modal::log().back().text, QString("La liquidacion se grabo con exito!!!"));
        }
        // The catch-all responder would answer the detail with 0 without capturing anything.
        modal::setResponder(responder);
        open();
        int row = -1;
        for (int r = 0; r < w->rx1->recordCount(); ++r)
            if (w->rx1->asString(r, TFvcheque::periodo) == "0224") row = r;
        QVERIFY(row >= 0);
        // Saving again resets the period to unsent, clears its sending date and stamps today's
        // date.
        QVERIFY(!w->rx1->asBoolean(row, TFvcheque::enciado));
        QCOMPARE(w->rx1->displayText(row, TFvcheque::fecha_liq), QString());
        QCOMPARE(w->rx1->asDate(row, TFvcheque::fecha), QDate::currentDate());
        QCOMPARE(w->rx1->displayText(row, TFvcheque::importe), QString("61.73"));
        doubleClickRow(row);
        QVERIFY(detalle.shown);
        // The replaced period keeps only the worksheet's lines; the three fixture lines are gone.
        QCOMPARE(detalle.cuils, QStringList{"20-11111111-2"});
        QCOMPARE(detalle.boxes.last(), QString("61.73"));
    }

    void emptyListDoesNothing() {
        testdb::exec(db(), "delete from \"enviado\";");
        open();
        QCOMPARE(w->rx1->recordCount(), 0);
        modal::clearLog();
        // Both a real double click on the empty grid and a direct call of the handler must raise
        // no modal request.
        QTest::mouseDClick(w->JvDBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        w->JvDBGrid1DblClick();
        QVERIFY(modal::log().empty());
    }
};

// Creates the application and runs each private slot, with init and cleanup around every test.
QTEST_MAIN(VchequeTest)
#include "vcheque_test.moc"
