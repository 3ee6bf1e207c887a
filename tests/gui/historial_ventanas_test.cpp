// The clerk's road through the history: the list of saved periods with its sendings, the
// period's "Historial de envios..." with the file check, "Comparar", and the employee's
// certificate from the menu, saved as a PDF.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "core/settings.h"
#include "memtable/memtable.h"
#include "modal/modal.h"
#include "reference_support.h"
#include "settlement/liquidacion_2.h"
#include "settlement/vcheque.h"
#include "support/pdfcheck.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "historial/comparacion_ventana.h"
#include "historial/constancia.h"
#include "historial/historial_ventana.h"

namespace {

// Period 0324 has three sendings. Sendings 1 and 2 name the same .nrv file and carry the hashes
// init puts in place of %1 and %2. Sending 3 names otro.nrv, which is never written. Period 0224
// has no history, and 0424 was never sent.
const char* kDatos = R"SQL(
delete from "empresa";
insert into "empresa" values ('30712345678', 'COOP VENTANAS', '', '', '', '');
insert into "legajos" ("cuil", "nombre", "afiliado", "motivo_baja") values ('20111111112', 'ZETA ALFA ANA', 1, 1);
insert into "enviado" values ('0324', '2024-04-01', 52, 1, '2024-04-10', 1, 0);
insert into "enviado" values ('0224', '2024-03-01', 12.5, 1, '2024-03-05', 1, 0);
insert into "enviado" values ('0424', '2024-05-01', 9, 0, null, 0, 0);
insert into "liquidacion" values ('0424', '20111111112', 1300, 26, 19.5, 0, 0, 0);
insert into "historial_envios" values ('0324', 1, '2024-04-05 10:15:00', 2, 2, 1500, 20, 22.5, 1, 0,
  '30712345678p0324.nrv', '%1');
insert into "historial_lineas" values ('0324', 1, '20111111112', 'ZETA ALFA ANA', 1, 1000, 20, 15, 0, 0);
insert into "historial_lineas" values ('0324', 1, '20222222223', 'BETA BRUNO', 0, 500, 0, 7.5, 1, 0);
insert into "historial_envios" values ('0324', 2, '2024-04-10 16:45:30', 2, 2, 2000, 24, 30, 0, -2,
  '30712345678p0324.nrv', '%2');
insert into "historial_lineas" values ('0324', 2, '20111111112', 'ZETA ALFA ANA', 1, 1200, 24, 18, 0, 0);
insert into "historial_lineas" values ('0324', 2, '20333333334', 'GAMA GLORIA', 0, 800, 0, 12, 0, -2);
insert into "historial_envios" values ('0324', 3, '2024-04-11 08:00:00', 0, 0, 0, 0, 0, 0, 0, 'otro.nrv', 'ab');
)SQL";

// Lowercase hex SHA-256, in the same form as the hashes stored in historial_envios.
QString sha(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// Copies the first `columnas` fields of every record as strings, so that a table can be compared
// with a literal.
std::vector<QStringList> filasDe(const memtable::MemTable* t, int columnas) {
    std::vector<QStringList> out;
    for (int r = 0; r < t->recordCount(); ++r) {
        QStringList f;
        for (int c = 0; c < columnas; ++c) f << t->asString(r, c);
        out.push_back(f);
    }
    return out;
}

}  // namespace

class HistorialVentanasTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;

private slots:
    void init() {
        // The Spanish (Argentina) locale gives the 43,50 and 1.000,00 forms checked below. cleanup
        // resets it to C.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
        app = std::make_unique<TestApp>();
        // The export folder holds sending 2's file as sent; sending 1 declared other bytes.
        const QByteArray enviado = "contenido del envio 2\r\n";
        QFile f(QDir(Settings::current().effectiveExportFolder()).filePath("30712345678p0324.nrv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(enviado);
        f.close();
        // Sending 1 stores the hash of other bytes and sending 2 the hash of the written file. The
        // history therefore shows one file as changed and one as equal.
        testdb::exec(app->localDb(), QString::fromLatin1(kDatos).arg(sha("contenido del envio 1\r\n"), sha(enviado)));
    }
    void cleanup() {
        modal::clearResponder();
        app.reset();
        QLocale::setDefault(QLocale::c());
    }

    void listHistoryAndComparison() {
        std::vector<QStringList> historia, comparacion;
        QString tituloHistoria, tituloComparacion;
        // Each dialog is answered from inside its own modal request. The period dialog clicks
        // Historial de envios. The history window records its rows and asks for a comparison. The
        // comparison window records its document. The inner requests arrive while the outer ones
        // are still open.
        modal::setResponder([&](const modal::Request& r) -> int {
            if (r.kind != modal::Kind::Dialog) return 0;
            if (auto* d = qobject_cast<TFliquidacion_2*>(r.dialog)) {
                QTest::mouseClick(d->HistorialEnvios, Qt::LeftButton);
                return 0;
            }
            if (auto* h = qobject_cast<TFhistorial*>(r.dialog)) {
                tituloHistoria = h->windowTitle();
                historia = filasDe(h->envios, 6);
                // The last two are chosen at first; the user compares the first with the second.
                if (h->anterior->currentIndex() != 1 || h->nuevo->currentIndex() != 2) return -1;
                // Indices 0 and 1 are sendings 1 and 2. Any other starting choice returns -1
                // without comparing, which leaves comparacion empty so the final check fails.
                h->anterior->setCurrentIndex(0);
                h->nuevo->setCurrentIndex(1);
                QTest::mouseClick(h->comparar, Qt::LeftButton);
                return 0;
            }
            if (auto* c = qobject_cast<TFcomparacion*>(r.dialog)) {
                tituloComparacion = c->windowTitle();
                comparacion = c->documento().filas;
                return 0;
            }
            return 0;
        });

        TFvcheque w;
        // Newest sending first: 0324, then 0224, then the unsent 0424.
        QCOMPARE(w.rx1->recordCount(), 3);
        QCOMPARE(w.rx1->asString(0, TFvcheque::periodo), QString("0324"));
        QCOMPARE(w.rx1->asString(0, TFvcheque::envios), QString("3"));
        QCOMPARE(w.rx1->asString(0, TFvcheque::ultimo_envio), QString("11/04/2024 08:00"));
        QCOMPARE(w.rx1->asString(1, TFvcheque::periodo), QString("0224"));
        // 0224 has a sending but no history rows, so both of its cells read "sin historial". The
        // unsent 0424 shows an empty cell.
        QCOMPARE(w.rx1->asString(1, TFvcheque::envios), QString("sin historial"));
        QCOMPARE(w.rx1->asString(1, TFvcheque::ultimo_envio), QString("sin historial"));
        QCOMPARE(w.rx1->asString(2, TFvcheque::envios), QString());

        // Double-clicking the first row, 0324, opens the period dialog that the responder drives.
        w.rx1->first();
        w.JvDBGrid1DblClick();
        QCOMPARE(tituloHistoria, QString("Historial de envios del periodo 03/2024"));
        // Each amount is the sum of the last four numbers of its sending: 20 + 22.5 + 1 + 0 =
        // 43,50 and 24 + 30 + 0 - 2 = 52,00. The last column compares each stored hash with the
        // file now in the export folder.
        const std::vector<QStringList> esperada{
            {"1", "05/04/2024 10:15:00", "2", "43,50", "30712345678p0324.nrv", "archivo modificado"},
            {"2", "10/04/2024 16:45:30", "2", "52,00", "30712345678p0324.nrv", "archivo igual al enviado"},
            {"3", "11/04/2024 08:00:00", "0", "0,00", "otro.nrv", "archivo no encontrado"},
        };
        QCOMPARE(historia, esperada);
        QCOMPARE(tituloComparacion, QString("Comparacion de envios del periodo 03/2024"));
        // ZETA is in both sendings, so each changed amount gets its own row. BETA is only in
        // sending 1 (Baja, 7.5 + 1 = 8,50) and GAMA only in sending 2 (Alta, 12 - 2 = 10,00). The
        // last row is 52,00 - 43,50 = 8,50.
        const std::vector<QStringList> cambios{
            {"20-11111111-2", "ZETA ALFA ANA", "Sueldo", "1.000,00", "1.200,00", "200,00"},
            {"20-11111111-2", "ZETA ALFA ANA", "Cuota sindical", "20,00", "24,00", "4,00"},
            {"20-11111111-2", "ZETA ALFA ANA", "Contribucion solidaria", "15,00", "18,00", "3,00"},
            {"20-22222222-3", "BETA BRUNO", "Baja", "8,50", "", "-8,50"},
            {"20-33333333-4", "GAMA GLORIA", "Alta", "", "10,00", "10,00"},
            {"", "", "Importe a depositar", "43,50", "52,00", "8,50"},
        };
        QCOMPARE(comparacion, cambios);
    }

    // An employee who leaves: picked by name in the search, the certificate saved as a PDF.
    void certificateFromTheMenu() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath("constancia.pdf");
        // The search dialog is answered by looking up ZETA and selecting it.
        reftest::Buscador buscador("ZETA", reftest::seleccionar);
        const modal::Responder busqueda = buscador.responder();
        QStringList vistas;
        modal::setResponder([&](const modal::Request& r) -> int {
            if (r.kind != modal::Kind::Dialog) return 0;
            if (qobject_cast<TFbuscador*>(r.dialog)) return busqueda(r);
            if (auto* p = qobject_cast<QPrintPreviewDialog*>(r.dialog)) {
                vistas << p->windowTitle();
                // The preview's save-as-PDF action, found by its object name, opens the file
                // dialog that the next branch answers. The preview itself is then rejected.
                if (auto* guardar = p->findChild<QAction*>("guardarPdf")) guardar->trigger();
                return QDialog::Rejected;
            }
            if (auto* f = qobject_cast<QFileDialog*>(r.dialog)) {
                f->setOption(QFileDialog::DontUseNativeDialog);
                // The file dialog is given the temporary path and accepted, so the PDF lands where
                // the test reads it.
                f->selectFile(pdf);
                return QDialog::Accepted;
            }
            return 0;
        });
        constancia::mostrar(nullptr);
        QCOMPARE(vistas, QStringList{"Constancia de aportes y contribuciones depositados"});
        QString texto = pdfcheck::text(pdf);
        // PDF text extraction spaces words unevenly, so runs of blanks and tabs are folded to a
        // single space before matching.
        texto.replace(QRegularExpression("[ \t]+"), " ");
        // The CUIT and the CUIL are printed with dashes, in the 2-8-1 grouping.
        QVERIFY2(texto.contains("Empleador: COOP VENTANAS - C.U.I.T. 30-71234567-8"), qPrintable(texto));
        QVERIFY2(texto.contains("Empleado: ZETA ALFA ANA - C.U.I.L. 20-11111111-2"), qPrintable(texto));
        // Sending 3 has no line for this employee, so the 03/2024 row marks it as not included.
        // 04/2024 was never sent.
        QVERIFY2(texto.contains("03/2024 envio 3: no incluido No"), qPrintable(texto));
        QVERIFY2(texto.contains("04/2024 no enviado"), qPrintable(texto));
    }
};

QTEST_MAIN(HistorialVentanasTest)
#include "historial_ventanas_test.moc"
