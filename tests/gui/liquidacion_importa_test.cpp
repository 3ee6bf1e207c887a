// "Importar sueldos..." through the real worksheet: a table of payroll files, the preview
// answered through the modal seam, the lines and boxes checked after, nothing saved.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "modal/modal.h"
#include "settlement/liquidacion.h"
#include "settlement/rxliq.h"
#include "support/testapp.h"
#include "support/testdb.h"

using namespace settlement;

namespace {

// Builds one legajos insert; in this data motivoBaja -1 marks an active employee and other values
// one who has left.
QString legajo(const QString& cuil, const QString& nombre, int afiliado, int motivoBaja) {
    return QString(
               "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values ('%1','%2',%3,%4);")
        .arg(cuil, nombre)
        .arg(afiliado)
        .arg(motivoBaja);
}

// One worksheet line as "sueldo/cuota/contribucion/servicios/ajustes/total".
using Lineas = QStringList;

}  // namespace

class LiquidacionImportaTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    std::unique_ptr<TFliquidacion> w;
    QString preview;  // the preview's text, when it was shown
    // Whether Aplicar could be pressed when the preview came up.
    bool applyEnabled = false;
    QStringList messages;  // the messages shown
    QString startFolder;   // where the file dialog opened

    // The default period 0119 is accepted, so the import button is enabled.
    void open(const QString& periodo = "0119") {
        w = std::make_unique<TFliquidacion>(nullptr);
        w->periodo->setText(periodo);
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    // Answers the file dialog with the file, and the preview by clicking the named button.
    void answer(const QString& file, const QString& button) {
        preview.clear();
        messages.clear();
        modal::setResponder([this, file, button](const modal::Request& r) {
            if (r.kind == modal::Kind::OpenFile) {
                // The file dialog's initial name is taken as the folder it opened in, before the
                // target replaces it.
                startFolder = *r.fileName;
                *r.fileName = file;
                return 1;
            }
            if (r.kind == modal::Kind::Dialog && r.dialog->objectName() == "VistaImportacion") {
                preview = r.dialog->findChild<QPlainTextEdit*>("resumen")->toPlainText();
                auto* b = r.dialog->findChild<QPushButton*>(button);
                applyEnabled = r.dialog->findChild<QPushButton*>("Aplicar")->isEnabled();
                // A disabled button is not clicked, and whatever result the dialog already holds
                // is reported.
                if (b->isEnabled()) QTest::mouseClick(b, Qt::LeftButton);
                return r.dialog->result();
            }
            messages << r.text;
            return 0;
        });
    }

    // QVERIFY cannot be used in a function that returns a value, so a failed write aborts the
    // whole run instead.
    QString write(const QByteArray& content) {
        QString path = app->dir() + "/sueldos.csv";
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) qFatal("cannot write the test file");
        return path;
    }

    Lineas lines() const {
        Lineas out;
        for (int r = 0; r < w->Rxliq->recordCount(); ++r) {
            QStringList v;
            for (auto f :
                 {rxliq::sueldo, rxliq::cta_sind, rxliq::cont_sol, rxliq::servicios, rxliq::ajustes, rxliq::total})
                v << w->Rxliq->asCurrency(r, f).roundHalfAwayFromZero(4).toFixed4();
            out << v.join('/');
        }
        return out;
    }

private slots:
    void init() {
        // The C locale makes amounts format the same on any host; the CUIT test sets its own
        // locale after this.
        QLocale::setDefault(QLocale::c());
        app = std::make_unique<TestApp>();
        // In CUIL order: DIAZ, ALVAREZ (member), BENITEZ; CASTRO has left.
        testdb::exec(app->localDb(), legajo("20222222223", "BENITEZ BETO", 0, -1) +
                                         legajo("20111111112", "ALVAREZ ANA", 1, -1) +
                                         legajo("20333333334", "CASTRO CARLA", 0, 2) +
                                         legajo("20044444445",
                                                "NU\xC3\x91"
                                                "EZ DORA",
                                                0, -1));
    }
    void cleanup() {
        modal::clearResponder();
        w.reset();
        app.reset();
    }

    void importsThroughTheWorksheet_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Lineas>("expected");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("inPreview");
        // The line of an employee the file gives no salary.
        const QString zero = "0.0000/0.0000/0.0000/0.0000/0.0000/0.0000";
        // ALVAREZ, a member, gets 1000: cuota 20, contribution 15, total 35. BENITEZ gets 2000.50:
        // contribution 30.0075. The box shows 35 + 30.0075 = 65.0075 as 65.01, and DIAZ is listed
        // as having no salary.
        QTest::newRow("semicolon, header, decimal comma")
            << QByteArray("CUIL;Nombre;Sueldo\r\n20-11111111-2;ANA;1.000,00\r\n20-22222222-3;BETO;2000,50\r\n")
            << Lineas{zero, "1000.0000/20.0000/15.0000/0.0000/0.0000/35.0000",
                      "2000.5000/0.0000/30.0075/0.0000/0.0000/30.0075"}
            << "65.01"
            << QStringList{"Se aplicaran 2 sueldos:",
                           "Legajos activos sin sueldo en el archivo (1):\n  20-04444444-5 NU\u00d1EZ DORA"};
        // Comma-separated, so "1,000.50" is quoted. DIAZ: 100 with empty servicios and ajustes 1
        // gives 1.5 + 1 = 2.5. ALVAREZ: 20.01 + 15.0075 + 10 - 2.5 = 42.5175. The box shows
        // 45.0175 as 45.02.
        QTest::newRow("comma, services and adjustments, decimal point")
            << QByteArray("cuil,sueldo,servicios,ajustes\n20111111112,\"1,000.50\",10,-2.5\n20044444445,100,,1\n")
            << Lineas{"100.0000/0.0000/1.5000/0.0000/1.0000/2.5000",
                      "1000.5000/20.0100/15.0075/10.0000/-2.5000/42.5175", zero}
            << "45.02" << QStringList{"Se aplicaran 2 sueldos:"};
        // Without a header the first column is the CUIL and the second the salary; 17.5 + 15 =
        // 32.50.
        QTest::newRow("tab, no header") << QByteArray("20222222223\t1000\n20111111112\t500\n")
                                        << Lineas{zero, "500.0000/10.0000/7.5000/0.0000/0.0000/17.5000",
                                                  "1000.0000/0.0000/15.0000/0.0000/0.0000/15.0000"}
                                        << "32.50" << QStringList{"Se aplicaran 2 sueldos:"};
        // The name column comes first. The name bytes must come out as the stored legajo name, and
        // the amount in C-locale grouping.
        QTest::newRow("windows-1252 names")
            << QByteArray(
                   "Nombre;CUIL;Sueldo b\xE1sico\n\xD1"
                   "U\xD1"
                   "EZ DORA;20044444445;1000\n")
            << Lineas{"1000.0000/0.0000/15.0000/0.0000/0.0000/15.0000", zero, zero} << "15.00"
            << QStringList{"Linea 2: 20044444445 NU\u00d1EZ DORA - sueldo 1,000.00", "Total de sueldos: 1,000.00"};
        // Both ALVAREZ lines are refused, each naming the other's line number; BENITEZ alone
        // applies.
        QTest::newRow("a repeated CUIL applies neither line")
            << QByteArray("CUIL;Sueldo\n20111111112;1000\n20222222223;1000\n20111111112;2000\n")
            << Lineas{zero, zero, "1000.0000/0.0000/15.0000/0.0000/0.0000/15.0000"} << "15.00"
            << QStringList{"Linea 2: 20111111112 ALVAREZ ANA - El CUIL se repite en el archivo (linea 4).",
                           "Linea 4: 20111111112 ALVAREZ ANA - El CUIL se repite en el archivo (linea 2)."};
        // CASTRO has left, so his line is refused and only ALVAREZ applies.
        QTest::newRow("a CUIL not among the active employees")
            << QByteArray("CUIL;Sueldo\n20333333334;1000\n20111111112;1000\n")
            << Lineas{zero, "1000.0000/20.0000/15.0000/0.0000/0.0000/35.0000", zero} << "35.00"
            << QStringList{"No se aplicaran (1):\n  Linea 2: 20333333334 - El CUIL no es de un legajo activo."};
        // The amount that is not a number is quoted in the reason.
        QTest::newRow("a text amount")
            << QByteArray("CUIL;Sueldo\n20111111112;mil pesos\n20222222223;1000\n")
            << Lineas{zero, zero, "1000.0000/0.0000/15.0000/0.0000/0.0000/15.0000"} << "15.00"
            << QStringList{"Linea 2: 20111111112 ALVAREZ ANA - El sueldo \"mil pesos\" no es un numero."};
    }
    void importsThroughTheWorksheet() {
        QFETCH(QByteArray, file);
        QFETCH(Lineas, expected);
        QFETCH(QString, total);
        QFETCH(QStringList, inPreview);
        open();
        answer(write(file), "Aplicar");
        // Enabled because open() set period 0119.
        QVERIFY(w->ImportarSueldos->isEnabled());
        QTest::mouseClick(w->ImportarSueldos, Qt::LeftButton);
        for (const QString& s : inPreview) QVERIFY2(preview.contains(s), qPrintable(preview));
        QCOMPARE(messages, QStringList());
        QCOMPARE(lines(), expected);
        QCOMPARE(w->FloatEdit4->text(), total);
        QCOMPARE(testdb::count(app->localDb(), "liquidacion"), 0);  // nothing saved until the clerk saves
        // No sent-period row either.
        QCOMPARE(testdb::count(app->localDb(), "enviado"), 0);
    }

    // Membership as typing sets it: a member's line keeps its cuota, a line without one is
    // no longer a member, and the save stores what was imported.
    void appliedLinesSaveAsTyped() {
        open();
        // ALVAREZ, a member, gets 1000 and BENITEZ 2000.
        answer(write("CUIL;Sueldo\n20111111112;1000\n20222222223;2000\n"), "Aplicar");
        w->ImportarSueldosClick();
        // Rows 1 and 2 are ALVAREZ and BENITEZ; membership follows whether the line got a cuota.
        QVERIFY(w->Rxliq->asBoolean(1, rxliq::afiliado));
        QVERIFY(!w->Rxliq->asBoolean(2, rxliq::afiliado));
        w->periodo->setText("0324");
        w->Button2Click();
        QCOMPARE(messages.last(), QString("La liquidacion se grabo con exito!!!"));
        QCOMPARE(
            testdb::scalar(app->localDb(),
                           "select cast(\"sueldo\" as varchar(30)) || '/' || cast(\"cuota_sindical\" as varchar(30)) "
                           "from \"liquidacion\" where \"cuil\" = '20111111112'"),
            QString("1000.0000/20.0000"));
        // The sent amount is 35 + 30: ALVAREZ's 20 + 15 and BENITEZ's 1.5% of 2000.
        QCOMPARE(testdb::scalar(app->localDb(), "select cast(\"importe\" as varchar(30)) from \"enviado\""),
                 QString("65.0000"));
    }

    // The payroll program writes its file to the same folder every month.
    void theNextImportOpensWhereTheLastOneCameFrom() {
        open();
        const QString folder = app->dir() + "/sueldos de marzo";
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/sueldos.csv";
        // write() always writes sueldos.csv in the app folder, so the file is moved into the new
        // folder.
        QVERIFY(QFile::rename(write("CUIL;Sueldo\n20111111112;1000\n"), file));
        answer(file, "Cancelar");
        w->ImportarSueldosClick();
        // The first dialog has not yet seen this folder.
        QVERIFY(startFolder != folder);
        answer(file, "Cancelar");  // a cancelled preview still took its file from there
        w->ImportarSueldosClick();
        QCOMPARE(startFolder, folder);
    }

    void cancelChangesNothing() {
        open();
        w->JvDBGrid1->setFocus();
        w->JvDBGrid1->setCurrentIndex(w->JvDBGrid1->cell(2, "servicios"));
        const Lineas before = lines();
        answer(write("CUIL;Sueldo\n20111111112;1000\n"), "Cancelar");
        QTest::mouseClick(w->ImportarSueldos, Qt::LeftButton);
        QVERIFY(preview.startsWith("Se aplicaran 1 sueldos:"));
        QCOMPARE(lines(), before);
        QCOMPARE(w->FloatEdit4->text(), QString());
        QCOMPARE(w->Rxliq->recNo(), 2);
    }

    // Payroll systems that write the employer's CUIT beside each CUIL: the CUIT is nobody's
    // salary line, and the preview shows amounts and their total as the worksheet does.
    void theEmployersCuitIsNoEmployee_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("inPreview");
        // With a CUIL column the CUIT column is never read as an employee; 850.000,00 +
        // 1.200.000,50 = 2.050.000,50.
        QTest::newRow("header CUIT;CUIL")
            << QByteArray(
                   "CUIT;CUIL;Apellido y nombre;Remuneracion\r\n30-71234567-9;20-11111111-2;ALVAREZ ANA;850.000,00\r\n"
                   "30712345679;20222222223;BENITEZ BETO;1.200.000,50\r\n")
            << QStringList{
                   "Se aplicaran 2 sueldos:\n  Linea 2: 20-11111111-2 ALVAREZ ANA - sueldo 850.000,00\n"
                   "  Linea 3: 20222222223 BENITEZ BETO - sueldo 1.200.000,50\n  Total de sueldos: 2.050.000,50"};
        // Without a header, the company's own line is reported and not applied; the total is the
        // same.
        QTest::newRow("no header, the company's own line first")
            << QByteArray("30712345679;EMPRESA SA;2.050.000,50\n20111111112;850000\n20222222223;1200000.5\n")
            << QStringList{"Total de sueldos: 2.050.000,50",
                           "No se aplicaran (1):\n  Linea 1: 30712345679 - Es el CUIT de la empresa, no el CUIL de un "
                           "empleado."};
    }
    void theEmployersCuitIsNoEmployee() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, inPreview);
        // Spanish (Argentina) groups with dots and uses a decimal comma, as the expected preview
        // does; init resets the default for later tests.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
        // The employer's CUIT is what a file's first line is compared against.
        testdb::exec(app->localDb(),
                     "insert into \"empresa\" (\"cuit\", \"nombre\") values ('30712345679', 'EMPRESA SA')");
        open();
        answer(write(file), "Aplicar");
        w->ImportarSueldosClick();
        for (const QString& s : inPreview) QVERIFY2(preview.contains(s), qPrintable(preview));
        QCOMPARE(messages, QStringList());
        // ALVAREZ, a member with 850000, gets 17000 and 12750; BENITEZ with 1200000.50 gets
        // 18000.0075.
        QCOMPARE(lines(), (Lineas{"0.0000/0.0000/0.0000/0.0000/0.0000/0.0000",
                                  "850000.0000/17000.0000/12750.0000/0.0000/0.0000/29750.0000",
                                  "1200000.5000/0.0000/18000.0075/0.0000/0.0000/18000.0075"}));
    }

    void badFilesChangeNothing_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << "El archivo esta vacio.";
        QTest::newRow("no CUIL column") << QByteArray("Nombre;Sueldo\nANA;1000\n")
                                        << "El archivo no tiene una columna CUIL";
        QTest::newRow("unreadable") << QByteArray("-") << "No se pudo leer el archivo";
    }
    void badFilesChangeNothing() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        open();
        const Lineas before = lines();
        // For the unreadable case nothing is written and the path names a file absent from disk.
        const QString path = file == "-" ? app->dir() + "/no-existe.csv" : write(file);
        answer(path, "Aplicar");
        w->ImportarSueldosClick();
        QCOMPARE(preview, QString());  // no preview
        // A single message, starting with the row's reason and ending with the no-change notice.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(message), qPrintable(messages[0]));
        QVERIFY(messages[0].endsWith("No se modifico la liquidacion."));
        QCOMPARE(lines(), before);
    }

    void nothingToApplyLeavesAplicarDisabled() {
        open();
        // No legajo has this CUIL, so 0 salaries apply, Aplicar stays disabled and unclicked, and
        // the total box stays empty.
        answer(write("CUIL;Sueldo\n20999999990;1000\n"), "Aplicar");
        w->ImportarSueldosClick();
        QVERIFY(!applyEnabled);
        QVERIFY(preview.startsWith("Se aplicaran 0 sueldos:"));
        QCOMPARE(w->FloatEdit4->text(), QString());
    }

    void buttonWaitsForAPeriod() {
        // With an empty period the button starts disabled.
        open("");
        QVERIFY(!w->ImportarSueldos->isEnabled());
        // "01" is too short. With four digits, 13 in the first two keeps the button disabled and
        // 12 enables it.
        for (const auto& [p, enabled] :
             std::vector<std::pair<QString, bool>>{{"01", false}, {"0119", true}, {"1319", false}, {"1219", true}}) {
            w->periodo->setText(p);
            QCOMPARE(w->ImportarSueldos->isEnabled(), enabled);
        }
    }
};

QTEST_MAIN(LiquidacionImportaTest)
#include "liquidacion_importa_test.moc"
