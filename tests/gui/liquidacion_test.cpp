/*
 * Drives the settlement worksheet window TFliquidacion through QtTest as a user would: typing into
 * grid cells and the period box, pressing keys, pasting and clicking its buttons. init gives each
 * test a fresh TestApp whose local database holds four employee records, and open creates the
 * window with a period already typed. Results are read back from the Rxliq rows, the five total
 * boxes and the database through testdb. The modal log records every message and question the
 * window raises, and a responder set per test answers the questions. cleanup frees the window
 * first and the application after it.
 */
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "core/CustomMsgBox.h"
#include "core/modulo_database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "settlement/liquidacion.h"
#include "settlement/rxliq.h"
#include "support/disco_chico.h"
#include "support/testapp.h"
#include "support/testdb.h"

using namespace settlement;

namespace {

// Builds one insert into "legajos" ending in a semicolon, so several can be joined into one script
// for testdb::exec, as init does; in the load test the records with -1 as motivoBaja appear in the
// worksheet and the one with 2 does not.
QString legajo(const QString& cuil, const QString& nombre, int afiliado, int motivoBaja) {
    return QString(
               "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") "
               "values ('%1','%2',%3,%4);")
        .arg(cuil, nombre)
        .arg(afiliado)
        .arg(motivoBaja);
}

// Gathers the text of every logged request in order, so a test can compare everything raised since
// the last modal::clearLog with one QStringList.
QStringList messages() {
    QStringList out;
    for (const modal::Request& r : modal::log()) out << r.text;
    return out;
}

}  // namespace

// Each private slot is one test; QtTest runs init before and cleanup after every one of them, so
// no window or database state carries from one test to the next.
class LiquidacionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // The window under test; open creates it, and cleanup or a test that checks what happens on
    // destruction resets it.
    std::unique_ptr<TFliquidacion> w;

    // sql returns the single value of a query as text; the tests cast amounts to varchar so stored
    // decimals compare as exact strings such as "15.0004".
    QString db() const { return app->localDb(); }
    QString sql(const QString& s) const { return testdb::scalar(db(), s); }

    // The period box takes the focus first and keeps it until it holds a period, so the
    // window starts with one, as a user would type it.
    void open() {
        w = std::make_unique<TFliquidacion>(nullptr);
        w->periodo->setText("0119");
        w->show();
        // The window must be active for setFocus and hasFocus to behave as they do for a user; the
        // later focus checks on the period box rely on this.
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    // Types into a worksheet cell as a user does, then leaves it with the given key.
    void typeInCell(int row, const QString& field, const QString& text, Qt::Key leave = Qt::Key_Return) {
        // Precondition: text is not empty, since its first character is read unconditionally.
        memtable::Grid* g = w->JvDBGrid1;
        g->setFocus();
        // Selecting the cell first makes the first keystroke land in that column.
        g->setCurrentIndex(g->cell(row, field));
        // The first character goes to the grid itself, which opens the cell's editor as typing
        // into a grid does; a read-only column opens none and the next check fails with the
        // field's name.
        QTest::keyClick(g, text.at(0).toLatin1());
        QVERIFY2(g->activeEditor(), qPrintable("no editor on " + field));
        // From here the editor holds the focus, so the rest of the text goes to whatever widget is
        // focused rather than to the grid.
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        if (leave == Qt::Key_unknown) return;  // left open, as when the user clicks elsewhere
        QTest::keyClick(QApplication::focusWidget(), leave);
        // After the leaving key the editor must be gone, meaning the value was posted to the row
        // and the window's rules for leaving the cell ran.
        QVERIFY(!g->activeEditor());
    }

    // cell reads an amount as an exact db::Decimal so comparisons see all its decimals; dec parses
    // a literal such as "37.0371" the same way.
    db::Decimal cell(int row, rxliq::Campo f) const { return w->Rxliq->asCurrency(row, f); }
    static db::Decimal dec(const char* text) { return db::Decimal::parse(QString::fromLatin1(text)); }
    bool member(int row) const { return w->Rxliq->asBoolean(row, rxliq::afiliado); }

private slots:
    void init() {
        // The C locale makes the boxes and cells show a point as decimal separator, which every
        // expected string such as "111.11" assumes.
        QLocale::setDefault(QLocale::c());
        app = std::make_unique<TestApp>();
        // Four employees: three active, one of them a member, and one with a leaving reason who
        // must not be loaded.
        testdb::exec(db(), legajo("20222222223", "BENITEZ BETO", 0, -1) + legajo("20111111112", "ALVAREZ ANA", 1, -1) +
                               legajo("20333333334", "CASTRO CARLA", 0, 2) + legajo("20044444445", "DIAZ DORA", 0, -1));
    }
    void cleanup() {
        w.reset();
        app.reset();
    }

    void loadsActiveEmployeesInCuilOrder() {
        open();
        QCOMPARE(w->objectName(), QString("Fliquidacion"));
        QCOMPARE(w->windowTitle(), QString("Liquidacion"));
        QCOMPARE(w->Rxliq->recordCount(), 3);  // CASTRO has left
        // The CUILs are shown with dashes and the rows come in CUIL order, not in the order the
        // records were inserted nor by name.
        const QStringList cuils{"20-04444444-5", "20-11111111-2", "20-22222222-3"};
        const QStringList names{"DIAZ DORA", "ALVAREZ ANA", "BENITEZ BETO"};
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(w->Rxliq->asString(r, rxliq::cuil), cuils[r]);
            QCOMPARE(w->Rxliq->asString(r, rxliq::nombre), names[r]);
            // Only the second row, the one inserted as afiliado 1, starts ticked.
            QCOMPARE(member(r), r == 1);
            for (auto f :
                 {rxliq::sueldo, rxliq::cta_sind, rxliq::cont_sol, rxliq::servicios, rxliq::ajustes, rxliq::total})
                QCOMPARE(cell(r, f), db::Decimal());
        }
        QVERIFY(w->cargado());
        QCOMPARE(w->Rxconcepto->recordCount(), 2);
        // With every amount zero the boxes show nothing at all, not "0.00".
        for (auto* box : {w->FloatEdit1, w->FloatEdit2, w->FloatEdit3, w->FloatEdit4, w->FloatEdit5})
            QCOMPARE(box->text(), QString());

        // The nine columns in order, with their titles and widths.
        QHeaderView* h = w->JvDBGrid1->horizontalHeader();
        QStringList titles;
        QList<int> widths;
        // Walks the header in visual order and skips hidden sections, so the lists describe the
        // columns as the user sees them.
        for (int v = 0; v < h->count(); ++v) {
            const int l = h->logicalIndex(v);
            if (h->isSectionHidden(l)) continue;
            titles << w->Rxliq->headerData(l, Qt::Horizontal).toString();
            widths << h->sectionSize(l);
        }
        QCOMPARE(titles, (QStringList{"CUIL", "Nombre", "Afiliado", "Sueldo", "Cta.Sindical", "Cont.Solidaria",
                                      "Servicios", "Ajustes", "Total"}));
        // The amount columns at least as wide as 999.999.999,99 needs.
        const int importe = w->JvDBGrid1->anchoDeImporte();
        QCOMPARE(widths, (QList<int>{93, 213, 36, std::max(86, importe), std::max(75, importe), std::max(78, importe),
                                     std::max(56, importe), std::max(61, importe), std::max(82, importe)}));

        // Read-only columns take no typing.
        for (const char* f : {"cuil", "nombre", "total"}) {
            // Each read-only column gets a digit typed into its first row; no editor may open.
            w->JvDBGrid1->setFocus();
            w->JvDBGrid1->setCurrentIndex(w->JvDBGrid1->cell(0, f));
            QTest::keyClick(w->JvDBGrid1, '5');
            QVERIFY2(!w->JvDBGrid1->activeEditor(), f);
        }
        // The digit typed over the CUIL left it unchanged.
        QCOMPARE(w->Rxliq->asString(0, rxliq::cuil), cuils[0]);
    }

    // Salary 1000 gives a cuota of 20 for a member and none for a non-member, and a contribution
    // of 15 for both; a negative salary gives negative amounts, and 200,50 typed with a comma
    // gives 200.50 x 1.5 % = 3.0075.
    void salaryComputesTheWithholdings_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("salary");
        QTest::addColumn<double>("cuota");
        QTest::addColumn<double>("contribucion");
        QTest::newRow("member") << 1 << "1000" << 20.0 << 15.0;
        QTest::newRow("non-member") << 2 << "1000" << 0.0 << 15.0;
        QTest::newRow("negative member") << 1 << "-1000" << -20.0 << -15.0;
        QTest::newRow("decimal comma") << 0 << "200,50" << 0.0 << 3.0075;
    }
    void salaryComputesTheWithholdings() {
        QFETCH(int, row);
        QFETCH(QString, salary);
        QFETCH(double, cuota);
        QFETCH(double, contribucion);
        open();
        typeInCell(row, "sueldo", salary);
        // The stored salary is exactly what was typed, parsed the same way.
        QCOMPARE(cell(row, rxliq::sueldo), db::Decimal::parse(salary));
        QCOMPARE(cell(row, rxliq::cta_sind), db::Decimal::fromDouble(cuota));
        QCOMPARE(cell(row, rxliq::cont_sol), db::Decimal::fromDouble(contribucion));
        // With no services or adjustments the total is cuota plus contribution, e.g. 20 + 15 = 35.
        QCOMPARE(cell(row, rxliq::total), db::Decimal::fromDouble(cuota) + db::Decimal::fromDouble(contribucion));
        QCOMPARE(w->Rxliq->recNo(), row);  // the current line stays
        QCOMPARE(w->JvDBGrid1->currentIndex().row(), row);
        const db::Decimal c = db::Decimal::fromDouble(cuota), cs = db::Decimal::fromDouble(contribucion);
        // A zero cuota leaves the first box empty rather than showing 0.00.
        QCOMPARE(w->FloatEdit1->text(), cuota == 0 ? QString() : memtable::formatFloat(",0.00;-,0.00", c));
        QCOMPARE(w->FloatEdit2->text(), memtable::formatFloat(",0.00;-,0.00", cs));
        QCOMPARE(w->FloatEdit4->text(), memtable::formatFloat(",0.00;-,0.00", c + cs));
    }

    void amountsStayUnroundedAndBoxesRoundTheirExactSum() {
        // Sets the contribution concept's value to 3, so 1234.57 gives 37.0371, and makes every
        // employee a non-member so only the contribution counts.
        testdb::exec(db(),
                     "update \"conceptos\" set \"valor\" = 3 where \"codigo\" = 5935;"
                     "update \"legajos\" set \"afiliado\" = 0;");
        open();
        // Key_Down leaves each salary cell and moves to the next row, the way a user fills a
        // column.
        for (int r = 0; r < 3; ++r) typeInCell(r, "sueldo", "1234.57", Qt::Key_Down);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(cell(r, rxliq::cont_sol), dec("37.0371"));
            // The cell keeps four decimals but displays two.
            QCOMPARE(w->Rxliq->displayText(r, rxliq::cont_sol), QString("37.04"));
        }
        // 3 x 37.0371 = 111.1113, as the lines are stored, shown 111.11: the figure the union's
        // lines add up to (a box that rounded at each addition would say 111.12).
        QCOMPARE(w->FloatEdit2->text(), QString("111.11"));
        QCOMPARE(w->FloatEdit4->text(), QString("111.11"));
        // 1111100 units is 111.1100, so the stored total holds the sum rounded to cents and not
        // 111.1113.
        QCOMPARE(w->totales().total.units(), 1111100);
    }

    // A salary of 0 is stored, yet the withholdings computed from the earlier 1000 stay: 20 + 15 =
    // 35.
    void zeroSalaryLeavesTheLineAsItWas() {
        open();
        typeInCell(1, "sueldo", "1000");
        typeInCell(1, "sueldo", "0");
        QCOMPARE(cell(1, rxliq::sueldo), dec("0"));
        QCOMPARE(cell(1, rxliq::cta_sind), dec("20"));
        QCOMPARE(cell(1, rxliq::cont_sol), dec("15"));
        QCOMPARE(cell(1, rxliq::total), dec("35"));
    }

    void tickDecidesTheRuleOnlyWhenTheSalaryIsLeft() {
        open();
        memtable::Grid* g = w->JvDBGrid1;
        // Ticked, then the salary left: the member rule.
        g->setFocus();
        g->setCurrentIndex(g->cell(2, "afiliado"));
        // Space on the tick column toggles the member flag at once, before any salary is left.
        QTest::keyClick(g, Qt::Key_Space);
        QVERIFY(member(2));
        typeInCell(2, "sueldo", "1000");
        // A freshly ticked non-member gets the member rule: 2 % of 1000 is 20.
        QCOMPARE(cell(2, rxliq::cta_sind), dec("20"));
        QVERIFY(member(2));

        // Ticked, then straight to another line: undone on posting.
        g->setCurrentIndex(g->cell(0, "afiliado"));
        QTest::keyClick(g, Qt::Key_Space);
        QVERIFY(member(0));
        // Moving down posts row 0 without a salary being left; since the row has no cuota, the
        // posting rule clears the tick again.
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->currentIndex().row(), 1);
        QVERIFY(!member(0));
        QCOMPARE(cell(0, rxliq::cta_sind), dec("0"));

        // Unticking a member, then leaving the salary: the non-member rule.
        g->setCurrentIndex(g->cell(1, "afiliado"));
        // Space unticks the member in row 1 before its salary is left.
        QTest::keyClick(g, Qt::Key_Space);
        typeInCell(1, "sueldo", "1000");
        QCOMPARE(cell(1, rxliq::cta_sind), dec("0"));
        QVERIFY(!member(1));
    }

    void handTypedAmountsRecomputeTheTotal() {
        open();
        typeInCell(2, "sueldo", "1000");
        // A cuota typed by hand: 12 + the contribution of 15 = 27.
        typeInCell(2, "cta_sind", "12");
        QCOMPARE(cell(2, rxliq::total), dec("27"));
        QVERIFY(member(2));  // a cuota typed by hand makes a member
        typeInCell(2, "servicios", "5");
        typeInCell(2, "ajustes", "-2.5");
        // 12 + 15 + 5 - 2.5 = 29.5.
        QCOMPARE(cell(2, rxliq::total), dec("29.5"));
        QCOMPARE(w->FloatEdit3->text(), QString("5.00"));
        QCOMPARE(w->FloatEdit5->text(), QString("-2.50"));
        QCOMPARE(w->FloatEdit1->text(), QString("12.00"));
        // A cuota of 0 makes the line a non-member again: 15 + 5 - 2.5 = 17.5, and the cuota box
        // empties.
        typeInCell(2, "cta_sind", "0");
        QVERIFY(!member(2));
        QCOMPARE(cell(2, rxliq::total), dec("17.5"));
        QCOMPARE(w->FloatEdit1->text(), QString());

        // Leaving the salary again replaces the typed withholdings.
        typeInCell(2, "cont_sol", "99");
        // The non-member rule on 2000 replaces the typed 99 with 1.5 % = 30, so the total is 30 +
        // 5 - 2.5 = 32.5.
        typeInCell(2, "sueldo", "2000");
        QCOMPARE(cell(2, rxliq::cont_sol), dec("30"));
        QCOMPARE(cell(2, rxliq::total), dec("32.5"));
    }

    // The boxes follow each change of a line; after every step they hold exactly what a count
    // of every line gives, through the same rounding, and show it.
    void totalsKeptAsLinesChangeEqualAFullRecount() {
        open();
        // Builds the totals from scratch, adding the four withholding amounts of every current row
        // through Totales::agregar, the same path the window's running totals are compared
        // against.
        auto recount = [this] {
            Totales t;
            for (int r = 0; r < w->Rxliq->recordCount(); ++r)
                t.agregar(reglas::ImportesExactos{{},
                                                  cell(r, rxliq::cta_sind),
                                                  cell(r, rxliq::cont_sol),
                                                  cell(r, rxliq::servicios),
                                                  cell(r, rxliq::ajustes)});
            return t;
        };
        // One named step; its name goes into each failure message so the failing step is known.
        struct Paso {
            const char* what;
            std::function<void()> hacer;
        };
        const std::vector<Paso> pasos{
            {"salary of a member", [&] { typeInCell(1, "sueldo", "1003"); }},
            {"salary of a non-member", [&] { typeInCell(0, "sueldo", "1000.05"); }},
            {"another salary with a half cent", [&] { typeInCell(2, "sueldo", "1003"); }},
            {"services", [&] { typeInCell(2, "servicios", "12.345"); }},
            {"negative adjustment", [&] { typeInCell(0, "ajustes", "-0.005"); }},
            {"cuota typed by hand", [&] { typeInCell(0, "cta_sind", "3.33335"); }},
            {"salary typed again", [&] { typeInCell(1, "sueldo", "2000.01"); }},
            {"zero salary keeps the line", [&] { typeInCell(1, "sueldo", "0"); }},
            {"a line deleted", [&] { w->Rxliq->deleteRow(1); }},
            {"a line added",
             [&] {
                 // append returns the index of the new row; its values are set directly and then
                 // posted, bypassing the grid's editors.
                 const int r = w->Rxliq->append();
                 w->Rxliq->setValue(r, rxliq::cont_sol, QVariant::fromValue(dec("7.00005")));
                 w->Rxliq->setValue(r, rxliq::ajustes, QVariant::fromValue(dec("-1.5")));
                 w->Rxliq->post();
             }},
            {"contribution typed on the new line", [&] { typeInCell(2, "cont_sol", "8.125"); }},
            {"the first line deleted", [&] { w->Rxliq->deleteRow(0); }},
        };
        // After each step the window's totals must equal a full recount exactly, column by column,
        // and each box must show that amount.
        for (const Paso& p : pasos) {
            p.hacer();
            const Totales esperado = recount();
            const Totales& t = w->totales();
            QVERIFY2(t.columnas.cuotaSindical == esperado.columnas.cuotaSindical, p.what);
            QVERIFY2(t.columnas.contribucionSolidaria == esperado.columnas.contribucionSolidaria, p.what);
            QVERIFY2(t.columnas.servicios == esperado.columnas.servicios, p.what);
            QVERIFY2(t.columnas.ajustes == esperado.columnas.ajustes, p.what);
            QVERIFY2(t.total == esperado.total, p.what);
            // A zero amount shows as an empty box; any other is formatted with thousands
            // separators and two decimals.
            auto shown = [](db::Money m) { return m.units() == 0 ? QString() : db::textoImporte(m, ",0.00;-,0.00"); };
            QCOMPARE(w->FloatEdit1->text(), shown(esperado.columnas.cuotaSindical));
            QCOMPARE(w->FloatEdit2->text(), shown(esperado.columnas.contribucionSolidaria));
            QCOMPARE(w->FloatEdit3->text(), shown(esperado.columnas.servicios));
            QCOMPARE(w->FloatEdit5->text(), shown(esperado.columnas.ajustes));
            QCOMPARE(w->FloatEdit4->text(), shown(esperado.total));
        }
        // The figures of the last step, worked by hand: the line left with 15,045 and 12,345 of
        // services, and the added one with 8,125 and -1,5 of adjustments.
        QCOMPARE(w->FloatEdit1->text(), QString());
        QCOMPARE(w->FloatEdit2->text(), QString("23.17"));  // 15.045 + 8.125
        QCOMPARE(w->FloatEdit3->text(), QString("12.35"));
        QCOMPARE(w->FloatEdit4->text(), QString("34.02"));  // 23.17 + 12.35 - 1.50
    }

    // 1.003,00 at 2 % and 1,5 %: the cell keeps 15,045 and shows 15,05, its line 35,11, and the
    // cell's editor opens on 15.05 too; the boxes round the column's exact sum the same way.
    void aHalfCentIsShownUp() {
        open();
        typeInCell(1, "sueldo", "1003");
        // 2 % of 1003 is 20.06 and 1.5 % is 15.045; the cell keeps the half cent.
        QCOMPARE(cell(1, rxliq::cont_sol), dec("15.045"));
        QCOMPARE(w->Rxliq->displayText(1, rxliq::cont_sol), QString("15.05"));
        // 20.06 + 15.045 = 35.105, shown rounded to 35.11.
        QCOMPARE(w->Rxliq->displayText(1, rxliq::total), QString("35.11"));
        QCOMPARE(w->FloatEdit2->text(), QString("15.05"));
        QCOMPARE(w->FloatEdit4->text(), QString("35.11"));
        memtable::Grid* g = w->JvDBGrid1;
        g->setFocus();
        g->setCurrentIndex(g->cell(1, "cont_sol"));
        // Opens the editor without typing, so it starts from the cell's current value.
        g->edit(g->cell(1, "cont_sol"));
        QVERIFY(g->activeEditor());
        // DBFloatEdit3 is the contribution column's editor; it opens on the rounded display value,
        // not on 15.045.
        QCOMPARE(w->DBFloatEdit3->text(), QString("15.05"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(cell(1, rxliq::cont_sol), dec("15.045"));  // not retyped: kept unrounded
    }

    void lettersNeverReachAMoneyCell() {
        open();
        // Letters typed into a money cell are dropped, leaving the digits 100.
        typeInCell(0, "sueldo", "1x0y0");
        QCOMPARE(cell(0, rxliq::sueldo), dec("100"));
    }

    void periodBox_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        // Each row gives what is typed, what the box shows after leaving it and the one message
        // expected, empty when none; a short period is padded with zeros, and an empty box ends up
        // showing "0".
        QTest::newRow("padded") << "118"
                                << "0118"
                                << "";
        QTest::newRow("letters dropped") << "0a3b24"
                                         << "0324"
                                         << "";
        QTest::newRow("month 13") << "1318"
                                  << "1318"
                                  << "El mes no puede ser mayor a 12";
        QTest::newRow("month 0") << "0018"
                                 << "0018"
                                 << "Debe ingresar un periodo correcto (ej. 0118) ";
        QTest::newRow("empty") << ""
                               << "0"
                               << "Debe ingresar un periodo correcto (ej. 0118) ";
    }
    void periodBox() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        open();
        w->periodo->setFocus();
        // Clearing first removes the "0119" that open typed, so the box holds only the row's text.
        w->periodo->clear();
        QTest::keyClicks(w->periodo, typed);
        // The log is cleared after typing, so only messages raised by leaving the box count.
        modal::clearLog();
        // Moving the focus to the grid is what triggers the period check.
        w->JvDBGrid1->setFocus();  // leaving the box
        QCOMPARE(w->periodo->text(), shown);
        if (message.isEmpty()) {
            QVERIFY(modal::log().empty());
            // A valid period lets the focus go; an invalid one keeps the box focused so the user
            // must correct it.
            QVERIFY(!w->periodo->hasFocus());
        } else {
            QCOMPARE(messages(), QStringList{message});
            QVERIFY(w->periodo->hasFocus());
        }
    }

    // Another window of the frame coming forward is not leaving the box for another control
    // of this window: no check, and the focus is not pulled back.
    void switchingToAnotherWindowChecksNothing() {
        QMdiArea frame;
        frame.resize(1000, 700);
        // Deleted on close and owned by the frame's subwindow, so nothing here frees it by hand.
        auto* hoja = new TFliquidacion(nullptr);
        hoja->setAttribute(Qt::WA_DeleteOnClose);
        frame.addSubWindow(hoja)->show();
        auto* otra = new QLineEdit;
        otra->setObjectName("otra");
        QMdiSubWindow* sub = frame.addSubWindow(otra);
        sub->move(0, 400);
        sub->show();
        frame.show();
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // The worksheet was added first, so the first subwindow in the list is the worksheet.
        frame.setActiveSubWindow(frame.subWindowList().first());
        hoja->periodo->setFocus();
        QTRY_VERIFY(hoja->periodo->hasFocus());
        // An invalid month is left in the box before switching away.
        QTest::keyClicks(hoja->periodo, "1318");
        modal::clearLog();
        // Clicking the other subwindow moves the focus out of this window entirely; no message may
        // appear.
        QTest::mouseClick(otra, Qt::LeftButton);
        QTRY_VERIFY(otra->hasFocus());
        QVERIFY(modal::log().empty());
        QCOMPARE(frame.activeSubWindow(), sub);

        // Back in the worksheet, leaving the box for its grid checks it.
        frame.setActiveSubWindow(frame.subWindowList().first());
        QTRY_VERIFY(hoja->periodo->hasFocus());
        // Clicking the name cell inside the worksheet's own grid is leaving the box within the
        // window, so the check runs and the focus returns to the box.
        QTest::mouseClick(hoja->JvDBGrid1->viewport(), Qt::LeftButton, {},
                          hoja->JvDBGrid1->visualRect(hoja->JvDBGrid1->cell(0, "nombre")).center());
        QCOMPARE(messages(), QStringList{"El mes no puede ser mayor a 12"});
        QVERIFY(hoja->periodo->hasFocus());
    }

    // Keys that type no character edit the box as usual; typed characters other than digits
    // are dropped.
    void periodKeysThatTypeNothingStillWork() {
        open();
        w->periodo->setFocus();
        w->periodo->clear();
        // The x is dropped, leaving "018".
        QTest::keyClicks(w->periodo, "01x8");
        QCOMPARE(w->periodo->text(), QString("018"));
        QTest::keyClick(w->periodo, Qt::Key_Home);
        // Delete as the X11 platform sends it: with the character DEL as its text.
        QTest::sendKeyEvent(QTest::KeyAction::Click, w->periodo, Qt::Key_Delete, QString(QChar(0x7f)), Qt::NoModifier);
        // Delete at the start removes the leading 0 even though its event carries a character.
        QCOMPARE(w->periodo->text(), QString("18"));
        QTest::keyClick(w->periodo, Qt::Key_End);
        QTest::keyClick(w->periodo, Qt::Key_Backspace);
        QCOMPARE(w->periodo->text(), QString("1"));
        // Space and minus type characters that are not digits, so both are dropped.
        QTest::keyClick(w->periodo, Qt::Key_Space);
        QTest::keyClick(w->periodo, Qt::Key_Minus);
        QCOMPARE(w->periodo->text(), QString("1"));
    }

    void pastedLettersAreRefusedByThePeriodBox() {
        open();
        w->periodo->setFocus();
        w->periodo->clear();
        QGuiApplication::clipboard()->setText("ab12");
        // Pasted text with letters is refused as a whole, not filtered down to "12" as typing
        // would be.
        QTest::keyClick(w->periodo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->periodo->text(), QString());
        QGuiApplication::clipboard()->setText("0524");
        QTest::keyClick(w->periodo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w->periodo->text(), QString("0524"));
    }

    void missingConceptIsReported() {
        // Deletes concept 5916, which only the member rule needs.
        testdb::exec(db(), "delete from \"conceptos\" where \"codigo\" = 5916;");
        open();
        modal::clearLog();
        typeInCell(1, "sueldo", "1000");
        // Exactly one message, naming the missing concept, and neither withholding is filled in.
        QCOMPARE(modal::log().size(), size_t(1));
        QVERIFY(modal::log()[0].text.contains("5916"));
        QCOMPARE(cell(1, rxliq::cta_sind), dec("0"));
        QCOMPARE(cell(1, rxliq::cont_sol), dec("0"));
        // A non-member needs only 5935, which is there.
        typeInCell(2, "sueldo", "1000");
        QCOMPARE(cell(2, rxliq::cont_sol), dec("15"));
    }

    void saveWritesLinesPeriodRowAndMembership() {
        open();
        // 1000.03 x 1.5 % = 15.00045, an exact tie at the fifth decimal.
        typeInCell(0, "sueldo", "1000.03");  // contribution 15.00045: a tie at the fifth decimal
        typeInCell(1, "sueldo", "1000");
        typeInCell(2, "sueldo", "1000");
        typeInCell(2, "cta_sind", "7.5");  // becomes a member
        typeInCell(1, "cta_sind", "0");    // stops being one
        w->periodo->setText("0324");
        modal::clearLog();
        // Button2 saves the worksheet.
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QCOMPARE(messages(), QStringList{"La liquidacion se grabo con exito!!!"});

        // One stored line per worksheet row for the period.
        QCOMPARE(testdb::count(db(), "liquidacion", "\"periodo\" = '0324'"), 3);
        auto line = [&](const QString& cuil, const QString& col) {
            return sql(QString("select cast(\"%1\" as varchar(30)) from \"liquidacion\" where \"periodo\" = '0324' "
                               "and \"cuil\" = '%2'")
                           .arg(col, cuil));
        };
        // Amounts are stored with four decimals, matching the cell's exact value.
        QCOMPARE(line("20044444445", "sueldo"), QString("1000.0300"));
        QCOMPARE(line("20044444445", "contribucion_solidaria"), QString("15.0004"));  // ties to even
        QCOMPARE(line("20044444445", "cuota_sindical"), QString("0.0000"));
        // The typed cuota of 0 replaced the member rule's 20.
        QCOMPARE(line("20111111112", "cuota_sindical"), QString("0.0000"));
        QCOMPARE(line("20222222223", "cuota_sindical"), QString("7.5000"));
        QCOMPARE(line("20222222223", "enviado"), QString("0"));

        // Membership in "legajos" follows each line's cuota: cleared for the line with none, set
        // for the one with a hand-typed cuota; the employee not in the worksheet stays 0.
        QCOMPARE(sql("select \"afiliado\" from \"legajos\" where \"cuil\" = '20111111112'"), QString("0"));
        QCOMPARE(sql("select \"afiliado\" from \"legajos\" where \"cuil\" = '20222222223'"), QString("1"));
        QCOMPARE(sql("select \"afiliado\" from \"legajos\" where \"cuil\" = '20333333334'"), QString("0"));

        // The period row: amount = the Total box (two decimals), not the sum of stored lines.
        QCOMPARE(testdb::count(db(), "enviado"), 1);
        QCOMPARE(w->FloatEdit4->text(), QString("52.50"));  // 15.00045 -> 15.00, +15 -> 30.00, +22.5
        QCOMPARE(sql("select cast(\"importe\" as varchar(30)) from \"enviado\""), QString("52.5000"));
        // The liquidation date is the day of saving.
        QCOMPARE(sql("select count(*) from \"enviado\" where \"fecha_liq\" = current_date"), QString("1"));
        // The sent, printed and deposited flags of a new period row all start at 0, and it has no
        // send date.
        QCOMPARE(sql("select \"enviado\" || '/' || \"impresion\" || '/' || \"depositado\" from \"enviado\""),
                 QString("0/0/0"));
        QCOMPARE(sql("select count(*) from \"enviado\" where \"fecha_envio\" is null"), QString("1"));
        // The window's transaction is no longer active once the save finishes.
        QVERIFY(!w->tliq.active());
    }

    // Large salaries keep their exact fourth decimal from the worksheet to the database.
    void largeSalariesAreStoredExactly() {
        open();
        typeInCell(0, "sueldo", "4000000.02");  // non-member: 1.5 % is 60000.0003
        typeInCell(1, "sueldo", "1234567.89");  // member: 24691.3578 and 18518.51835, a tie
        w->periodo->setText("0324");
        modal::clearLog();
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QCOMPARE(messages(), QStringList{"La liquidacion se grabo con exito!!!"});
        auto line = [&](const QString& cuil, const QString& col) {
            return sql(QString("select cast(\"%1\" as varchar(30)) from \"liquidacion\" where \"periodo\" = '0324' "
                               "and \"cuil\" = '%2'")
                           .arg(col, cuil));
        };
        QCOMPARE(line("20044444445", "sueldo"), QString("4000000.0200"));
        QCOMPARE(line("20044444445", "contribucion_solidaria"), QString("60000.0003"));
        QCOMPARE(line("20111111112", "cuota_sindical"), QString("24691.3578"));
        QCOMPARE(line("20111111112", "contribucion_solidaria"), QString("18518.5184"));  // ties to even
        // 60000.0003 -> 60000.00, + 43209.87615 -> 103209.88
        QCOMPARE(sql("select cast(\"importe\" as varchar(30)) from \"enviado\""), QString("103209.8800"));
    }

    // The salary still being typed when "Grabar liquidacion" is clicked is computed first.
    void saveStraightFromAnOpenCell() {
        open();
        // Key_unknown leaves the salary editor open, as when the user goes straight to the button.
        typeInCell(1, "sueldo", "1000", Qt::Key_unknown);
        QVERIFY(w->JvDBGrid1->activeEditor());
        w->periodo->setText("0424");
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        // Clicking the button closed the editor and posted its value before saving.
        QVERIFY(!w->JvDBGrid1->activeEditor());
        QCOMPARE(messages().last(), QString("La liquidacion se grabo con exito!!!"));
        // The stored cuota and contribution are the ones computed from the salary left in the open
        // editor.
        QCOMPARE(sql("select cast(\"cuota_sindical\" as varchar(30)) || '/' || cast(\"contribucion_solidaria\" as "
                     "varchar(30)) "
                     "from \"liquidacion\" where \"cuil\" = '20111111112'"),
                 QString("20.0000/15.0000"));
        // 20 + 15 = 35, the total stored on the period row.
        QCOMPARE(sql("select cast(\"importe\" as varchar(30)) from \"enviado\""), QString("35.0000"));
    }

    // Freeing the window while a cell is being typed into: no exit rule on a half-freed
    // window, and nothing written.
    void closingWithACellOpenSavesNothing() {
        open();
        // The editor stays open while the window is destroyed.
        typeInCell(1, "sueldo", "1000", Qt::Key_unknown);
        QVERIFY(w->JvDBGrid1->activeEditor());
        w.reset();
        // Nothing was written to the liquidation table.
        QCOMPARE(testdb::count(app->localDb(), "liquidacion"), 0);
    }

    // Closing a worksheet whose lines changed since they were loaded or saved asks first, with
    // "No" the default: the window and its lines stay. By "Salir" or by closing the window.
    void closingWithUnsavedLinesAsks_data() {
        // tipear types a salary first, grabar saves it, conSalir closes with the Salir button
        // rather than close(), respuesta is the index answered to the question (0 "Si", 1 "No"),
        // pregunta says whether the question is expected and cerrada whether the window ends
        // hidden.
        QTest::addColumn<bool>("tipear");
        QTest::addColumn<bool>("grabar");
        QTest::addColumn<bool>("conSalir");
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<bool>("pregunta");
        QTest::addColumn<bool>("cerrada");
        QTest::newRow("untouched") << false << false << true << 1 << false << true;
        QTest::newRow("typed, Salir, No") << true << false << true << 1 << true << false;
        QTest::newRow("typed, closed, No") << true << false << false << 1 << true << false;
        QTest::newRow("typed, Salir, Si") << true << false << true << 0 << true << true;
        QTest::newRow("typed and saved") << true << true << true << 1 << false << true;
    }
    void closingWithUnsavedLinesAsks() {
        QFETCH(bool, tipear);
        QFETCH(bool, grabar);
        QFETCH(bool, conSalir);
        QFETCH(int, respuesta);
        QFETCH(bool, pregunta);
        QFETCH(bool, cerrada);
        open();
        w->setAttribute(Qt::WA_DeleteOnClose, false);  // the test owns it
        if (tipear) typeInCell(1, "sueldo", "1000");
        if (grabar) QTest::mouseClick(w->Button2, Qt::LeftButton);
        // Questions get respuesta; any other message gets 0.
        modal::setResponder([&](const modal::Request& r) { return r.kind == modal::Kind::Choice ? respuesta : 0; });
        modal::clearLog();
        if (conSalir)
            QTest::mouseClick(w->Button1, Qt::LeftButton);
        else
            w->close();
        if (pregunta) {
            QCOMPARE(messages(),
                     QStringList{QString::fromUtf8("La liquidacion tiene cambios sin grabar. ¿Salir sin grabar?")});
            QCOMPARE(modal::log()[0].kind, modal::Kind::Choice);
            QCOMPARE(modal::log()[0].buttons, (QStringList{"Si", "No"}));
            QCOMPARE(modal::log()[0].defaultButton, 1);
        } else {
            QVERIFY2(modal::log().empty(), qPrintable(messages().join('|')));
        }
        QCOMPARE(w->isVisible(), !cerrada);
        // A window kept open still holds the typed salary.
        if (!cerrada) QCOMPARE(cell(1, rxliq::sueldo), dec("1000"));
    }

    void saveRefusesAShortPeriod() {
        open();
        // A three-character period is refused before anything is written.
        w->periodo->setText("012");
        modal::clearLog();
        // Calls the save slot directly instead of clicking, so the click's focus change does not
        // run the period box's own check first.
        w->Button2Click();
        QCOMPARE(messages(), QStringList{"Debe tener un periodo cargado para continuar"});
        QVERIFY(w->periodo->hasFocus());
        QCOMPARE(testdb::count(db(), "liquidacion"), 0);
        QCOMPARE(testdb::count(db(), "enviado"), 0);
    }

    void saveRefusesAMonthOutOfRange() {
        open();
        // Month 13 and month 0 are both refused, with one message each.
        for (const char* p : {"1319", "0019"}) {
            w->periodo->setText(p);
            modal::clearLog();
            w->Button2Click();
            QCOMPARE(messages().size(), 1);
            QVERIFY(messages()[0] == "El mes no puede ser mayor a 12" ||
                    messages()[0] == "Debe ingresar un periodo correcto (ej. 0118) ");
        }
        QCOMPARE(testdb::count(db(), "liquidacion"), 0);
        QCOMPARE(testdb::count(db(), "enviado"), 0);
    }

    void replacingAPeriodAsksFirst_data() {
        // sent is the period row's sent flag; answer is the index given to the question, 0 "Si"
        // and 1 "No".
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("answer");
        QTest::newRow("saved, No") << 0 << 1;
        QTest::newRow("saved, Si") << 0 << 0;
        QTest::newRow("sent, No") << 1 << 1;
        QTest::newRow("sent, Si") << 1 << 0;
    }
    void replacingAPeriodAsksFirst() {
        QFETCH(int, sent);
        QFETCH(int, answer);
        // What the period held: 5 lines (more than the worksheet has) and its row.
        QString old;
        // Five stored lines for the period under CUILs that no employee record has, more than the
        // worksheet's three.
        for (int i = 0; i < 5; ++i)
            old += QString("insert into \"liquidacion\" values ('0324','2000000000%1',1,1,1,1,1,0);").arg(i);
        old += QString("insert into \"enviado\" values ('0324','2024-04-01',5,%1,%2,%1,0);")
                   .arg(sent)
                   .arg(sent ? "'2024-04-02'" : "null");
        testdb::exec(db(), old);
        open();
        typeInCell(0, "sueldo", "1000");
        w->periodo->setText("0324");
        modal::clearLog();
        modal::setResponder([answer](const modal::Request& r) { return r.kind == modal::Kind::Choice ? answer : 0; });
        // The save finds the period already stored and asks before replacing it; the caption and
        // text differ depending on whether it was sent.
        w->Button2Click();

        QVERIFY(!modal::log().empty());
        const modal::Request& q = modal::log()[0];
        QCOMPARE(q.kind, modal::Kind::Choice);
        QCOMPARE(q.caption, sent ? QString("Liquidacion enviada") : QString("Liquidacion existente"));
        QCOMPARE(
            q.text,
            sent ? QString("Este periodo ya fue liquidado y enviado.Reemplaza la liquidacion anterior con esta nueva?")
                 : QString("Este periodo ya fue liquidado.Reemplaza la liquidacion anterior con esta nueva?"));
        QCOMPARE(q.buttons, (QStringList{"Si", "No"}));
        QCOMPARE(q.defaultButton, 1);
        // "No" leaves the five old lines and the old period row exactly as they were, with no
        // further message.
        if (answer == 1) {
            QCOMPARE(modal::log().size(), size_t(1));
            QCOMPARE(testdb::count(db(), "liquidacion", "\"periodo\" = '0324'"), 5);
            QCOMPARE(sql("select \"enviado\" || '/' || \"fecha_liq\" from \"enviado\""),
                     QString("%1/2024-04-01").arg(sent));
        } else {
            // "Si" replaces the old lines with the worksheet's three and resets the period row's
            // flags and send date.
            QCOMPARE(modal::log().back().text, QString("La liquidacion se grabo con exito!!!"));
            QCOMPARE(testdb::count(db(), "liquidacion", "\"periodo\" = '0324'"), 3);
            QCOMPARE(testdb::count(db(), "enviado"), 1);
            QCOMPARE(sql("select \"enviado\" || '/' || \"impresion\" from \"enviado\""), QString("0/0"));
            QCOMPARE(sql("select count(*) from \"enviado\" where \"fecha_envio\" is null"), QString("1"));
        }
        QVERIFY(!w->tliq.active());
    }

    // The question is the program's own choice box: information type, "No" focused, and
    // pressing "No" there writes nothing.
    void replaceQuestionIsTheChoiceDialog() {
        testdb::exec(db(),
                     "insert into \"liquidacion\" values ('0324','20111111112',500,10,7.5,0,0,0);"
                     "insert into \"enviado\" values ('0324','2024-04-01',17.5,0,null,0,0);");
        open();
        typeInCell(0, "sueldo", "1000");
        w->periodo->setText("0324");
        // With no responder the real dialog runs its own modal loop.
        modal::clearResponder();  // the real dialog
        modal::clearLog();
        int type = -1;
        QString caption, focused;
        // Answers the dialog as soon as it is up, as a user would.
        QTimer poll;
        // The timer fires from inside that modal loop and waits until the dialog is visible and
        // active before touching it.
        connect(&poll, &QTimer::timeout, [&] {
            auto* d = qobject_cast<TFormaDialogo*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || !d->isActiveWindow()) return;
            poll.stop();
            type = d->messageType();
            caption = d->windowTitle();
            if (auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget())) focused = b->text();
            // Space presses whichever button has the focus, so the test proves the default is "No"
            // by what gets written.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // presses the focused button
            if (d->isVisible()) d->done(0);                               // never left hanging
        });
        // An interval of 0 makes it fire on every pass of the event loop.
        poll.start(0);
        w->Button2Click();
        // The dialog is of the information type.
        QCOMPARE(type, int(mtInformation));
        QCOMPARE(caption, QString("Liquidacion existente"));
        QCOMPARE(focused, QString("No"));
        QCOMPARE(messages(),
                 QStringList{"Este periodo ya fue liquidado.Reemplaza la liquidacion anterior con esta nueva?"});
        // The old line is still there, unchanged, and no other was added.
        QCOMPARE(sql("select cast(\"sueldo\" as varchar(30)) from \"liquidacion\""), QString("500.0000"));
        QCOMPARE(testdb::count(db(), "liquidacion"), 1);
        QVERIFY(!w->tliq.active());
    }

    // A statement that fails halfway (here a record locked by another transaction) leaves the
    // stored period exactly as it was, now and after the window is closed.
    void aFailedSaveWritesNothing() {
        testdb::exec(db(),
                     "insert into \"liquidacion\" values ('0324','20111111112',500,10,7.5,0,0,0);"
                     "insert into \"enviado\" values ('0324','2024-04-01',17.5,0,null,0,0);");
        open();
        typeInCell(0, "sueldo", "1000");
        w->periodo->setText("0324");
        // 0 to every request: "Si" to the question.
        modal::setResponder([](const modal::Request&) { return 0; });

        // A second transaction on the same connection updates the employee's record and keeps it
        // locked until it is rolled back.
        db::Transaction other(DataModule1->ibd1);
        db::Statement lock(DataModule1->ibd1, other);
        // ALVAREZ's line has no cuota now, so the save must clear the flag of a locked record.
        lock.setSql("update \"legajos\" set \"nombre\" = \"nombre\" where \"cuil\" = '20111111112'");
        lock.execute();

        modal::clearLog();
        w->Button2Click();
        // The fixed first line, then the cause in Spanish with the engine's text under "Detalle:".
        QVERIFY2(modal::log().back().text.startsWith("Se produjo un error no se grabo la liquidacion!!!\n" +
                                                     db::fraseDeCausa(db::CausaError::DatosEnUso) + "\n\nDetalle:\n"),
                 qPrintable(modal::log().back().text));
        // After the failure the window's transaction is not left active.
        QVERIFY(!w->tliq.active());
        // The lock is released only after the save has failed.
        other.rollback();
        w.reset();  // the window's transaction would commit if it were still active

        // The period's single old line, its amount and the employee's membership flag are all as
        // they were before the save.
        QCOMPARE(testdb::count(db(), "liquidacion", "\"periodo\" = '0324'"), 1);
        QCOMPARE(sql("select cast(\"sueldo\" as varchar(30)) from \"liquidacion\""), QString("500.0000"));
        QCOMPARE(sql("select cast(\"importe\" as varchar(30)) from \"enviado\""), QString("17.5000"));
        QCOMPARE(sql("select \"afiliado\" from \"legajos\" where \"cuil\" = '20111111112'"), QString("1"));
    }

    // The disk fills up during the save: the message names it, and nothing of the save stays.
    void aFullDiskIsNamedUnderTheFirstLine() {
        // A small file system of 4096 units; the test is skipped where it cannot be mounted.
        DiscoChico disco(4096);
        if (!disco.montado()) QSKIP(qPrintable(disco.porQueNo()));
        // The connection is closed before the database file is copied onto the small disk.
        DataModule1->ibd1.close();
        const QString base = disco.filePath("norvalia.fdb");
        QVERIFY(QFile::copy(db(), base));
        QVERIFY(QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Enough employees that their lines need pages the full disk cannot give.
        testdb::exec(base,
                     "insert into \"legajos\" (\"cuil\", \"nombre\", \"afiliado\", \"motivo_baja\") "
                     "select first 3000 '9' || lpad(row_number() over (), 10, '0'), 'EMPLEADO', 1, -1 "
                     "from rdb$types a cross join rdb$types b");
        // The application's connection now points at the copy on the small disk.
        DataModule1->ibd1.setDatabaseName(base);
        DataModule1->ibd1.open();
        // Fills the remaining space, so the save runs out of disk when it writes.
        QVERIFY(disco.llenar());

        open();
        typeInCell(0, "sueldo", "1000");
        w->periodo->setText("0324");
        modal::setResponder([](const modal::Request&) { return 0; });
        modal::clearLog();
        w->Button2Click();
        // An empty log yields an empty string so the check below fails with a readable message
        // instead of crashing.
        const QString texto = modal::log().empty() ? QString() : modal::log().back().text;
        QVERIFY2(texto.startsWith("Se produjo un error no se grabo la liquidacion!!!\n" +
                                  db::fraseDeCausa(db::CausaError::DiscoLleno) + "\n\nDetalle:\n"),
                 qPrintable(texto));
        QVERIFY(!w->tliq.active());
        w.reset();
        // The connection is closed before counting straight from the file.
        DataModule1->ibd1.close();
        QCOMPARE(testdb::count(base, "liquidacion"), 0);
        QCOMPARE(testdb::count(base, "enviado"), 0);
    }

    void recallTakesTheGreatestPeriod() {
        // Two stored periods; the test expects the lines stored under 1218 to be recalled, not
        // those of 0119.
        testdb::exec(db(),
                     "insert into \"enviado\" values ('0119','2019-02-01',1,0,null,0,0);"
                     "insert into \"enviado\" values ('1218','2019-01-05',1,0,null,0,0);"
                     "insert into \"liquidacion\" values ('0119','20111111112',9,9,9,9,9,0);"
                     // 1218: ALVAREZ without cuota (so no longer a member), BENITEZ with one,
                     // CASTRO who has left since, and someone whose record is gone.
                     "insert into \"liquidacion\" values ('1218','20111111112',1000,0,15,0,0,0);"
                     "insert into \"liquidacion\" values ('1218','20222222223',2000,40,30,5.5,-1.25,0);"
                     "insert into \"liquidacion\" values ('1218','20333333334',500,0,7.5,0,0,0);"
                     "insert into \"liquidacion\" values ('1218','20999999990',100,0,1.5,0,0,0);");
        open();
        typeInCell(0, "servicios", "3");  // DIAZ is not in 1218 and keeps this
        w->periodo->setText("0219");
        modal::clearLog();
        // Button3 recalls a stored period into the worksheet.
        QTest::mouseClick(w->Button3, Qt::LeftButton);
        QVERIFY(modal::log().empty());
        // The period typed in the box stays; only the lines are recalled.
        QCOMPARE(w->periodo->text(), QString("0219"));
        // Three active employees plus two appended lines: the employee who has left and a CUIL
        // with no record.
        QCOMPARE(w->Rxliq->recordCount(), 5);

        QCOMPARE(cell(0, rxliq::servicios), dec("3"));
        // The recalled salary and contribution replace the row's empty ones.
        QCOMPARE(cell(1, rxliq::sueldo), dec("1000"));
        QCOMPARE(cell(1, rxliq::cont_sol), dec("15"));
        QVERIFY(!member(1));  // the rule on posting: no cuota, no member
        QCOMPARE(cell(2, rxliq::cta_sind), dec("40"));
        QCOMPARE(cell(2, rxliq::total), dec("74.25"));  // 40 + 30 + 5.5 - 1.25
        QVERIFY(member(2));
        QCOMPARE(w->Rxliq->asString(3, rxliq::cuil), QString("20-33333333-4"));
        QCOMPARE(w->Rxliq->asString(3, rxliq::nombre), QString("CASTRO CARLA"));
        QCOMPARE(w->Rxliq->asString(4, rxliq::cuil), QString("20-99999999-0"));
        // A CUIL with no employee record gets an empty name.
        QCOMPARE(w->Rxliq->asString(4, rxliq::nombre), QString());
        QCOMPARE(cell(4, rxliq::cont_sol), dec("1.5"));

        QCOMPARE(w->FloatEdit1->text(), QString("40.00"));
        // 15 + 30 + 7.5 + 1.5 = 54.
        QCOMPARE(w->FloatEdit2->text(), QString("54.00"));
        // 3 typed for the first row + 5.5 recalled = 8.5.
        QCOMPARE(w->FloatEdit3->text(), QString("8.50"));
        QCOMPARE(w->FloatEdit5->text(), QString("-1.25"));
        // 40 + 54 + 8.5 - 1.25 = 101.25.
        QCOMPARE(w->FloatEdit4->text(), QString("101.25"));
        QVERIFY(!w->tliq.active());

        // Saved under the new period, the appended lines are stored too.
        w->Button2Click();
        // All five rows, the appended ones included, are stored under the new period.
        QCOMPARE(testdb::count(db(), "liquidacion", "\"periodo\" = '0219'"), 5);
    }

    void recallWithNothingSaved() {
        open();
        modal::clearLog();
        // With no period stored, the recall only reports it.
        w->Button3Click();
        QCOMPARE(messages(), QStringList{"No hay ningun periodo anterior liquidado!!!"});
        // The worksheet keeps its three loaded rows.
        QCOMPARE(w->Rxliq->recordCount(), 3);
        QVERIFY(!w->tliq.active());
    }
};

// Creates the application and runs each private slot as a test, with init and cleanup around every
// one.
QTEST_MAIN(LiquidacionTest)
#include "liquidacion_test.moc"
