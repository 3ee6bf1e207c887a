// "Resumen de aportes": the saved periods as the clerk reads them, the chart, and its printout.
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "modal/modal.h"
#include "settlement/resumen.h"
#include "support/modo.h"
#include "support/pdfcheck.h"
#include "support/printcapture.h"
#include "support/testapp.h"
#include "support/testdb.h"

// Each test gets a fresh TestApp from init and drops it in cleanup; the rows the tests insert into
// app->localDb() are what TFresumen shows.
class ResumenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;

    // Returns the texts of row r, one per column, in column order.
    QStringList fila(TFresumen& w, int r) {
        QStringList out;
        for (int c = 0; c < w.tabla->columnCount(); ++c) out << w.tabla->item(r, c)->text();
        return out;
    }

private slots:
    // With umask 022 a new file would be 0644, so the 0600 checked on the PDF has to come from the
    // program itself.
    void initTestCase() { ::umask(022); }  // a desktop session's usual: new files readable by everyone
    void init() {
        // The default locale is fixed so that the formatted amounts and dates do not depend on the
        // machine.
        QLocale::setDefault(QLocale::c());
        app = std::make_unique<TestApp>();
        // The log starts empty, so each test sees only the requests made by the window.
        modal::clearLog();
    }
    void cleanup() {
        modal::clearResponder();
        app.reset();
    }

    void showsTheLastPeriodsInTimeWithTheirState() {
        QString sql;
        // 26 saved months, December 2021 to January 2024.
        for (int i = 0; i < 26; ++i) {
            // Periods are stored as MMYY: i=0 gives month 12, year 21, "1221"; i=1 gives "0122";
            // i=25 gives "0124". Each period's amount is 100+i.
            const int mes = (i + 11) % 12 + 1, anio = 21 + (i + 11) / 12;
            sql += QString("insert into \"enviado\" values ('%1%2','2024-01-05',%3,0,null,0,0);")
                       .arg(mes, 2, 10, QChar('0'))
                       .arg(anio, 2, 10, QChar('0'))
                       .arg(100 + i);
        }
        // Marks 1123 as sent with its slip printed, and adds two lines whose columns add up to
        // 2000, 1500+1500, 1000 and 500.
        sql +=
            "update \"enviado\" set \"enviado\" = 1, \"fecha_envio\" = '2024-02-10', \"impresion\" = 1, \"importe\" = "
            "5000 "
            "where \"periodo\" = '1123';"
            "insert into \"liquidacion\" values ('1123','20111111112',100000,2000,1500,1000,500,1);"
            "insert into \"liquidacion\" values ('1123','20222222223',100000,0,1500,0,0,1);";
        testdb::exec(app->localDb(), sql);

        TFresumen w;
        QCOMPARE(w.windowTitle(), QString("Resumen de aportes"));
        // 24 of the 26 periods are shown, newest first, so the two oldest drop off.
        QCOMPARE(w.tabla->rowCount(), 24);
        QStringList titulos;
        for (int c = 0; c < w.tabla->columnCount(); ++c) titulos << w.tabla->horizontalHeaderItem(c)->text();
        QCOMPARE(titulos, (QStringList{"Periodo", "Cuota sindical", "Contribucion solidaria", "Servicios", "Ajustes",
                                       "Total", "Enviado", "Fecha envio", "Boleta impresa"}));
        QCOMPARE(w.tabla->item(0, 0)->text(), QString("01/2024"));
        QCOMPARE(w.tabla->item(1, 0)->text(), QString("12/2023"));
        QCOMPARE(w.tabla->item(23, 0)->text(), QString("02/2022"));  // December 2021 and January 2022 left out
        // The row adds up: the lines' deposit (6,500.00), not the 5,000 stored with it.
        QCOMPARE(fila(w, 2), (QStringList{"11/2023", "2,000.00", "3,000.00", "1,000.00", "500.00", "6,500.00", "Si",
                                          "10/02/2024", "Si"}));
        // December 2023 has no lines, so its columns are zero and the total falls back to its
        // stored amount, 100+24 = 124.
        QCOMPARE(fila(w, 1), (QStringList{"12/2023", "0.00", "0.00", "0.00", "0.00", "124.00", "No", "", "No"}));
        QCOMPARE(w.filas().size(), size_t(24));
        QVERIFY(w.tabla->editTriggers() == QAbstractItemView::NoEditTriggers);
    }

    // The chart draws a bar per month, oldest left, the tallest where the total is largest.
    void chartDrawsABarPerMonth() {
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('0124','2024-01-05',300,0,null,0,0);"
                     "insert into \"enviado\" values ('1223','2024-01-05',100,0,null,0,0);"
                     "insert into \"enviado\" values ('0224','2024-01-05',200,0,null,0,0);");
        TFresumen w;
        w.resize(600, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            // The chart is painted on a 300x200 image so its pixels can be counted; the stored
            // amounts are 100 for December, 300 for January and 200 for February.
            pintarGraficoAportes(p, QRectF(0, 0, 300, 200), w.filas());
        }
        // The bar colour's height in the middle of each third: Dec 2023, Jan 2024, Feb 2024.
        auto alto = [&](int x) {
            int n = 0;
            for (int y = 0; y < img.height(); ++y) n += img.pixelColor(x, y) == QColor(0, 128, 128);
            return n;
        };
        const int dic = alto(50), ene = alto(150), feb = alto(250);
        QVERIFY(dic > 0);
        QVERIFY2(ene > feb && feb > dic, qPrintable(QString("%1 %2 %3").arg(dic).arg(ene).arg(feb)));
        // January's 300 is three times December's 100, so its bar must be three times as tall,
        // allowing two pixels for rounding.
        QVERIFY(qAbs(ene - 3 * dic) <= 2);
        const QImage pantalla = w.grafico->grab().toImage();
        bool hayBarra = false;
        for (int x = 0; x < pantalla.width() && !hayBarra; x += 2)
            hayBarra = pantalla.pixelColor(x, pantalla.height() - 40) == QColor(0, 128, 128);
        QVERIFY(hayBarra);
    }

    // "Imprimir" goes through the report preview, which saves the page as PDF.
    void printsAndSavesAsPdf() {
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('0124','2024-01-05',300,1,'2024-02-01',1,0);"
                     "delete from \"empresa\";"
                     "insert into \"empresa\" values ('30712345679','COOP PRUEBA','','','','');");
        TFresumen w;
        // The capture records the preview titles and the saves, and the saved PDF goes to this
        // path.
        PrintCapture capture{app->dir() + "/resumen.pdf"};
        capture.install();
        QTest::mouseClick(w.imprimir, Qt::LeftButton);
        QCOMPARE(capture.previewTitles, QStringList{"Resumen de aportes"});
        QCOMPARE(capture.saves, 1);
        QFile pdf(capture.pdfPath);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QVERIFY(pdf.size() > 1000);
        // The last message logged names the saved file.
        QVERIFY(modal::log().back().text.contains("resumen.pdf"));
        QCOMPARE(modo(capture.pdfPath), 0600u);  // the office's amounts: the owner's alone
        // Whose summary and of which day.
        const QString texto = pdfcheck::text(capture.pdfPath);
        // The stored CUIT 30712345679 is printed with dashes as 30-71234567-9.
        QVERIFY2(texto.contains("COOP PRUEBA - CUIT 30-71234567-9"), qPrintable(texto));
        QVERIFY2(texto.contains("Emitido el " + QDate::currentDate().toString("dd/MM/yyyy")), qPrintable(texto));
    }

    void emptyWhenNothingSaved() {
        TFresumen w;
        QCOMPARE(w.tabla->rowCount(), 0);
        QVERIFY(w.filas().empty());
        // An empty table asks nothing of the user.
        QVERIFY(modal::log().empty());
    }
};

QTEST_MAIN(ResumenTest)
#include "resumen_test.moc"
