// Due dates as the clerk meets them: the reminder at start, the deposit record, the rates and
// the slip printed after its due date with its interest.
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/menu.h"
#include "modal/modal.h"
#include "report/report.h"
#include "support/pdfcheck.h"
#include "support/printcapture.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "widgets/dialogo_fecha.h"
#include "boletas/impboleta.h"
#include "vencimientos/tasas.h"
#include "vencimientos/vencimientos.h"
#include "widgets/datebox.h"

namespace {

// A fixed today, passed to the windows, so that due-date arithmetic does not follow the clock; for
// example, 15/12/2026 is 2 days after it.
const QDate kHoy(2026, 12, 13);

// Answers like PrintCapture, and gives `fecha` to every date question (or cancels it when invalid).
struct Respuestas {
    // The file name given to the file dialog that the preview's save action raises.
    QString pdfPath;
    // An invalid date makes the date question return Rejected, as a cancel would.
    QDate fecha;
    // Index of the button chosen for every Choice request; tests set 0 for the first button.
    int choice = 1;
    QStringList previews;
    // Message texts in the order shown; messages are answered with 0.
    QStringList mensajes;
    // Counts date questions, including cancelled ones.
    int preguntasDeFecha = 0;
    void install() {
        // The lambda keeps `this`, so the Respuestas object must outlive every window that asks a
        // question.
        modal::setResponder([this](const modal::Request& r) -> int {
            if (r.kind == modal::Kind::Choice) return choice;
            if (r.kind == modal::Kind::Message) mensajes << r.text;
            // OK to every OK/Cancel question.
            if (r.kind == modal::Kind::OkCancel) return 1;
            if (r.kind != modal::Kind::Dialog) return 0;
            if (auto* d = qobject_cast<DialogoFecha*>(r.dialog)) {
                ++preguntasDeFecha;
                if (!fecha.isValid()) return QDialog::Rejected;
                d->fecha->setDate(fecha);
                return QDialog::Accepted;
            }
            // The preview title is recorded, and the save action is triggered; any file dialog it
            // opens is answered by the branch below. Rejected then closes the preview.
            if (auto* preview = qobject_cast<QPrintPreviewDialog*>(r.dialog)) {
                previews << preview->windowTitle();
                if (auto* save = preview->findChild<QAction*>("guardarPdf")) save->trigger();
                return QDialog::Rejected;
            }
            if (auto* files = qobject_cast<QFileDialog*>(r.dialog)) {
                // The Qt dialog is used, so selectFile sets the name that accept returns.
                files->setOption(QFileDialog::DontUseNativeDialog);
                files->selectFile(pdfPath);
                return QDialog::Accepted;
            }
            return 0;
        });
    }
};

// Returns the first row whose item in `column` has this text, or -1. Every row must have an item
// in that column.
int filaDe(QStandardItemModel* m, int column, const QString& text) {
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->item(r, column)->text() == text) return r;
    return -1;
}

}  // namespace

class VencimientosTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // Holds the PDFs written by the preview; it is removed along with the test object.
    QTemporaryDir out;

    // Its cuit, 30712345679, is the start of the barcode checked in the late-slip test.
    void empresa() {
        testdb::exec(
            app->localDb(),
            "insert into \"empresa\" values ('30712345679','COOP EL TRIGO LTDA','SAN MARTIN 100','LPL','','')");
    }
    // Returns the stored date as the helper formats it, e.g. "20/11/2026" under the Spanish
    // locale.
    QString deposito(const QString& periodo) {
        return testdb::scalar(app->localDb(),
                              "select \"fecha\" from \"deposito\" where \"periodo\" = '" + periodo + "'");
    }

private slots:
    void initTestCase() {
        // Comma decimals and dot grouping, as in "10.485,00" and "6,25".
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
        report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
    }
    void init() { app = std::make_unique<TestApp>(); }
    void cleanup() { app.reset(); }

    void reminderAfterTheStartChecksOpensTheWindow() {
        empresa();
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('1026','2026-11-02',100,1,'2026-11-05',1,0);"
                     "insert into \"enviado\" values ('1126','2026-12-02',200,0,null,0,0)");
        Respuestas r;
        r.choice = 0;  // "Ver vencimientos"
        r.install();
        // FormShow runs the startup check with kHoy instead of the clock.
        TFmenu menu;
        menu.setHoy(kHoy);
        menu.FormShow();
        QCOMPARE(int(modal::log().size()), 1);
        const modal::Request& box = modal::log().front();
        QCOMPARE(box.kind, modal::Kind::Choice);
        QCOMPARE(box.buttons, (QStringList{"Ver vencimientos", "Cerrar"}));
        // 10/2026 fell due on 15/11/2026, 28 days before kHoy; 11/2026 falls due on 15/12/2026, 2
        // days after it.
        QCOMPARE(box.text, QString("Periodos que requieren atencion:\n\n"
                                   "Periodo 10/2026: vencio el 15/11/2026 (hace 28 dias); enviado, no depositado\n"
                                   "Periodo 11/2026: vence el 15/12/2026 (faltan 2 dias); no fue enviado"));
        auto* w = qobject_cast<TFvencimientos*>(menu.findChildWindow("Fvencimientos"));
        QVERIFY(w);
        QCOMPARE(w->hoy(), kHoy);
        // 24 months, newest first: 11/2026 back to 12/2024.
        QCOMPARE(w->Rxv->rowCount(), 24);
        QCOMPARE(w->Rxv->item(0, TFvencimientos::ColPeriodo)->text(), QString("11/2026"));
        QCOMPARE(w->Rxv->item(23, TFvencimientos::ColPeriodo)->text(), QString("12/2024"));
        QCOMPARE(w->Rxv->item(1, TFvencimientos::ColEstado)->text(), QString("Vencido, no depositado"));
        QCOMPARE(w->Rxv->item(1, TFvencimientos::ColAtraso)->text(), QString("28"));
        // "Si" follows the sixth value of the 1026 row, which is 1 here; the printing tests show
        // that column is `impresion`.
        QCOMPARE(w->Rxv->item(1, TFvencimientos::ColImpreso)->text(), QString("Si"));

        // Once deposited and the month sent, the next start says nothing; "Cerrar" opens nothing.
        testdb::exec(app->localDb(),
                     "insert into \"deposito\" values ('1026','2026-11-14');"
                     "update \"enviado\" set \"enviado\" = 1, \"fecha_envio\" = '2026-12-05'");
        // An empty log means the second start showed no box at all.
        modal::clearLog();
        menu.FormShow();
        QVERIFY(modal::log().empty());
    }

    void recordsAndClearsADepositWithinItsRange() {
        empresa();
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('1026','2026-11-02',100,1,'2026-11-05',0,0);"
                     "insert into \"enviado\" values ('1126','2026-12-02',200,0,null,0,0)");
        Respuestas r;
        r.install();
        TFvencimientos w;
        w.setHoy(kHoy);
        const int fila1126 = filaDe(w.Rxv, TFvencimientos::ColPeriodo, "11/2026");
        const int fila1026 = filaDe(w.Rxv, TFvencimientos::ColPeriodo, "10/2026");

        // A period not sent takes no deposit.
        w.JvDBGrid1->setCurrentIndex(w.Rxv->index(fila1126, 0));
        r.fecha = kHoy;
        w.Button1Click();
        QCOMPARE(r.mensajes.size(), 1);
        QVERIFY(r.mensajes.last().contains("no fue enviado"));
        QCOMPARE(testdb::count(app->localDb(), "deposito"), 0);

        w.JvDBGrid1->setCurrentIndex(w.Rxv->index(fila1026, 0));
        struct Case {
            QDate fecha;
            QString mensaje;  // empty: recorded
        };
        // One day before the sending date and one day after kHoy are each refused, with the bound
        // quoted in the message and nothing stored.
        const Case refused[] = {
            {QDate(2026, 11, 4), "La fecha del deposito no puede ser anterior al envio (05/11/2026)."},
            {QDate(2026, 12, 14), "La fecha del deposito no puede ser posterior a hoy (13/12/2026)."},
        };
        for (const Case& c : refused) {
            r.fecha = c.fecha;
            w.Button1Click();
            QCOMPARE(r.mensajes.last(), c.mensaje);
            QCOMPARE(testdb::count(app->localDb(), "deposito"), 0);
        }
        // A cancelled date question stores nothing.
        r.fecha = QDate();  // cancelled
        w.Button1Click();
        QCOMPARE(testdb::count(app->localDb(), "deposito"), 0);

        // 20/11/2026 is 5 days after the 15/11/2026 due date, hence the delay of 5 and the
        // late-deposit state.
        r.fecha = QDate(2026, 11, 20);
        w.Button1Click();
        QCOMPARE(deposito("1026"), QString("20/11/2026"));
        const int fila = filaDe(w.Rxv, TFvencimientos::ColPeriodo, "10/2026");
        QCOMPARE(w.Rxv->item(fila, TFvencimientos::ColDepositado)->text(), QString("20/11/2026"));
        QCOMPARE(w.Rxv->item(fila, TFvencimientos::ColEstado)->text(), QString("Depositado fuera de termino"));
        QCOMPARE(w.Rxv->item(fila, TFvencimientos::ColAtraso)->text(), QString("5"));
        QVERIFY(!w.tvenc.active());

        // The slip window's "Depositado" column follows the record.
        {
            // A fresh slip window reads the deposit from the database, not from this window.
            TFimpboleta slips;
            const int s = filaDe(slips.Rxb, TFimpboleta::ColPeriodo, "10/2026");
            QCOMPARE(slips.Rxb->item(s, TFimpboleta::ColDepositado)->checkState(), Qt::Checked);
            QCOMPARE(slips.Rxb->item(filaDe(slips.Rxb, TFimpboleta::ColPeriodo, "11/2026"), TFimpboleta::ColDepositado)
                         ->checkState(),
                     Qt::Unchecked);
        }

        // Clearing asks first: Cancel keeps it, OK clears it.
        modal::setResponder([](const modal::Request&) { return 0; });
        modal::clearLog();
        // 0 is Cancel for an OK/Cancel question, so the deposit stays.
        w.Button2Click();
        QCOMPARE(int(modal::log().size()), 1);
        QCOMPARE(modal::log().front().kind, modal::Kind::OkCancel);
        QCOMPARE(deposito("1026"), QString("20/11/2026"));
        // 1 is OK.
        modal::setResponder([](const modal::Request&) { return 1; });
        w.Button2Click();
        QCOMPARE(testdb::count(app->localDb(), "deposito"), 0);
        QCOMPARE(w.Rxv->item(fila, TFvencimientos::ColEstado)->text(), QString("Vencido, no depositado"));
        // Built after the clearing, so it shows the current data.
        TFimpboleta slips;
        QCOMPARE(slips.Rxb->item(filaDe(slips.Rxb, TFimpboleta::ColPeriodo, "10/2026"), TFimpboleta::ColDepositado)
                     ->checkState(),
                 Qt::Unchecked);
    }

    void ratesAreKeptAndBadOnesRefused() {
        Respuestas r;
        r.install();
        TFtasas w;
        QCOMPARE(w.Rxt->rowCount(), 0);  // the table starts empty
        w.desde->setDate(QDate(2026, 12, 1));
        // A rate that is not a number is refused with one message and no row.
        w.tasa->setText("abc");
        w.Button1Click();
        QCOMPARE(testdb::count(app->localDb(), "tasa_interes"), 0);
        QCOMPARE(r.mensajes.size(), 1);
        // Under the Spanish locale "6,25" is read as 6.25, and it is stored as 6.25 in the
        // database.
        w.tasa->setText("6,25");
        w.fuente->setText("informada por NORVALIA");
        w.Button1Click();
        w.desde->setDate(QDate(2026, 1, 1));
        w.tasa->setText("4.5");
        w.fuente->setText("BNA tasa activa");
        w.Button1Click();
        QCOMPARE(w.Rxt->rowCount(), 2);
        // Rows are ordered by start date, so 01/01/2026, entered last, comes first.
        QCOMPARE(w.Rxt->item(0, TFtasas::ColDesde)->text(), QString("01/01/2026"));
        // Rates are shown with four decimals.
        QCOMPARE(w.Rxt->item(1, TFtasas::ColTasa)->text(), QString("6,2500"));
        QCOMPARE(testdb::scalar(app->localDb(), "select \"tasa\" from \"tasa_interes\" where \"desde\" = '2026-12-01'"),
                 QString("6.25"));
        // Selecting a row loads its fields into the edit boxes, and the delete then acts on that
        // row.
        w.JvDBGrid1->setCurrentIndex(w.Rxt->index(0, 0));
        QCOMPARE(w.fuente->text(), QString("BNA tasa activa"));
        w.Button2Click();  // OK to the question
        QCOMPARE(testdb::count(app->localDb(), "tasa_interes"), 1);
    }

    // 10000 due 15/11/2026, paid 13/12/2026: 15 days at 4.5 % and 13 at 6 % a month:
    // 10000 x (15 x 4.5 + 13 x 6) / 30 / 100 = 485.00.
    void aLateSlipIsReDatedWithItsInterest() {
        empresa();
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('1026','2026-11-02',10000,1,'2026-11-05',0,0);"
                     "insert into \"tasa_interes\" values ('2026-01-01',4.5,'BNA tasa activa');"
                     "insert into \"tasa_interes\" values ('2026-12-01',6,'informada por NORVALIA')");
        Respuestas r;
        r.pdfPath = out.filePath("atrasada.pdf");
        r.fecha = kHoy;
        r.install();
        TFimpboleta w;
        w.hoy = kHoy;
        w.JvDBGrid1->setCurrentIndex(w.Rxb->index(0, 0));
        w.Button1Click();
        QCOMPARE(r.previews, QStringList{"Impresion Boleta"});
        // The parts line up with the company cuit, the period 10/2026 and the re-dated total
        // 10.485,00.
        const QString barra =
            "30712345679"
            "10"
            "2026"
            "010485"
            "00";
        // Three copies of the slip, each with the same barcode.
        QCOMPARE(pdfcheck::barcodes(r.pdfPath, 3), QStringList({barra, barra, barra}));
        const QString text = pdfcheck::text(r.pdfPath);
        const QStringList paginas = text.split('\f', Qt::SkipEmptyParts);
        QVERIFY2(paginas.size() >= 2, qPrintable(text));
        // The first page carries the payment date and the amount with interest in each copy; the
        // old due date is gone.
        QCOMPARE(paginas[0].count("13/12/2026"), 3);
        QCOMPARE(paginas[0].count("10.485,00"), 3);
        QCOMPARE(paginas[0].count(barra), 3);
        QVERIFY(!paginas[0].contains("15/11/2026"));
        // The second page breaks the interest down by rate period, with the days, the monthly rate
        // and its source.
        for (const char* campo : {"10.000,00", "15/11/2026", "13/12/2026", "28", "485,00", "10.485,00",
                                  "16/11/2026 al 30/11/2026: 15 dias al 4,5000 % mensual (BNA tasa activa)",
                                  "01/12/2026 al 13/12/2026: 13 dias al 6,0000 % mensual (informada por NORVALIA)"})
            QVERIFY2(paginas[1].contains(campo), qPrintable(QString(campo) + " not in:\n" + paginas[1]));
        // Printing marks the period as printed.
        QCOMPARE(testdb::scalar(app->localDb(), "select \"impresion\" from \"enviado\""), QString("1"));
        QVERIFY(!w.timpb.active());
    }

    // Without a rate for some late days those days bear nothing, and the clerk is told.
    void daysWithoutARateAreSaidAndBearNothing() {
        empresa();
        testdb::exec(app->localDb(),
                     "insert into \"enviado\" values ('1026','2026-11-02',10000,1,'2026-11-05',0,0);"
                     "insert into \"tasa_interes\" values ('2026-12-01',6,'')");
        Respuestas r;
        r.pdfPath = out.filePath("sin-tasa.pdf");
        r.fecha = kHoy;
        r.install();
        TFimpboleta w;
        w.hoy = kHoy;
        w.Button1Click();
        QCOMPARE(r.mensajes.size() >= 1, true);
        // The only rate starts on 01/12/2026, so 16/11 to 30/11, which is 15 of the 28 late days,
        // bears nothing.
        QVERIFY(r.mensajes.first().startsWith("No hay tasa de interes cargada para 15 dias de los 28 dias de atraso"));
        // 10000 x 13 x 6 / 3000 = 260.00
        QVERIFY(pdfcheck::text(r.pdfPath).contains("10.260,00"));
    }

    // On or before the due date nothing is asked and the slip is the plain one; a cancelled
    // payment day prints nothing.
    void onTimeSlipAsksNothingAndACancelPrintsNothing() {
        empresa();
        testdb::exec(app->localDb(), "insert into \"enviado\" values ('1026','2026-11-02',10000,1,'2026-11-05',0,0)");
        Respuestas r;
        r.pdfPath = out.filePath("a-tiempo.pdf");
        r.install();
        {
            TFimpboleta w;
            // Paying on the due date itself is not late: no question and a single page.
            w.hoy = QDate(2026, 11, 15);
            w.Button1Click();
            QCOMPARE(r.preguntasDeFecha, 0);
            const QString text = pdfcheck::text(r.pdfPath);
            QCOMPARE(text.split('\f', Qt::SkipEmptyParts).size(), 1);
            QCOMPARE(text.count("15/11/2026"), 3);
            QCOMPARE(text.count("10.000,00"), 3);
        }
        // Reset, so the check below shows that a cancel leaves the printed mark at 0.
        testdb::exec(app->localDb(), "update \"enviado\" set \"impresion\" = 0");
        r.previews.clear();
        r.fecha = QDate();  // the payment day is not given
        TFimpboleta w;
        // One day late, so the payment date is asked; the cancelled answer stops the preview.
        w.hoy = QDate(2026, 11, 16);
        w.Button1Click();
        QCOMPARE(r.preguntasDeFecha, 1);
        QVERIFY(r.previews.isEmpty());
        QCOMPARE(testdb::scalar(app->localDb(), "select \"impresion\" from \"enviado\""), QString("0"));
        QVERIFY(!w.timpb.active());
    }
};

// Creates the application and runs each private slot, with init and cleanup around every test.
QTEST_MAIN(VencimientosTest)
#include "vencimientos_test.moc"
