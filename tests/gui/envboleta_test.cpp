// The window that sends a period's deposit slip as PDF: the file in the export folder, the
// mail program given the file (through a launcher that records instead of launching), and
// the PDF's bar code read back as a bank's scanner would.
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/settings.h"
#include "modal/modal.h"
#include "report/report.h"
#include "support/caption.h"
#include "support/enlace_plantado.h"
#include "support/modo.h"
#include "support/pdfcheck.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "boletas/boleta_correo.h"
#include "boletas/boleta_print.h"
#include "boletas/envboleta.h"
#include "boletas/impboleta.h"

// Each test starts from init with a fresh TestApp, an export folder that does not exist yet and
// recording launchers in place of the mail program and the file manager. The test compares what
// was recorded, so nothing really launches.
class EnvBoletaTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // The export folder that init puts into Settings. Several tests check that it is still absent
    // when nothing should have been written.
    QString carpeta;
    // The value the recording mail launcher returns. A test sets it to false so that the mail
    // program counts as having failed.
    bool correoAnda = true;
    QList<QStringList> correos;  // program and arguments of each launch
    // The URL of each folder handed to the folder-opening launcher, in the order it was handed
    // over.
    QList<QUrl> carpetas;

    // One company row. Its CUIT, 30712345671, starts every slip file name and every bar code
    // expected below.
    void addCompany() {
        testdb::exec(app->localDb(),
                     "insert into \"empresa\" values ('30712345671','COOP EL TRIGO LTDA','SAN MARTIN "
                     "100','LPL','4000','a@b.c')");
    }
    // Three periods stored as MMYY. The window is expected to list them as 12/2023, 03/2024,
    // 01/2024, so the other tests reach 1223 through row 0 and 0324 through row 1.
    void addPeriods() {
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('0124','2024-02-05',500,1,'2024-02-10',1,0);"
                     "insert into \"enviado\" values ('1223','2024-01-05',1234.5,1,'2024-01-08',0,0);"
                     "insert into \"enviado\" values ('0324','2024-04-03',1234.5,0,null,0,1)");
    }
    // Selects a row the way a user does: it clicks the centre of the row's period cell on the
    // grid's viewport instead of setting the current index directly.
    static void clickRow(TFenvboleta* w, int row) {
        const QRect cell = w->JvDBGrid1->visualRect(w->Rxb->index(row, TFimpboleta::ColPeriodo));
        QTest::mouseClick(w->JvDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Returns the texts of every modal request logged so far, in order. The tests use it to
    // compare the whole sequence of messages and to show the messages when a check fails.
    QStringList mensajes() const {
        QStringList out;
        for (const modal::Request& r : modal::log()) out << r.text;
        return out;
    }

private slots:
    void initTestCase() {
        ::umask(022);  // what a desktop session usually has: new files readable by everyone
        // Spanish (Argentina) gives the 1.234,50 amounts and the dd/mm/yyyy dates that the texts
        // below expect.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
        // Slips are rendered from the report templates in the source tree. The missing-template
        // test points this elsewhere and then restores it.
        report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
    }
    void cleanupTestCase() { report::setTemplateFolder(QString()); }
    void init() {
        app = std::make_unique<TestApp>();
        carpeta = app->dir() + "/exportados";  // not there yet: the window creates it
        Settings s = Settings::current();
        s.exportFolder = carpeta;
        // The slip address becomes the last argument given to xdg-email. The no-mail test clears
        // it and then expects five arguments instead of six.
        s.slipEmail = "tesoreria@coop.ar";
        Settings::setCurrent(s);
        correoAnda = true;
        correos.clear();
        carpetas.clear();
        // The first launcher records the program followed by its arguments and answers with
        // correoAnda. The second records the folder URL and reports success. cleanup undoes this.
        boleta_correo::setLanzador({[this](const QString& programa, const QStringList& args) {
                                        correos << (QStringList{programa} + args);
                                        return correoAnda;
                                    },
                                    [this](const QUrl& c) {
                                        carpetas << c;
                                        return true;
                                    }});
    }
    void cleanup() {
        boleta_correo::restaurarLanzador();
        app.reset();
    }

    void listsThePeriodsAsTheSlipWindowDoes() {
        addPeriods();
        TFenvboleta w(nullptr);
        QCOMPARE(w.windowTitle(), QString("Enviar Boleta de Deposito en PDF"));
        // Delete-on-close is what lets the Salir test wait for the window to disappear.
        QVERIFY(w.testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(w.Rxb->rowCount(), 3);
        QCOMPARE(w.Rxb->item(0, TFimpboleta::ColPeriodo)->text(), QString("12/2023"));
        QCOMPARE(w.Rxb->item(1, TFimpboleta::ColPeriodo)->text(), QString("03/2024"));
        QCOMPARE(w.Rxb->item(2, TFimpboleta::ColPeriodo)->text(), QString("01/2024"));
        QCOMPARE(w.Rxb->item(0, TFimpboleta::ColImporte)->text(), QString("1.234,50"));
        QCOMPARE(captionVisible(w.Button1), QString("Enviar"));
        QCOMPARE(captionVisible(w.Button2), QString("Salir"));
        // Opening the window alone leaves no transaction active.
        QVERIFY(!w.tenvb.active());
        QVERIFY(modal::log().empty());
    }

    void writesThePdfAndOpensTheMailProgramWithIt() {
        addCompany();
        addPeriods();
        // Allocated on the heap because the window deletes itself when closed. The QPointer
        // becomes null once that happens.
        auto* w = new TFenvboleta(nullptr);
        QPointer<TFenvboleta> guard(w);
        w->show();
        clickRow(w, 1);
        QTest::mouseClick(w->Button1, Qt::LeftButton);

        // The file name is boleta, then the CUIT, then p, then the period as MMYY.
        const QString pdf = QDir(carpeta).filePath("boleta30712345671p0324.pdf");
        QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(pdf));
        QCOMPARE(w->ultimoArchivo(), pdf);
        // The company's amounts: the file and the folder made for it are the owner's alone.
        QCOMPARE(modo(pdf), 0600u);
        QCOMPARE(modo(carpeta), 0700u);
        // Exactly one launch is expected: xdg-email with the PDF attached, a subject that names
        // the period as MM/YYYY, and the configured address last.
        QCOMPARE(correos, (QList<QStringList>{{"xdg-email", "--attach", pdf, "--subject",
                                               "Boleta de deposito NORVALIA - periodo 03/2024", "tesoreria@coop.ar"}}));
        // The mail launch succeeded, so no folder is opened.
        QVERIFY(carpetas.isEmpty());
        QVERIFY2(modal::log().empty(), qPrintable(mensajes().join('|')));
        // The slip is what the slip window prints for that row; sending it marks nothing.
        const QString text = pdfcheck::text(pdf);
        for (const QString& field : {QString("COOP EL TRIGO LTDA"), QString("30712345671"), QString("03/2024"),
                                     QString("15/04/2024"), QString("1.234,50")})
            QVERIFY2(text.contains(field), qPrintable(field + " not in:\n" + text));
        // The count stays at one, the row inserted that way, which shows that sending did not mark
        // another period.
        QCOMPARE(testdb::count(app->localDb(), "enviado", "\"impresion\" = 1"), 1);
        QVERIFY(!w->tenvb.active());

        // Delete-on-close defers the deletion to the event loop, so the guard has to be polled
        // until it becomes null.
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QTRY_VERIFY(guard.isNull());
    }

    void thePdfsBarCodeScansAsTheSlipsDigits() {
        // Rendering the page and decoding the bar code need both external tools. Without them the
        // test is skipped rather than failed.
        if (QStandardPaths::findExecutable("pdftoppm").isEmpty() || QStandardPaths::findExecutable("zbarimg").isEmpty())
            QSKIP("pdftoppm or zbarimg is not installed");
        addCompany();
        addPeriods();
        TFenvboleta w(nullptr);
        w.show();
        clickRow(&w, 0);
        // Calls the slot directly with row 0, 12/2023, selected.
        w.Button1Click();
        const QString pdf = QDir(carpeta).filePath("boleta30712345671p1223.pdf");
        QCOMPARE(w.ultimoArchivo(), pdf);
        // The expected digits are the CUIT, the month 12, the year 2023 and then the amount
        // 1234.50, written as six whole digits (001234) followed by two decimal digits (50).
        const QString barra =
            "30712345671"
            "12"
            "2023"
            "001234"
            "50";
        // The PDF is expected to yield three bar codes, each with exactly these digits.
        QCOMPARE(pdfcheck::barcodes(pdf, 3), QStringList({barra, barra, barra}));
    }

    void withoutAMailProgramTheFolderOpensAndTheUserIsTold() {
        addCompany();
        addPeriods();
        correoAnda = false;
        Settings s = Settings::current();
        s.slipEmail.clear();  // the default: no address
        Settings::setCurrent(s);
        TFenvboleta w(nullptr);
        // Nothing is clicked, so the window's own current row is used.
        w.Button1Click();  // the first row, 12/2023
        const QString pdf = QDir(carpeta).filePath("boleta30712345671p1223.pdf");
        QVERIFY(QFileInfo::exists(pdf));
        QCOMPARE(correos.size(), 1);
        // Program, --attach, the path, --subject and the subject. The address is left out because
        // it is empty.
        QCOMPARE(correos[0].size(), 5);  // no address given
        // When the mail launch fails, the export folder is opened instead.
        QCOMPARE(carpetas, QList<QUrl>{QUrl::fromLocalFile(carpeta)});
        // Exactly one message is expected, the one boleta_correo builds for this path, and it
        // shows the path with native separators.
        QCOMPARE(mensajes(), QStringList{boleta_correo::textoSinCorreo(pdf)});
        QVERIFY(mensajes()[0].contains(QDir::toNativeSeparators(pdf)));
    }

    void withoutCompanyDataNothingIsWritten() {
        addPeriods();
        TFenvboleta w(nullptr);
        w.Button1Click();
        // The only message is the missing-company text. The export folder is not even created, so
        // the company check happens before any work on files.
        QCOMPARE(mensajes(), QStringList{faltaEmpresaTexto()});
        QVERIFY(!QDir(carpeta).exists());
        QVERIFY(correos.isEmpty() && carpetas.isEmpty());
        QVERIFY(!w.tenvb.active());
    }

    void doesNothingOnAnEmptyList() {
        addCompany();
        TFenvboleta w(nullptr);
        QCOMPARE(w.Rxb->rowCount(), 0);
        // With no rows, the click shows no message, launches nothing and creates no folder.
        w.Button1Click();
        QVERIFY(modal::log().empty());
        QVERIFY(correos.isEmpty());
        QVERIFY(!QDir(carpeta).exists());
    }

    // Another user of a shared export folder plants a link at the slip's fixed name, pointing
    // at a file of theirs (it could be the clerk's database). The program writes its own file
    // under that name and never writes through the link.
    void aLinkPlantedAtTheSlipsNameIsNotFollowed() {
        addCompany();
        addPeriods();
        // The folder is made beforehand and opened to every user, as a shared folder would be.
        QVERIFY(QDir().mkpath(carpeta));
        QVERIFY(QFile::setPermissions(carpeta, QFileDevice::Permissions(0x7777)));  // anyone may write
        const QString pdf = QDir(carpeta).filePath("boleta30712345671p0324.pdf");
        // A link is placed at the exact path the slip will take, aimed at a file outside the
        // export folder.
        const enlace::Plantado plantado = enlace::plantar(pdf, app->dir() + "/victima");
        TFenvboleta w(nullptr);
        clickRow(&w, 1);
        w.Button1Click();
        // After sending, the link's target must be unchanged and the slip path must hold this
        // program's own file.
        QVERIFY2(enlace::intacta(plantado), "the link's target was written");
        QVERIFY2(enlace::archivoPropio(pdf), qPrintable(pdf));
        QVERIFY(pdfcheck::text(pdf).contains("30712345671"));
        // System is listed too, so that a leftover link would show up. Only the one slip file may
        // remain in the folder.
        QCOMPARE(QDir(carpeta).entryList(QDir::Files | QDir::System), QStringList{"boleta30712345671p0324.pdf"});
        if (!plantado.ajeno) qInfo("not root: the planted link and its target stay this user's");
    }

    // A CUIT that is no CUIT (a restored or hand-edited database) never becomes a path.
    void aCuitThatIsNotElevenDigitsWritesNoFile() {
        addPeriods();
        testdb::exec(app->localDb(),
                     "insert into \"empresa\" values ('../../x','COOP','SAN MARTIN 100','LPL','4000','a@b.c')");
        TFenvboleta w(nullptr);
        w.Button1Click();
        // The message quotes the bad CUIT and asks for it to be corrected.
        QCOMPARE(mensajes(), QStringList{"No se pudo generar la boleta en PDF.\nEl CUIT de la empresa (\"../../x\") no "
                                         "tiene 11 digitos: corrijalo en los datos de la empresa."});
        QVERIFY(!QDir(carpeta).exists());
        // Neither the export folder nor the app's own folder gets a PDF, so the ../../x value
        // never took part in a path that was written.
        QCOMPARE(QDir(app->dir()).entryList({"*.pdf"}, QDir::Files), QStringList());
        QVERIFY(correos.isEmpty());
    }

    void aMissingTemplateIsReportedAndNothingIsSent() {
        addCompany();
        addPeriods();
        QTemporaryDir empty;
        // An empty temporary folder holds no templates, so rendering fails.
        report::setTemplateFolder(empty.path());
        TFenvboleta w(nullptr);
        w.Button1Click();
        // The real folder is restored before the checks, so a failing check cannot leave later
        // tests without templates.
        report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
        // A single message is expected, starting with the generation-failure text. No mail is sent
        // and no folder is opened.
        QCOMPARE(int(modal::log().size()), 1);
        QVERIFY(mensajes()[0].startsWith("No se pudo generar la boleta en PDF."));
        QVERIFY(correos.isEmpty() && carpetas.isEmpty());
    }
};

QTEST_MAIN(EnvBoletaTest)
#include "envboleta_test.moc"
