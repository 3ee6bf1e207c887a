/*
 * Tests slip printing from the send window (`imprimirBoleta`) and the employee record report
 * rendered straight to PDF. `PrintCapture` diverts each print preview into a PDF file whose text
 * and barcodes are then checked. `init` builds a fresh application with two `enviado` periods,
 * `0324` and `0224`, and `cleanup` drops it. The tests also check that printing marks only the
 * printed period in `impresion`, that missing company data stops the print with a single message,
 * and that the record preview file is left readable by its owner only.
 */
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/modulo_database.h"
#include "data/money.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "report/report.h"
#include "support/modo.h"
#include "support/pdfcheck.h"
#include "support/printcapture.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "boletas/boleta_print.h"

// The slip printed from the send window, and the employee record template.
class BoletaPrintTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // Shared by every test, so each test writes under its own file name.
    QTemporaryDir out;

    void addCompany() {
        testdb::exec(app->localDb(),
                     "insert into \"empresa\" values ('30712345679','COOP EL TRIGO LTDA','SAN MARTIN "
                     "100','LPL','4000','a@b.c')");
    }
    // Returns the `impresion` column of the `enviado` row for the period as text; both seeded rows
    // read "0" until printed.
    QString impresion(const QString& periodo) {
        return testdb::scalar(app->localDb(),
                              "select \"impresion\" from \"enviado\" where \"periodo\" = '" + periodo + "'");
    }
    // Extracts the PDF text once and checks each field in turn, naming the missing field and the
    // full text on failure.
    void expectInPdf(const QString& pdf, const QStringList& fields) {
        const QString text = pdfcheck::text(pdf);
        for (const QString& f : fields) QVERIFY2(text.contains(f), qPrintable(f + " not in:\n" + text));
    }

private slots:
    // Under this umask, new files are readable by others, so the 0600 mode checked below must come
    // from the preview code itself.
    void initTestCase() {
        ::umask(022);  // what a desktop session usually has: new files readable by everyone
        // Sets the Spanish (Argentina) locale so amounts print with a decimal comma and thousands
        // dots, for example 1234.5 as "1.234,50".
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
        report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
    }
    void init() {
        app = std::make_unique<TestApp>();
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('0324','2024-04-03',99.9,1,'2024-04-05',0,0);"
                     "insert into \"enviado\" values ('0224','2024-03-03',10,1,'2024-03-05',0,0)");
    }
    void cleanup() { app.reset(); }

    void sendWindowSlipUsesThePeriodBoxAndTheDepositAmount() {
        addCompany();
        PrintCapture capture{out.filePath("envio.pdf")};
        capture.install();
        QVERIFY(imprimirBoleta(nullptr, "0324", db::Money::parse("1234.5")));
        QCOMPARE(capture.previewTitles, QStringList{"Impresion Boleta"});
        // The barcode joins the company id, the period as MM/YYYY ("0324" becomes "03/2024"), six
        // digits of whole pesos and two of cents: 1234.5 gives "001234" and "50".
        const QString barra =
            "30712345679"
            "03/2024"
            "001234"
            "50";
        // The date "15/04/2024" is the 15th of the month after period 0324, as "15/01/2025" is for
        // 1224 below.
        expectInPdf(capture.pdfPath, {"COOP EL TRIGO LTDA", "30712345679", "0324", "15/04/2024", "1.234,50", barra});
        // The slip carries the same barcode three times.
        QCOMPARE(pdfcheck::barcodes(capture.pdfPath, 3), QStringList({barra, barra, barra}));
        QCOMPARE(impresion("0324"), QString("1"));
        // Only the printed period is marked; the other period's row stays at 0.
        QCOMPARE(impresion("0224"), QString("0"));
    }

    void withoutAnAmountThePeriodsOwnAmountIsPrinted() {
        addCompany();
        PrintCapture capture{out.filePath("importe.pdf")};
        capture.install();
        // With no amount given, the period row's own amount of 99.9 is printed, giving "99,90" and
        // "000099" plus "90" in the barcode.
        QVERIFY(imprimirBoleta(nullptr, "0324"));
        expectInPdf(capture.pdfPath, {"99,90",
                                      "30712345679"
                                      "03/2024"
                                      "000099"
                                      "90"});
        QCOMPARE(impresion("0324"), QString("1"));
    }

    void theCallersTransactionIsCommittedAndEnded() {
        addCompany();
        PrintCapture capture{out.filePath("tr.pdf")};
        capture.install();
        db::Transaction texporta(DataModule1->ibd1);
        // The print is passed the caller's open transaction, which must be inactive once the call
        // returns.
        QVERIFY(imprimirBoleta(nullptr, "1224", db::Money(), &texporta));
        QVERIFY(!texporta.active());
        expectInPdf(capture.pdfPath, {"15/01/2025", "0,00",
                                      "30712345679"
                                      "12/2024"
                                      "000000"
                                      "00"});
        // A period without a row still prints; the update simply finds nothing.
        QCOMPARE(testdb::count(app->localDb(), "enviado", "\"impresion\" = 1"), 0);
    }

    void withoutCompanyDataNothingIsPrinted() {
        PrintCapture capture{out.filePath("sin.pdf")};
        capture.install();
        // No company row was inserted, so the call returns false, logs exactly one modal message
        // and leaves the period unmarked.
        QVERIFY(!imprimirBoleta(nullptr, "0324", db::Money::parse("1")));
        QCOMPARE(int(modal::log().size()), 1);
        QCOMPARE(modal::log()[0].text, faltaEmpresaTexto());
        QCOMPARE(impresion("0324"), QString("0"));
    }

    void employeeRecordIsLookedUpByTheDashedCuil() {
        addCompany();
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" values ('20123456789','PEREZ JUAN CARLOS',0,'DNI','12345678',"
                     "'1980-05-17','LPL',0,-1,1,1,'CALLE 7 N 123','4221234','1899-12-30','2020-01-01',-1,"
                     "'jp@mail.com','0110000000000000000001','2215551234','502/07','12','SAN MARTIN 100','MDP',"
                     "'4000','jp@trabajo.com');"
                     "insert into \"legajos\" values ('27999999990','OTRA PERSONA',0,'DNI','99999999',"
                     "'1990-01-01','CAB',0,-1,0,1,'','','1899-12-30','2020-01-01',-1,'','','','','','','','','')");
        // The record is stored under the bare number 20123456789, so the report has to match the
        // dashed parameter against it.
        report::Data data;
        data.params.insert("kod", "20-12345678-9");
        const QString pdf = out.filePath("legajo.pdf");
        QVERIFY2(report::renderPdf("legajo.rep", data, pdf), qPrintable(report::lastError()));
        expectInPdf(pdf, {"PEREZ JUAN CARLOS", "20-12345678-9", "DNI 12345678", "17/05/1980", "LPL LA PLATA",
                          "MDP MAR DEL PLATA", "502/07", "COOP EL TRIGO LTDA"});
        const QString text = pdfcheck::text(pdf);
        QVERIFY(!text.contains("OTRA PERSONA"));
        // A stored date of 1899-12-30 must not appear as that date.
        QVERIFY(!text.contains("30/12/1899"));  // an empty leaving date prints empty

        // The parameter is bound, never pasted into the SQL: a quote in it finds nobody.
        data.params.insert("kod", "x' or '1'='1");
        QVERIFY2(report::renderPdf("legajo.rep", data, pdf), qPrintable(report::lastError()));
        const QString injected = pdfcheck::text(pdf);
        QVERIFY(!injected.contains("PEREZ JUAN CARLOS") && !injected.contains("OTRA PERSONA"));
    }

    void employeeRecordPreviewIsTitled() {
        PrintCapture capture{out.filePath("prev.pdf")};
        capture.install();
        report::Data data;
        data.params.insert("kod", "20-12345678-9");
        QVERIFY(report::run(nullptr, "legajo.rep", "Impresion Legajo", data));
        QCOMPARE(capture.previewTitles, QStringList{"Impresion Legajo"});
        QVERIFY(QFile::exists(capture.pdfPath));
        // The mode is checked against the umask set in `initTestCase`, under which a new file
        // would otherwise be readable by others.
        QCOMPARE(modo(capture.pdfPath), 0600u);  // an employee's record: the owner's alone
    }
};

QTEST_MAIN(BoletaPrintTest)
#include "boleta_print_test.moc"
