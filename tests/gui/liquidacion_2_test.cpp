// "Exportar planilla..." in the detail of a saved period, opened from the list of periods.
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QtTest>

#include "modal/modal.h"
#include "report/report.h"
#include "settlement/liquidacion_2.h"
#include "settlement/vcheque.h"
#include "support/caption.h"
#include "support/testapp.h"
#include "support/testdb.h"

class Liquidacion2Test : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    QStringList messages;
    QList<modal::Kind> kinds;
    QString suggested;
    QString buttonText;

    // Opens the period's detail from the list and clicks "Exportar planilla...", answering
    // the save dialog with target (empty: cancelled).
    void exportFromDetail(const QString& target) {
        messages.clear();
        kinds.clear();
        modal::setResponder([this, target](const modal::Request& r) {
            kinds << r.kind;
            if (r.kind == modal::Kind::Dialog) {
                auto* d = qobject_cast<TFliquidacion_2*>(r.dialog);
                if (!d) return 0;
                buttonText = captionVisible(d->ExportarPlanilla);
                QTest::mouseClick(d->ExportarPlanilla, Qt::LeftButton);
                return 1;
            }
            if (r.kind == modal::Kind::SaveFile) {
                suggested = *r.fileName;
                *r.fileName = target;
                return target.isEmpty() ? 0 : 1;
            }
            messages << r.text;
            return 0;
        });
        TFvcheque list(nullptr);
        list.JvDBGrid1DblClick();
    }

private slots:
    void init() {
        QLocale::setDefault(QLocale::c());
        app = std::make_unique<TestApp>();
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values ('20111111112','ALVAREZ ANA',1,-1);"
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values ('20222222223','PE\xC3\x91" "A; BETO',0,-1);"
                     "insert into \"enviado\" values ('0324','2024-04-01',52.5,0,null,0,0);"
                     "insert into \"liquidacion\" values ('0324','20111111112',1000,20,15.0004,0,0,0);"
                     "insert into \"liquidacion\" values ('0324','20222222223',1234.5,0,18.5175,2,-1.25,0);");
    }
    void cleanup() {
        modal::clearResponder();
        app.reset();
    }

    void writesTheLinesAndTotals() {
        const QString path = app->dir() + "/planilla.csv";
        exportFromDetail(path);
        QCOMPARE(buttonText, QString("Exportar planilla..."));
        QCOMPARE(suggested, report::pdfFolder() + "/liquidacion_0324.csv");
        QCOMPARE(messages, QStringList{"La planilla del periodo 0324 se grabo en " + path});
        QFile f(path);
        // Salaries are personal data: the file is its owner's only.
        QCOMPARE(f.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Boxes: 20.00; 15.0004 -> 15.00, + 18.5175 -> 33.52; 2.00; -1.25; 35.0004 -> 35.00, + 19.2675 -> 54.27.
        QCOMPARE(f.readAll(),
                 QByteArray("\xEF\xBB\xBF"
                            "CUIL;Nombre;Afiliado;Sueldo;Cta.Sindical;Cont.Solidaria;Servicios;Ajustes;Total\r\n"
                            "20-11111111-2;ALVAREZ ANA;Si;1000,00;20,00;15,0004;0,00;0,00;35,0004\r\n"
                            "20-22222222-3;\"PE\xC3\x91" "A; BETO\";No;1234,50;0,00;18,5175;2,00;-1,25;19,2675\r\n"
                            "Totales;;;2234,50;20,00;33,52;2,00;-1,25;54,27\r\n"));
    }

    // The spreadsheet goes where the program leaves its other documents.
    void theSaveStartsInTheExportFolder() {
        const QString folder = app->dir() + "/exportados";
        QVERIFY(QDir().mkpath(folder));
        report::setPdfFolder(folder);
        exportFromDetail(QString());
        report::setPdfFolder(QString());
        QCOMPARE(suggested, folder + "/liquidacion_0324.csv");
    }

    void cancelledWritesNothing() {
        exportFromDetail(QString());
        QCOMPARE(kinds, (QList<modal::Kind>{modal::Kind::Dialog, modal::Kind::SaveFile}));
        QCOMPARE(messages, QStringList());
        QVERIFY(!QFile::exists(app->dir() + "/liquidacion_0324.csv"));
    }

    void aFolderThatIsNotThereIsReported() {
        const QString path = app->dir() + "/no-existe/planilla.csv";
        exportFromDetail(path);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("No se pudo grabar la planilla en " + path), qPrintable(messages[0]));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(Liquidacion2Test)
#include "liquidacion_2_test.moc"
