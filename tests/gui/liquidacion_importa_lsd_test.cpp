// "Importar sueldos..." with the payroll's legal files, through the real worksheet as a clerk
// takes it: an LSD file and an F.931 file built for the company's employees, imported, saved,
// and the stored salaries compared with the files' own fields; files that do not fit refused
// with the worksheet left as it was; the period question answered through the modal seam.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QtTest>

#include "modal/modal.h"
#include "settlement/liquidacion.h"
#include "settlement/rxliq.h"
#include "support/archivos_sueldos.h"
#include "support/testapp.h"
#include "support/testdb.h"

using namespace settlement;
using archivos::Empleado;

namespace {

// The company's CUIT, stored in init and written into the LSD files; one refusal case builds a
// file with a different one.
const QString kCuit = "30712345679";

// Active employees in CUIL order, a member first; one more who has left.
QList<Empleado> empleados() {
    // Amounts are in cents. 85000000 is 850,000.00, and the 17000/12750 checked after the save are
    // 2% and 1.5% of it. 99 gives the 0.99 salary in the F.931 preview. The last fields add up to
    // 1500000 + 0 + 2550 = 1502550 cents, the 15,025.50 of non-remunerative concepts reported.
    return {{archivos::cuilValido(11111111), "ALVAREZ ANA", 85000000, 1500000},
            {archivos::cuilValido(22222222), "MU\xD1OZ JOS\xC9", 123456789, 0},
            {archivos::cuilValido(33333333),
             "PE\xD1"
             "A \xC1NGELA",
             99, 2550}};
}
// Stored with motivo_baja 2 in init.
const QString kDeBaja = archivos::cuilValido(44444444);

// The salary each CUIL has in the file, read from the columns the layouts name, as text with
// four decimals (as the database gives it back).
QMap<QString, QString> sueldosDelArchivo(const QByteArray& file) {
    QMap<QString, QString> out;
    for (QByteArray l : file.split('\n')) {
        // Trimming drops a trailing carriage return, so CRLF and LF files give the same lengths.
        l = l.trimmed();
        if (l.size() == 370 && l.startsWith("04"))
            out[l.mid(2, 11)] = QString::number(double(l.mid(160, 15).toLongLong()) / 100.0, 'f', 4);
        else if (l.size() == 499)
            out[l.left(11)] = QString::number(QString(l.mid(69, 12)).replace(',', '.').toDouble(), 'f', 4);
    }
    return out;
}

using Lineas = QStringList;

}  // namespace

class LiquidacionImportaLsdTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    std::unique_ptr<TFliquidacion> w;
    QString preview;
    // Requests other than the open dialog and the preview, kept whole so tests can check kind,
    // buttons and default.
    QList<modal::Request> asked;  // everything else asked, in order
    // Index into the period question's buttons {"Si", "No"}: 1 answers "No", 0 answers "Si".
    int periodAnswer = 1;         // "No"

    void open(const QString& periodo) {
        // Each call replaces any earlier worksheet.
        w = std::make_unique<TFliquidacion>(nullptr);
        w->periodo->setText(periodo);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    void answer(const QString& file) {
        preview.clear();
        asked.clear();
        modal::setResponder([this, file](const modal::Request& r) {
            if (r.kind == modal::Kind::OpenFile) {
                *r.fileName = file;
                return 1;
            }
            if (r.kind == modal::Kind::Dialog && r.dialog->objectName() == "VistaImportacion") {
                preview = r.dialog->findChild<QPlainTextEdit*>("resumen")->toPlainText();
                QTest::mouseClick(r.dialog->findChild<QPushButton*>("Aplicar"), Qt::LeftButton);
                return r.dialog->result();
            }
            asked << r;
            // Only the period question gets periodAnswer; every other request, a message for
            // instance, is answered with 0.
            return r.kind == modal::Kind::Choice && r.caption == "Importar sueldos" ? periodAnswer : 0;
        });
    }

    // Each import overwrites the same file and clicks the import button; the whole import, preview
    // included, runs inside that click.
    void import(const QByteArray& content) {
        const QString path = app->dir() + "/sueldos.txt";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
        f.close();
        answer(path);
        QTest::mouseClick(w->ImportarSueldos, Qt::LeftButton);
    }

    // One string per worksheet line, the CUIL followed by six amounts at four decimals, so whole
    // worksheets compare as lists.
    Lineas lines() const {
        Lineas out;
        for (int r = 0; r < w->Rxliq->recordCount(); ++r) {
            QStringList v{w->Rxliq->asString(r, rxliq::cuil)};
            for (auto f :
                 {rxliq::sueldo, rxliq::cta_sind, rxliq::cont_sol, rxliq::servicios, rxliq::ajustes, rxliq::total})
                v << w->Rxliq->asCurrency(r, f).roundHalfAwayFromZero(4).toFixed4();
            out << v.join('/');
        }
        return out;
    }

    QStringList texts() const {
        QStringList t;
        for (const modal::Request& r : asked) t << r.text;
        return t;
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        // The company row comes first so the files' CUIT has something to be checked against. Then
        // come the three active employees, the first a member (afiliado 1), and the one who has
        // left.
        QString sql = QString("insert into \"empresa\" (\"cuit\", \"nombre\") values ('%1', 'EMPRESA SA');").arg(kCuit);
        const QStringList nombres{"ALVAREZ ANA", "MU\u00d1OZ JOS\u00c9", "PE\u00d1A \u00c1NGELA"};
        for (int i = 0; i < 3; ++i)
            sql += QString(
                       "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                       "('%1','%2',%3,-1);")
                       .arg(empleados()[i].cuil, nombres[i])
                       .arg(i == 0 ? 1 : 0);
        sql += QString(
                   "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values ('%1','DE "
                   "BAJA',0,2);")
                   .arg(kDeBaja);
        testdb::exec(app->localDb(), sql);
    }
    void cleanup() {
        modal::clearResponder();
        w.reset();
        app.reset();
    }

    void importedSavedAndStoredAsInTheFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("inPreview");
        // The one who has left is in the file, and gets no line.
        QList<Empleado> conBaja = empleados();
        conBaja << Empleado{kDeBaja, "DE BAJA", 50000000, 0};
        // SJ is the normal submission type; the next row uses RE, a correction, with LF line ends.
        QTest::newRow("LSD, normal") << archivos::unir(archivos::lineasLsd(kCuit, "202406", "SJ", conBaja))
                                     << QStringList{"Archivo: Libro de Sueldos Digital (LSD)",
                                                    "Tipo de envío: SJ (normal)",
                                                    "Sueldo tomado de: remuneracion bruta", "Se aplicaran 3 sueldos:"};
        QTest::newRow("LSD, correction, LF")
            << archivos::unir(archivos::lineasLsd(kCuit, "202406", "RE", empleados()), "\n")
            << QStringList{"Archivo rectificativo (RE)", "Se aplicaran 3 sueldos:"};
        // The F.931 file also carries the leaver, who is listed as not active.
        QTest::newRow("F.931") << archivos::unir(archivos::lineasF931(conBaja))
                               << QStringList{
                                      "Archivo: F.931 (SICOSS, versión 42)",
                                      "Sueldo tomado de: Remuneracion Total",
                                      "Conceptos no remunerativos del archivo: 15,025.50. No se suman al sueldo.",
                                      "Se aplicaran 3 sueldos:",
                                      "PE\u00d1A \u00c1NGELA - sueldo 0.99",
                                      "DE BAJA - El CUIL no es de un legajo activo."};
    }
    void importedSavedAndStoredAsInTheFile() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, inPreview);
        // 0624 matches the files' period 202406, so no period question is asked and texts() stays
        // empty.
        open("0624");
        import(file);
        for (const QString& s : inPreview) QVERIFY2(preview.contains(s), qPrintable(preview));
        QCOMPARE(texts(), QStringList());
        const Lineas once = lines();
        import(file);  // the same file again changes nothing more
        QCOMPARE(lines(), once);

        // Button2Click saves the worksheet, and its success message is the only request recorded.
        w->Button2Click();
        QCOMPARE(texts(), QStringList{"La liquidacion se grabo con exito!!!"});
        const QMap<QString, QString> enArchivo = sueldosDelArchivo(file);
        // Three lines: the leaver in the file gets none.
        QCOMPARE(testdb::count(app->localDb(), "liquidacion"), 3);
        // Each stored salary, read back as text, must equal the file's own field formatted as in
        // sueldosDelArchivo.
        for (const Empleado& e : empleados()) {
            QCOMPARE(
                testdb::scalar(app->localDb(), QString("select cast(\"sueldo\" as varchar(30)) from \"liquidacion\" "
                                                       "where \"cuil\" = '%1'")
                                                   .arg(e.cuil)),
                enArchivo.value(e.cuil));
        }
        // The withholdings follow from the imported salary as from a typed one.
        QCOMPARE(testdb::scalar(app->localDb(),
                                QString("select cast(\"cuota_sindical\" as varchar(30)) || '/' || "
                                        "cast(\"contribucion_solidaria\" as varchar(30)) from \"liquidacion\" "
                                        "where \"cuil\" = '%1'")
                                    .arg(empleados()[0].cuil)),
                 QString("17000.0000/12750.0000"));
    }

    // Every refusal shows its own error, names the line, and leaves the lines and boxes of a
    // worksheet already filled exactly as they were.
    void filesThatDoNotFitChangeNothing_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        // Valid base files for the same employees; each case swaps a single line.
        const QList<QByteArray> l = archivos::lineasLsd(kCuit, "202406", "SJ", empleados());
        const QList<QByteArray> f = archivos::lineasF931(empleados());
        // Replaces line n, counted from 1, and joins the lines again.
        auto con = [](QList<QByteArray> lineas, int n, const QByteArray& linea) {
            lineas[n - 1] = linea;
            return archivos::unir(lineas);
        };
        QTest::newRow("unknown record type")
            << con(l, 5, "07" + l[4].mid(2)) << "La línea 5 es un registro de tipo \"07\"";
        QTest::newRow("wrong length") << con(l, 3, l[2] + "0")
                                      << "La línea 3 es un registro 03 de 52 caracteres; debe tener 51.";
        // A blank at offset 160, the first digit of the 04 record's salary.
        QTest::newRow("non-digit amount") << con(l, 4, QByteArray(l[3]).replace(160, 1, " "))
                                          << "La línea 4 tiene \" 00000085000000\" como remuneración bruta";
        // Drops the header line.
        QTest::newRow("no 01 first") << archivos::unir(l.mid(1))
                                     << "El archivo no empieza con el registro 01 (encabezado)";
        // The last argument sets the count of 04 records the header announces.
        QTest::newRow("04 count") << archivos::unir(archivos::lineasLsd(kCuit, "202406", "SJ", empleados(), 2))
                                  << "El encabezado anuncia 2 registros 04 y el archivo tiene 3.";
        QTest::newRow("another CUIT") << archivos::unir(archivos::lineasLsd("30500000005", "202406", "SJ", empleados()))
                                      << "El archivo es del CUIT 30-50000000-5 y el de la empresa es 30-71234567-9.";
        // An F.931 line two characters short.
        QTest::newRow("F.931 line length") << con(f, 3, f[2].chopped(2)) << "La línea 3 tiene 497 caracteres";
        // A decimal point and padding in the F.931 amount field.
        QTest::newRow("F.931 amount") << con(f, 1, QByteArray(f[0]).replace(69, 12, "850000.00   "))
                                      << "La línea 1 tiene \"850000.00   \" como Remuneracion Total";
    }
    void filesThatDoNotFitChangeNothing() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        open("0624");
        import(archivos::unir(archivos::lineasF931({empleados()[1]})));
        const Lineas before = lines();
        const QString total = w->FloatEdit4->text();
        QVERIFY(!total.isEmpty());
        import(file);
        QCOMPARE(preview, QString());
        // answer() cleared the list, so only the refused import's requests count: a single message
        // and no preview.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, modal::Kind::Message);
        QVERIFY2(asked[0].text.startsWith(message), qPrintable(asked[0].text));
        QVERIFY(asked[0].text.endsWith("\nNo se modifico la liquidacion."));
        QCOMPARE(lines(), before);
        QCOMPARE(w->FloatEdit4->text(), total);
    }

    // A file of another month is questioned first; "No" is the default and changes nothing.
    void anotherMonthIsAskedFirst() {
        open("0624");
        // A 05/2024 file for a worksheet of period 0624.
        const QByteArray file = archivos::unir(archivos::lineasLsd(kCuit, "202405", "SJ", empleados()));
        const Lineas before = lines();
        // "No" first: nothing is imported.
        periodAnswer = 1;
        import(file);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, modal::Kind::Choice);
        QCOMPARE(
            asked[0].text,
            QString("El archivo es del periodo 05/2024 y la liquidacion es del 06/2024. ¿Importar de todos modos?"));
        QCOMPARE(asked[0].buttons, (QStringList{"Si", "No"}));
        QCOMPARE(asked[0].defaultButton, 1);
        QCOMPARE(preview, QString());
        QCOMPARE(lines(), before);

        // "Si" goes ahead: the preview names the file's period, and the first line takes 850000.
        periodAnswer = 0;
        import(file);
        QVERIFY(preview.contains("Período: 05/2024"));
        QVERIFY(lines() != before);
        QCOMPARE(w->Rxliq->asCurrency(0, rxliq::sueldo), db::Decimal::fromInt(850000));
    }

    // The help tells the clerk which field of each file becomes the salary.
    void helpNamesTheFieldTakenFromEachFile() {
        QFile f(testdb::sourceDir() + "/help/ayuda.html");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(f.readAll()));
        // toPlainText drops the markup and simplified folds line breaks and runs of spaces, so the
        // phrases match however the HTML wraps them.
        const QString ayuda = doc.toPlainText().simplified();
        for (const char* s :
             {"LSD: el sueldo es la remuneracion bruta de cada registro 04 (columnas 161 a 175",
              "F.931: el sueldo es la Remuneracion Total (columnas 70 a 81", "Archivos de sueldos (*.txt *.csv)"})
            QVERIFY2(ayuda.contains(QString::fromUtf8(s)), s);
    }
};

QTEST_MAIN(LiquidacionImportaLsdTest)
#include "liquidacion_importa_lsd_test.moc"
