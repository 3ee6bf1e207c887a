// "Importar carpeta..." as the clerk uses it: a folder chosen, one line per file, the one
// question about periods already saved answered by picking from the list, the company open in
// the program written through its own connection, a CUIT nobody has made into a company, and
// the report saved.
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <sys/stat.h>

#include "reglas/cuil.h"
#include "core/settings.h"
#include "modal/modal.h"
#include "oficina/boletas_lote_ventana.h"
#include "oficina/carpeta_ventana.h"
#include "report/report.h"
#include "support/empresas_generadas.h"
#include "support/testapp.h"
#include "support/testdb.h"

// Each test gets a fresh installation with three generated companies of four employees each:
// company 0 lives in the installation's own database, the one open in the program, and companies 1
// and 2 each get a database of their own under the temporary folder.
class CarpetaVentanaTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // Holds the folder of files and the extra company databases; resetting it in cleanup removes
    // them with it.
    std::unique_ptr<QTemporaryDir> tmp;
    // Index k here matches generadas_[k] and the k-th file written to the folder, which is what
    // lineas and the row checks rely on.
    std::vector<empresas::Empresa> lista;
    std::vector<generadas::Empresa> generadas_;
    QString carpeta;

    // Counts the rows of the liquidacion table in company k's database, that is, the lines an
    // import wrote there: 4 after its four employees were saved, 0 if nothing was written.
    int lineas(int k) { return testdb::count(lista[size_t(k)].base, "liquidacion"); }

private slots:
    // The report templates are set once for the whole case because the slip test prints to PDF,
    // and they are cleared at the end.
    void initTestCase() { report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports"); }
    void cleanupTestCase() { report::setTemplateFolder(QString()); }
    void init() {
        app = std::make_unique<TestApp>();
        tmp = std::make_unique<QTemporaryDir>();
        carpeta = tmp->filePath("sueldos");
        QVERIFY(QDir().mkpath(carpeta));
        lista.clear();
        generadas_.clear();
        // Every pass writes one LSD file for 202403 into the shared folder, so the folder ends up
        // holding three files, one per company, in list order.
        for (int k = 0; k < 3; ++k) {
            const generadas::Empresa g = generadas::generar(k, 4);
            // Company 0 is the one open in the program.
            QString base = app->localDb();
            if (k > 0) {
                const QString dir = tmp->filePath(QStringLiteral("empresa%1").arg(k));
                QVERIFY(QDir().mkpath(dir));
                base = testdb::createLocalDatabase(dir, true);
            }
            generadas::cargar(base, g);
            lista.push_back({base, g.cuit, g.nombre, {}, {}});
            generadas_.push_back(g);
            generadas::escribirLsd(QDir(carpeta), g, "202403");
        }
        // Companies 1 and 2 already have 0324 stored with the enviado column at 1, so the preview
        // marks them "Periodo ya liquidado y enviado" and leaves company 0 clean.
        for (int k : {1, 2})
            testdb::exec(lista[size_t(k)].base,
                         "insert into \"enviado\" values ('0324', '2024-04-01', 1, 1, '2024-04-05', 0, 0)");
    }
    void cleanup() {
        modal::clearResponder();
        modal::clearLog();
        app.reset();
        tmp.reset();
    }

    // Trace: one question covers both companies with a saved period; the answer 2 opens the list,
    // in which only its second entry, company 2, is checked, so the counts come out 4, 0, 4 and
    // the message says two files in two companies.
    void aFolderIsPreviewedAskedOnceAndApplied() {
        std::vector<QString> cambiadas;
        TFimportaCarpeta w(
            lista, {}, [&](const empresas::Empresa& e, const QString& p) { cambiadas.push_back(e.cuit + p); }, nullptr,
            QDate(2024, 4, 10));
        // With today as 2024-04-10 the window proposes 0324; Aplicar and Crear stay off until
        // files are loaded.
        QCOMPARE(w.periodo->text(), QString("0324"));
        QVERIFY(!w.Aplicar->isEnabled());
        QVERIFY(!w.Crear->isEnabled());
        QString informe = tmp->filePath("informe.txt");
        int preguntas = 0;
        // One responder answers every modal the window raises, filling the folder or file name
        // where asked, so the test runs with no dialog on screen.
        modal::setResponder([&](const modal::Request& r) {
            switch (r.kind) {
                case modal::Kind::Folder:
                    *r.fileName = carpeta;
                    return 1;
                case modal::Kind::Choice:
                    ++preguntas;
                    return 2;  // "Elegir..."
                case modal::Kind::Dialog: {
                    auto* items = r.dialog->findChild<QListWidget*>("lista");
                    // Any list other than the expected two entries is declined with 0, so a wrong
                    // question makes the line counts fail instead of writing anywhere.
                    if (!items || items->count() != 2) return 0;
                    items->item(1)->setCheckState(Qt::Checked);  // company 2 only
                    return int(QDialog::Accepted);
                }
                case modal::Kind::SaveFile:
                    *r.fileName = informe;
                    return 1;
                default:
                    return 0;
            }
        });
        w.Carpeta->click();
        QCOMPARE(w.tabla->rowCount(), 3);
        for (int f = 0; f < 3; ++f) {
            const generadas::Empresa& g = generadas_[size_t(f)];
            QCOMPARE(w.tabla->item(f, TFimportaCarpeta::cEmpresa)->text(),
                     g.nombre + " (" + cuil::toShown(g.cuit) + ")");
            QCOMPARE(w.tabla->item(f, TFimportaCarpeta::cPeriodo)->text(), QString("03/2024"));
            QCOMPARE(w.tabla->item(f, TFimportaCarpeta::cEmpleados)->text(), QString("4"));
            QCOMPARE(w.tabla->item(f, TFimportaCarpeta::cProblemas)->text(),
                     f == 0 ? QString() : QString("Periodo ya liquidado y enviado"));
        }
        QVERIFY(w.detalle->toPlainText().startsWith("Archivo: Libro de Sueldos Digital (LSD)"));
        QVERIFY(w.Aplicar->isEnabled());

        w.Aplicar->click();
        // A single question, not one per company with a saved period.
        QCOMPARE(preguntas, 1);
        QCOMPARE(lineas(0), 4);  // through the program's own connection
        QCOMPARE(lineas(1), 0);  // kept as it was
        QCOMPARE(lineas(2), 4);
        QCOMPARE(testdb::scalar(lista[1].base, "select \"enviado\" from \"enviado\""), QString("1"));
        // The callback runs once per company actually written, with its CUIT and the period;
        // company 1 is absent because it was kept.
        QCOMPARE(cambiadas, (std::vector<QString>{generadas_[0].cuit + "0324", generadas_[2].cuit + "0324"}));
        QCOMPARE(modal::log().back().text, QString("Se grabaron 2 archivos en 2 empresas."));
        QVERIFY(w.tabla->item(1, TFimportaCarpeta::cProblemas)->text().startsWith("No se grabo: el periodo ya estaba"));
        QVERIFY(!w.Aplicar->isEnabled());

        w.Informe->click();
        QFile f(informe);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        QCOMPARE(texto.count("Resultado: Grabado"), 2);
        // The saved report must be readable and writable by its owner alone: permission bits 0600.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(informe).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
    }

    // A file of a CUIT no company has: "Crear empresa" makes it, and the file is read again for it.
    void anUnknownCuitIsOfferedAsANewCompany() {
        // A fourth company with three employees that is not in lista; its file joins the other
        // three in the folder.
        const generadas::Empresa nueva = generadas::generar(40, 3);
        generadas::escribirLsd(QDir(carpeta), nueva, "202403");
        QString pedido;
        const QString baseNueva = tmp->filePath("nueva");
        QVERIFY(QDir().mkpath(baseNueva));
        // The creation callback records the CUIT it was asked for, builds and loads a database for
        // it, and returns it as the new company; the callback after it is left empty.
        TFimportaCarpeta w(
            lista,
            [&](QWidget*, const QString& cuit) -> std::optional<empresas::Empresa> {
                pedido = cuit;
                const QString base = testdb::createLocalDatabase(baseNueva, true);
                generadas::cargar(base, nueva);
                return empresas::Empresa{base, cuit, QString(), {}, {}};
            },
            {}, nullptr, QDate(2024, 4, 10));
        // Loading the folder's files directly skips the folder dialog.
        w.cargar(oficina::archivosDeCarpeta(carpeta));
        int fila = -1;
        for (int f = 0; f < w.tabla->rowCount(); ++f)
            if (w.tabla->item(f, TFimportaCarpeta::cEmpresa)->text() == cuil::toShown(nueva.cuit)) fila = f;
        QVERIFY(fila >= 0);
        QCOMPARE(w.tabla->item(fila, TFimportaCarpeta::cProblemas)->text(),
                 "El CUIT " + cuil::toShown(nueva.cuit) + " no es de ninguna empresa de la lista.");
        QVERIFY(w.Crear->isEnabled());
        modal::setResponder([](const modal::Request&) { return 0; });
        // With a known company's row selected, Crear must not reach the creation callback.
        w.tabla->setCurrentCell(0, 0);  // a known company's file: nothing is made
        w.Crear->click();
        QVERIFY(pedido.isEmpty());
        w.tabla->setCurrentCell(fila, 0);
        w.Crear->click();
        QCOMPARE(pedido, nueva.cuit);
        // Still four rows after creation: the file is read again in its own row, which now carries
        // the company's name and three employees.
        QCOMPARE(w.tabla->rowCount(), 4);
        QCOMPARE(w.tabla->item(fila, TFimportaCarpeta::cEmpresa)->text(),
                 nueva.nombre + " (" + cuil::toShown(nueva.cuit) + ")");
        QCOMPARE(w.tabla->item(fila, TFimportaCarpeta::cEmpleados)->text(), QString("3"));
    }

    // "Boletas seleccionadas": the companies the board chose come marked; each marked one gets its
    // slip of the period in the folder chosen, named by its CUIT and period, and nobody else does.
    void theMarkedCompaniesGetTheirSlipsInTheFolder() {
        // Every company ends with a single stored row for 0324, so each one has a slip to make.
        for (int k = 0; k < 3; ++k)
            testdb::exec(lista[size_t(k)].base,
                         "delete from \"enviado\"; insert into \"enviado\" values ('0324', '2024-04-01', 1234.5, 1, "
                         "'2024-04-05', 0, 0)");
        std::vector<QString> hechas;
        // Positions 0 and 2 come marked; position 1 starts unchecked and must get no slip.
        TFboletasLote w(
            lista, {0, 2},
            [&](const empresas::Empresa& e, const QString& p, oficina::EntregaBoleta entrega) {
                hechas.push_back(e.cuit + "/" + p + "/" + QString::number(int(entrega)));
            },
            nullptr, QDate(2024, 4, 10));
        QCOMPARE(w.periodo->text(), QString("0324"));
        QCOMPARE(w.lista->count(), 3);
        QCOMPARE(w.lista->item(1)->checkState(), Qt::Unchecked);
        const QString salida = tmp->filePath("boletas");
        modal::setResponder([&](const modal::Request& r) {
            if (r.kind != modal::Kind::Folder) return 0;
            *r.fileName = salida;
            return 1;
        });
        w.EnCarpeta->click();
        const QStringList pdfs = QDir(salida).entryList({"*.pdf"}, QDir::Files, QDir::Name);
        QCOMPARE(pdfs, (QStringList{"boleta" + generadas_[0].cuit + "p0324.pdf",
                                    "boleta" + generadas_[2].cuit + "p0324.pdf"}));
        // The callback receives the delivery value 0 for each slip saved into the folder, in list
        // order.
        QCOMPARE(hechas, (std::vector<QString>{generadas_[0].cuit + "/0324/0", generadas_[2].cuit + "/0324/0"}));
        QCOMPARE(modal::log().back().text, QString("Boletas generadas: 2 de 2."));
        // The result panel lists the full path of every file written.
        QVERIFY(w.resultado->toPlainText().contains(QDir(salida).filePath(pdfs[0])));
    }
};

QTEST_MAIN(CarpetaVentanaTest)
#include "carpeta_ventana_test.moc"
