/*
 * Exercises the deposit-slip print window TFimpboleta against a local database rebuilt for each
 * test, holding a company row and three periods of the enviado table. The tests check the grid's
 * listing and layout, printing the chosen row through a captured preview and PDF, the notice when
 * the amount is too large for a bar code, and the refusals for an empty list, a missing company
 * row and a missing report template. PrintCapture records preview titles and saves into a PDF in
 * the temporary folder, and pdfcheck reads that PDF back for its text and bar codes. After a
 * successful print, the period's impresion column and its Impreso check are set and the timpb
 * query is inactive.
 */
#include <QLocale>
#include <QPointer>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "modal/modal.h"
#include "report/report.h"
#include "support/caption.h"
#include "support/pdfcheck.h"
#include "support/printcapture.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "boletas/boleta_print.h"
#include "reglas/boleta.h"
#include "boletas/impboleta.h"

class ImpBoletaTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // Holds the PDFs the captures write; it outlives each test, so every test writes to a file
    // name of its own.
    QTemporaryDir out;

    void addCompany() {
        testdb::exec(app->localDb(),
                     "insert into \"empresa\" values ('30712345679','COOP EL TRIGO LTDA','SAN MARTIN "
                     "100','LPL','4000','a@b.c')");
    }
    // Periods are mmaa text, with the columns in the order the grid shows them: period,
    // liquidation date, amount, sent, send date, printed, deposited. So 1223 is sent and
    // unprinted, 0324 is unsent and deposited, and 0124 is already printed.
    void addPeriods() {
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('0124','2024-02-05',500,1,'2024-02-10',1,0);"
                     "insert into \"enviado\" values ('1223','2024-01-05',1234.5,1,'2024-01-08',0,0);"
                     "insert into \"enviado\" values ('0324','2024-04-03',1234.5,0,null,0,1)");
    }
    // Returns the stored column as text, so the tests compare it with "0" and "1".
    QString impresion(const QString& periodo) {
        return testdb::scalar(app->localDb(),
                              "select \"impresion\" from \"enviado\" where \"periodo\" = '" + periodo + "'");
    }
    // visualRect is in viewport coordinates, so the click goes to the viewport rather than the
    // grid and lands in the middle of that row's period cell.
    static void clickRow(TFimpboleta* w, int row) {
        const QRect cell = w->JvDBGrid1->visualRect(w->Rxb->index(row, TFimpboleta::ColPeriodo));
        QTest::mouseClick(w->JvDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    }

private slots:
    void initTestCase() {
        // Spanish (Argentina) formats give the comma decimals, dot thousands and day-first dates
        // that are checked below, for example 1234.5 shown as 1.234,50.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
        report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
    }
    void init() { app = std::make_unique<TestApp>(); }
    void cleanup() {
        app.reset();
        // One test points the templates at an empty folder; restoring the folder here keeps later
        // tests from inheriting it.
        report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
    }

    void listsEveryPeriodInDescendingOrderOfItsText() {
        addPeriods();
        TFimpboleta w(nullptr);
        QCOMPARE(w.objectName(), QString("Fimpboleta"));
        QCOMPARE(w.windowTitle(), QString("Impresion Boleta de Deposito"));
        QVERIFY(w.testAttribute(Qt::WA_DeleteOnClose));
        QStandardItemModel* m = w.Rxb;
        QCOMPARE(m->rowCount(), 3);
        // "mmaa" text order: the month decides before the year.
        QCOMPARE(m->item(0, TFimpboleta::ColPeriodo)->text(), QString("12/2023"));
        QCOMPARE(m->item(1, TFimpboleta::ColPeriodo)->text(), QString("03/2024"));
        QCOMPARE(m->item(2, TFimpboleta::ColPeriodo)->text(), QString("01/2024"));
        QCOMPARE(m->item(0, TFimpboleta::ColImporte)->text(), QString("1.234,50"));
        QCOMPARE(m->item(0, TFimpboleta::ColFechaLiq)->text(), QString("05/01/2024"));
        QCOMPARE(m->item(0, TFimpboleta::ColFechaE)->text(), QString("08/01/2024"));
        QCOMPARE(m->item(1, TFimpboleta::ColFechaE)->text(), QString());  // not sent: no date
        auto checked = [m](int row, int col) { return m->item(row, col)->checkState() == Qt::Checked; };
        QVERIFY(checked(0, TFimpboleta::ColEnviado) && !checked(1, TFimpboleta::ColEnviado));
        QVERIFY(checked(2, TFimpboleta::ColImpreso) && !checked(0, TFimpboleta::ColImpreso));
        QVERIFY(checked(1, TFimpboleta::ColDepositado) && !checked(2, TFimpboleta::ColDepositado));
        QCOMPARE(m->horizontalHeaderItem(TFimpboleta::ColEnviado)->text(), QString("Env."));
        QCOMPARE(captionVisible(w.Button1), QString("Imprimir"));
        QCOMPARE(captionVisible(w.Button2), QString("Salir"));
        QCOMPARE(w.Button1->focusPolicy(), Qt::ClickFocus);

        // Every title and value shows whole ("12/2023", not "12/2..."), never narrower than
        // the grid's own widths, and the grid still fits the window without scrolling sideways.
        const int widths[TFimpboleta::ColCount] = {48, 71, 102, 32, 74, 48, 93};
        for (int c = 0; c < TFimpboleta::ColCount; ++c) {
            const int width = w.JvDBGrid1->columnWidth(c);
            QVERIFY2(width >= widths[c], qPrintable(QString::number(c)));
            const QAbstractItemView* grid = w.JvDBGrid1;
            // Each column must also be at least as wide as the grid's size hint for its contents
            // and the header's size hint for its title; each failure message names the first row's
            // value or the title.
            QVERIFY2(width >= grid->sizeHintForColumn(c), qPrintable(m->item(0, c)->text()));
            QVERIFY2(width >= w.JvDBGrid1->horizontalHeader()->sectionSizeHint(c),
                     qPrintable(m->horizontalHeaderItem(c)->text()));
        }
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Checked only once the window is exposed, because the scroll bar's visibility depends on
        // the real layout.
        QVERIFY(!w.JvDBGrid1->horizontalScrollBar()->isVisible());
    }

    void printsTheSlipOfTheChosenRowAndMarksItPrinted() {
        addCompany();
        addPeriods();
        // Installed before the window exists, so the print started by the click is captured into
        // ventana.pdf instead of being shown.
        PrintCapture capture{out.filePath("ventana.pdf")};
        capture.install();
        auto* w = new TFimpboleta(nullptr);
        w->hoy = QDate(2024, 4, 15);  // 03/2024 on its due date: the plain slip
        // The window lives on the heap and deletes itself on close; the QPointer turns null at
        // that point, which is what the last step waits for.
        QPointer<TFimpboleta> guard(w);
        w->show();
        // Row 1 of the sorted grid is 03/2024.
        clickRow(w, 1);
        QTest::mouseClick(w->findChild<QPushButton*>("Button1"), Qt::LeftButton);

        QCOMPARE(capture.previewTitles, QStringList{"Impresion Boleta"});
        QCOMPARE(capture.saves, 1);
        const QString text = pdfcheck::text(capture.pdfPath);
        // The expected bar content, built from the data: the company number, month 03, year 2024,
        // the whole amount 1234 padded to six digits, then the cents 50.
        const QString barra =
            "30712345679"
            "03"
            "2024"
            "001234"
            "50";
        for (const QString& field : {QString("COOP EL TRIGO LTDA"), QString("30712345679"), QString("03/2024"),
                                     QString("15/04/2024"), QString("1.234,50"), barra})
            QVERIFY2(text.contains(field), qPrintable(field + " not in:\n" + text));
        // The same bar is expected on each of the three copies the PDF carries.
        QCOMPARE(pdfcheck::barcodes(capture.pdfPath, 3), QStringList({barra, barra, barra}));

        // Only the printed period is marked: 0324 now holds 1, 1223 keeps 0, and the grid's
        // Impreso box on row 1 follows.
        QCOMPARE(impresion("0324"), QString("1"));
        QCOMPARE(impresion("1223"), QString("0"));
        QCOMPARE(w->Rxb->item(1, TFimpboleta::ColImpreso)->checkState(), Qt::Checked);
        QVERIFY(!w->timpb.active());

        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QTRY_VERIFY(guard.isNull());  // Salir closes, and closing frees the window
    }

    // A deposit of today's size: the bar code cannot state it, so the slip carries none and
    // says why, on screen before the preview and on each copy; the due date is the month after.
    void aDepositAboveTheBarCodeLimitPrintsANoticeInstead() {
        addCompany();
        // The whole part 3021326 has seven digits, one more than the six-digit amount field the
        // bar held in the previous test.
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('1026','2026-11-02',3021326.48,1,'2026-11-05',0,0)");
        PrintCapture capture{out.filePath("grande.pdf")};
        capture.install();
        TFimpboleta w(nullptr);
        w.hoy = QDate(2026, 11, 15);  // on its due date: the plain slip
        w.show();
        clickRow(&w, 0);
        // Cleared just before the click, so the log holds only what printing shows.
        modal::clearLog();
        QTest::mouseClick(w.findChild<QPushButton*>("Button1"), Qt::LeftButton);

        QStringList avisos;
        for (const modal::Request& r : modal::log())
            if (r.kind == modal::Kind::Message) avisos << r.text;
        // The notice first; what follows is the preview's own word on the saved PDF.
        QVERIFY(!avisos.isEmpty());
        QCOMPARE(avisos.first(), boleta::avisoSinBarra());
        QCOMPARE(avisos.count(boleta::avisoSinBarra()), 1);
        QCOMPARE(capture.saves, 1);
        const QString text = pdfcheck::text(capture.pdfPath);
        // Each figure appears once per copy: the amount, the due date and the notice three times
        // each, and no bar code is read at all.
        QCOMPARE(text.count("3.021.326,48"), 3);
        QCOMPARE(text.count("15/11/2026"), 3);
        QCOMPARE(text.count(QString::fromUtf8("no lleva código de barras")), 3);
        QCOMPARE(pdfcheck::barcodes(capture.pdfPath, 3), QStringList());
        QCOMPARE(impresion("1026"), QString("1"));
    }

    void doesNothingOnAnEmptyList() {
        addCompany();
        PrintCapture capture{out.filePath("vacio.pdf")};
        capture.install();
        TFimpboleta w(nullptr);
        w.show();
        // With no rows there is nothing to print: no message, no preview, and the query is not
        // left open.
        QCOMPARE(w.Rxb->rowCount(), 0);
        QTest::mouseClick(w.Button1, Qt::LeftButton);
        QVERIFY(modal::log().empty());
        QVERIFY(!w.timpb.active());
    }

    void withoutCompanyDataNothingIsPrinted() {
        addPeriods();
        PrintCapture capture{out.filePath("sin.pdf")};
        capture.install();
        TFimpboleta w(nullptr);
        // Called directly, with no row clicked; the missing empresa row stops the print with one
        // message before any preview, and nothing is marked as printed.
        w.Button1Click();
        QCOMPARE(int(modal::log().size()), 1);
        QCOMPARE(modal::log()[0].text, faltaEmpresaTexto());
        QVERIFY(capture.previewTitles.isEmpty());
        QCOMPARE(impresion("1223"), QString("0"));
        QCOMPARE(w.Rxb->item(0, TFimpboleta::ColImpreso)->checkState(), Qt::Unchecked);
    }

    void aMissingTemplateIsReportedAndThePeriodStaysUnprinted() {
        addCompany();
        addPeriods();
        QTemporaryDir empty;
        // Templates are looked for in an empty folder, so boleta.rep is missing; the single
        // message names its full path.
        report::setTemplateFolder(empty.path());
        PrintCapture capture{out.filePath("nada.pdf")};
        capture.install();
        TFimpboleta w(nullptr);
        w.hoy = QDate(2024, 1, 15);  // 12/2023 on its due date
        w.Button1Click();
        QCOMPARE(int(modal::log().size()), 1);
        QVERIFY(modal::log()[0].text.contains(QDir(empty.path()).filePath("boleta.rep")));
        QCOMPARE(impresion("1223"), QString("0"));
        QVERIFY(!w.timpb.active());
    }
};

QTEST_MAIN(ImpBoletaTest)
#include "impboleta_test.moc"
