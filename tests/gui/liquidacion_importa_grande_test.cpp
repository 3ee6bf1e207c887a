// "Importar sueldos..." with a large CSV file through the real worksheet: the window keeps
// processing its events while the file is read, the preview and the lines applied are those
// of the plain reading, and cancelling the reading leaves the worksheet as it was.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "reglas/cuil.h"
#include "modal/modal.h"
#include "settlement/importa_archivo.h"
#include "settlement/liquidacion.h"
#include "settlement/rxliq.h"
#include "support/testapp.h"
#include "support/testdb.h"

using namespace settlement;

namespace {

// The three active employees in CUIL order, which is also the order of the worksheet's lines;
// archivoGrande picks them by index.
const QStringList kActivos{"20044444445", "20111111112", "20222222223"};

// About 3 MB: the active employees among 60,000 lines of people the company does not have,
// one of them twice, and the employee who left.
QByteArray archivoGrande() {
    QByteArray a = "CUIL;Apellido y nombre;Sueldo;Servicios\r\n";
    for (int i = 0; i < 60000; ++i) {
        if (i == 100 || i == 30000 || i == 59999)
            a += kActivos[i == 100     ? 0
                          : i == 30000 ? 1
                                       : 2]
                     .toLatin1() +
                 ";ACTIVO;" + QByteArray::number(1000 + i) + ",50;2\r\n";
        else if (i == 200)
            a += "20333333334;DE BAJA;500\r\n";
        else
            a += "27" + QByteArray::number(10000000 + (i == 40000 ? 7 : i)) + "4;NADIE " + QByteArray::number(i) +
                 ";850.000,00;0\r\n";
    }
    return a;
}

}  // namespace

class LiquidacionImportaGrandeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // The worksheet under test, shown and active so that clicks reach it.
    std::unique_ptr<TFliquidacion> w;
    QString preview;
    QStringList messages;

    QString write(const QByteArray& content) {
        QString path = app->dir() + "/sueldos.csv";
        QFile f(path);
        // QVERIFY cannot be used in a function that returns a value, so a failed write aborts the
        // whole run instead.
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size()) qFatal("cannot write the test file");
        return path;
    }

    void answer(const QString& file) {
        // Opens the given file and applies the preview by clicking Aplicar. Any other request's
        // text is collected as a message and answered with 0.
        modal::setResponder([this, file](const modal::Request& r) {
            if (r.kind == modal::Kind::OpenFile) {
                *r.fileName = file;
                return 1;
            }
            if (r.kind == modal::Kind::Dialog && r.dialog->objectName() == "VistaImportacion") {
                preview = r.dialog->findChild<QPlainTextEdit*>("resumen")->toPlainText();
                QTest::mouseClick(r.dialog->findChild<QPushButton*>("Aplicar"), Qt::LeftButton);
                // The click closes the dialog, so its result is what the modal call reports.
                return r.dialog->result();
            }
            messages << r.text;
            return 0;
        });
    }

    // Each worksheet line's salary rounded to four decimals, in line order.
    QStringList salaries() const {
        QStringList out;
        for (int r = 0; r < w->Rxliq->recordCount(); ++r)
            out << w->Rxliq->asCurrency(r, rxliq::sueldo).roundHalfAwayFromZero(4).toFixed4();
        return out;
    }

private slots:
    // Four employees: three active (motivo_baja -1) and CASTRO, with motivo 2, who has left.
    void init() {
        QLocale::setDefault(QLocale::c());
        app = std::make_unique<TestApp>();
        testdb::exec(app->localDb(),
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20222222223','BENITEZ BETO',0,-1);"
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20111111112','ALVAREZ ANA',1,-1);"
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20333333334','CASTRO CARLA',0,2);"
                     "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values "
                     "('20044444445','DIAZ DORA',0,-1);");
        w = std::make_unique<TFliquidacion>(nullptr);
        // The import button stays disabled until a period is set.
        w->periodo->setText("0119");
        w->show();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        preview.clear();
        messages.clear();
    }
    void cleanup() {
        modal::clearResponder();
        w.reset();
        app.reset();
    }

    // A timer set before the click fires while the file is read, before the preview; the
    // preview is the plain reading's, word for word.
    void theWindowProcessesEventsWhileItReads() {
        const QByteArray file = archivoGrande();
        const QString path = write(file);
        int ticks = 0, ticksBeforePreview = -1;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        // A zero-interval timer fires once per pass of the event loop. The click below runs the
        // whole import before it returns, so ticks counted before the preview prove that the loop
        // ran during the reading.
        tick.start(0);
        modal::setResponder([&](const modal::Request& r) {
            if (r.kind == modal::Kind::OpenFile) {
                *r.fileName = path;
                return 1;
            }
            if (r.kind == modal::Kind::Dialog && r.dialog->objectName() == "VistaImportacion") {
                ticksBeforePreview = ticks;
                preview = r.dialog->findChild<QPlainTextEdit*>("resumen")->toPlainText();
                QTest::mouseClick(r.dialog->findChild<QPushButton*>("Aplicar"), Qt::LeftButton);
                return r.dialog->result();
            }
            messages << r.text;
            return 0;
        });
        QTest::mouseClick(w->ImportarSueldos, Qt::LeftButton);
        tick.stop();
        QVERIFY2(ticksBeforePreview > 0, "no event was processed while the file was read");
        QCOMPARE(messages, QStringList());

        // Recomputes the preview from the same bytes with the plain reader and planner, using each
        // worksheet line's row, CUIL key and name; the GUI's reading must give exactly the same
        // text.
        const ArchivoLeido plain = leerSueldos(file, QString());
        std::vector<LineaDestino> destinos;
        destinos.reserve(size_t(w->Rxliq->recordCount()));
        for (int r = 0; r < w->Rxliq->recordCount(); ++r)
            destinos.push_back(
                {r, cuil::toKey(w->Rxliq->asString(r, rxliq::cuil)), w->Rxliq->asString(r, rxliq::nombre)});
        QCOMPARE(preview, resumenImportacion(plain, planificarSueldos(plain.sueldos, destinos)));
        // One warning (DIAZ's check digit) and 199 lines left out fill the preview's 200 problems.
        QVERIFY2(preview.contains("No se aplicaran (59997):"), qPrintable(preview.left(900)));
        QVERIFY2(preview.contains("  ... y 59798 mas."), qPrintable(preview.right(300)));
        QCOMPARE(salaries(), (QStringList{"1100.5000", "31000.5000", "60999.5000"}));
    }

    // "Cancelar" in the reading's window stops it: no preview, no message, nothing changed.
    void cancellingTheReadingChangesNothing() {
        answer(write(archivoGrande()));
        const QStringList before = salaries();
        // The timer keeps firing; the flag makes it press Cancelar only once, on the first tick
        // after the reading dialog exists.
        bool cancelled = false;
        QTimer cancel;
        connect(&cancel, &QTimer::timeout, [&] {
            auto* lectura = w->findChild<QDialog*>("LecturaSueldos");
            if (!lectura || cancelled) return;
            cancelled = true;
            lectura->findChild<QPushButton*>("Cancelar")->click();
        });
        cancel.start(0);
        QTest::mouseClick(w->ImportarSueldos, Qt::LeftButton);
        cancel.stop();
        QVERIFY(cancelled);
        QCOMPARE(preview, QString());
        QCOMPARE(messages, QStringList());
        QCOMPARE(salaries(), before);
        // The reading dialog is destroyed and the modal seam is no longer busy, so another modal
        // can open afterwards.
        QVERIFY(!w->findChild<QDialog*>("LecturaSueldos"));
        QVERIFY(!modal::ocupado());
    }
};

QTEST_MAIN(LiquidacionImportaGrandeTest)
#include "liquidacion_importa_grande_test.moc"
