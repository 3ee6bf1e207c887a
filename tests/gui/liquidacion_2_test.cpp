// "Exportar planilla..." in the detail of a saved period, opened from the list of periods.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "modal/modal.h"
#include "report/report.h"
#include "settlement/liquidacion_2.h"
#include "settlement/vcheque.h"
#include "support/caption.h"
#include "support/testapp.h"
#include "support/testdb.h"

// Each test drives the export end to end through the modal seam: the list of sent periods opens
// the detail, the detail's button asks for a file name, and the outcome message is captured. The
// fields below carry what the responder saw back to the test.
class Liquidacion2Test : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // Holds the text of every request that is neither the detail dialog nor the save dialog, in
    // the order asked; with this seam these are the outcome messages.
    QStringList messages;
    QList<modal::Kind> kinds;
    // The file name the save dialog was opened with, read before the responder overwrites it with
    // the target.
    QString suggested;
    // The export button's caption as displayed, read just before it is clicked.
    QString buttonText;

    // Opens the period's detail from the list and clicks "Exportar planilla...", answering
    // the save dialog with target (empty: cancelled).
    void exportFromDetail(const QString& target) {
        messages.clear();
        kinds.clear();
        // The responder runs inside each modal call. So the click on the export button happens
        // while the detail is open, and the save dialog and the message arrive as nested requests
        // before the detail's own call returns 1.
        modal::setResponder([this, target](const modal::Request& r) {
            kinds << r.kind;
            if (r.kind == modal::Kind::Dialog) {
                auto* d = qobject_cast<TFliquidacion_2*>(r.dialog);
                // A dialog of any other class gets 0 and is left untouched.
                if (!d) return 0;
                buttonText = captionVisible(d->ExportarPlanilla);
                QTest::mouseClick(d->ExportarPlanilla, Qt::LeftButton);
                return 1;
            }
            if (r.kind == modal::Kind::SaveFile) {
                // Kept before the overwrite so tests can check where the dialog would have
                // started.
                suggested = *r.fileName;
                *r.fileName = target;
                // Returning 0 with an empty name is how a cancelled save dialog is reported.
                return target.isEmpty() ? 0 : 1;
            }
            messages << r.text;
            return 0;
        });
        // Double-clicking the list's grid opens the detail of its current row; init stores a
        // single sent period, 0324, so that is the one shown.
        TFvcheque list(nullptr);
        list.JvDBGrid1DblClick();
    }

private slots:
    void init() {
        // The C locale keeps number formatting independent of the host; the expected CSV still
        // uses decimal commas, so the export sets its own separators.
        QLocale::setDefault(QLocale::c());
        app = std::make_unique<TestApp>();
        // Two active employees (motivo_baja -1), one member and one not; the second name holds a
        // semicolon so quoting can be checked. One sent period, 0324, gets a line for each, with
        // cuotas and contributions stored at four decimals.
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20111111112','ALVAREZ ANA',1,-1);"
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20222222223','PE\xC3\x91"
                     "A; BETO',0,-1);"
                     "insert into \"enviado\" values ('0324','2024-04-01',52.5,0,null,0,0);"
                     "insert into \"liquidacion\" values ('0324','20111111112',1000,20,15.0004,0,0,0);"
                     "insert into \"liquidacion\" values ('0324','20222222223',1234.5,0,18.5175,2,-1.25,0);");
    }
    void cleanup() {
        // The responder is global state and must not outlive the test that set it.
        modal::clearResponder();
        app.reset();
    }

    void writesTheLinesAndTotals() {
        const QString path = app->dir() + "/planilla.csv";
        exportFromDetail(path);
        QCOMPARE(buttonText, QString("Exportar planilla..."));
        // The suggested name is built from the period and lies in the export folder, with the
        // workbook extension even though this test then picks a .csv target.
        QCOMPARE(suggested, report::pdfFolder() + "/liquidacion_0324.xlsx");
        QCOMPARE(messages, QStringList{"La planilla del periodo 0324 se grabo en " + path});
        // QFile's User flags describe this process's own access. Masking them off leaves the
        // owner, group and other bits, which must be read and write for the owner alone (mode
        // 0600).
        QFile f(path);
        // Salaries are personal data: the file is its owner's only.
        QCOMPARE(f.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The separator is ';', so the name holding one is quoted; CUILs are written with dashes
        // as 2-8-1 digits, and each line ends in CRLF.
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Lines at two decimals as the detail shows them (15.0004 -> 15,00, 18.5175 -> 18,52);
        // boxes: 20.00; 15.0004 + 18.5175 = 33.5179 -> 33.52; 2.00; -1.25; total 20 + 33.52 + 2 - 1.25.
        QCOMPARE(f.readAll(),
                 QByteArray("\xEF\xBB\xBF"
                            "CUIL;Nombre;Afiliado;Sueldo;Cta.Sindical;Cont.Solidaria;Servicios;Ajustes;Total\r\n"
                            "20-11111111-2;ALVAREZ ANA;Si;1000,00;20,00;15,00;0,00;0,00;35,00\r\n"
                            "20-22222222-3;\"PE\xC3\x91"
                            "A; BETO\";No;1234,50;0,00;18,52;2,00;-1,25;19,27\r\n"
                            "Totales;;;2234,50;20,00;33,52;2,00;-1,25;54,27\r\n"));
    }

    // The workbook, read back by a real reader (openpyxl): names and CUILs are text, amounts
    // numbers with the stored decimals and the format "#,##0.00", and the totals row holds the
    // formulas whose values are the program's boxes in the row under it.
    void writesAnExcelWorkbookThatReadsBackTyped() {
        // Same export with a .xlsx target; per the two tests, the target's extension is what makes
        // this a workbook rather than CSV text.
        const QString path = app->dir() + "/planilla.xlsx";
        exportFromDetail(path);
        QCOMPARE(messages, QStringList{"La planilla del periodo 0324 se grabo en " + path});
        QCOMPARE(QFile(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The script loads the workbook twice, first with formulas and then with the cached
        // values, and prints each non-empty cell as type:value:format. In openpyxl 's' is text,
        // 'n' a number and 'f' a formula.
        const char* leer = R"py(
import sys, openpyxl
for data_only in (False, True):
    ws = openpyxl.load_workbook(sys.argv[1], data_only=data_only).active
    for row in ws.iter_rows():
        print("|".join("%s:%s:%s" % (c.data_type, c.value, c.number_format) for c in row if c.value is not None))
)py";
        QProcess py;
        py.start("/usr/bin/python3", {"-c", leer, path});  // Debian's, with python3-openpyxl
        // Starting the interpreter and importing openpyxl can be slow, hence a full minute; a
        // failing script shows its stderr.
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        const QStringList rows = QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // Each pass prints five rows (header, two lines, totals, the program's boxes). Rows 0 to 4
        // come from the formula pass and rows 5 to 9 from the value pass.
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows[0], QString("s:CUIL:General|s:Nombre:General|s:Afiliado:General|s:Sueldo:General|"
                                  "s:Cta.Sindical:General|s:Cont.Solidaria:General|s:Servicios:General|s:Ajustes:"
                                  "General|s:Total:General"));
        // Amounts keep the stored four decimals: the line total 35.0004 is 20 + 15.0004 unrounded,
        // while the CSV shows 35,00.
        QCOMPARE(rows[1], QString("s:20-11111111-2:General|s:ALVAREZ ANA:General|s:Si:General|n:1000:#,##0.00|"
                                  "n:20:#,##0.00|n:15.0004:#,##0.00|n:0:#,##0.00|n:0:#,##0.00|n:35.0004:#,##0.00"));
        QCOMPARE(rows[2],
                 QString::fromUtf8("s:20-22222222-3:General|s:PE\xC3\x91"
                                   "A; BETO:General|s:No:General|n:1234.5:#,##0.00|"
                                   "n:0:#,##0.00|n:18.5175:#,##0.00|n:2:#,##0.00|n:-1.25:#,##0.00|n:19.2675:#,##0.00"));
        // Empty cells are skipped, so the totals start at column D. Only the salary sum is left
        // unrounded, and the last formula, in I, adds E to H of the totals row.
        QCOMPARE(rows[3], QString("s:Totales:General|f:=SUM(D2:D3):#,##0.00|f:=ROUND(SUM(E2:E3),2):#,##0.00|"
                                  "f:=ROUND(SUM(F2:F3),2):#,##0.00|f:=ROUND(SUM(G2:G3),2):#,##0.00|"
                                  "f:=ROUND(SUM(H2:H3),2):#,##0.00|f:=SUM(E4:H4):#,##0.00"));
        // The boxes sit under the totals in columns E to I, so each formula can be compared with
        // the program's own figure.
        QCOMPARE(rows[4], QString("s:Cajas del programa:General|n:20:#,##0.00|n:33.52:#,##0.00|n:2:#,##0.00|"
                                  "n:-1.25:#,##0.00|n:54.27:#,##0.00"));
        // The values stored with the formulas are the boxes.
        QCOMPARE(rows[8], QString("s:Totales:General|n:2234.5:#,##0.00|n:20:#,##0.00|n:33.52:#,##0.00|n:2:#,##0.00|"
                                  "n:-1.25:#,##0.00|n:54.27:#,##0.00"));
    }

    // The spreadsheet goes where the program leaves its other documents.
    void theSaveStartsInTheExportFolder() {
        const QString folder = app->dir() + "/exportados";
        QVERIFY(QDir().mkpath(folder));
        report::setPdfFolder(folder);
        // An empty target cancels the save, so only the suggested name is observed and nothing is
        // written.
        exportFromDetail(QString());
        // The export folder is process-wide state. It is cleared before the comparison so a
        // failing check cannot leave it set for later tests.
        report::setPdfFolder(QString());
        QCOMPARE(suggested, folder + "/liquidacion_0324.xlsx");
    }

    void cancelledWritesNothing() {
        exportFromDetail(QString());
        // Only the detail and the save dialog were asked; no message follows a cancel.
        QCOMPARE(kinds, (QList<modal::Kind>{modal::Kind::Dialog, modal::Kind::SaveFile}));
        QCOMPARE(messages, QStringList());
        QVERIFY(!QFile::exists(app->dir() + "/liquidacion_0324.csv"));
    }

    void aFolderThatIsNotThereIsReported() {
        const QString path = app->dir() + "/no-existe/planilla.csv";
        exportFromDetail(path);
        // A missing folder gives a single message. It need only start with the target, because
        // more text may follow.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("No se pudo grabar la planilla en " + path), qPrintable(messages[0]));
        // No partial file is left behind.
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(Liquidacion2Test)
#include "liquidacion_2_test.moc"
