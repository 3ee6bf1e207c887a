// Several companies in one installation, each in a database of its own: the chooser's states,
// changing company with a window that has unsaved edits, a restore of another company's
// backup, and no row of one company in the other's windows.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "backup/backup.h"
#include "core/empresa_abierta.h"
#include "app/empresas_ventana.h"
#include "app/menu.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "memtable/memtable.h"
#include "modal/modal.h"
#include "report/report.h"
#include "support/pdfcheck.h"
#include "support/printcapture.h"
#include "boletas/impboleta.h"
#include "widgets/maskedit.h"
#include "settlement/liquidacion.h"
#include "support/testapp.h"
#include "support/testdb.h"

namespace {

const QString kCuitA = "30712345679", kCuitB = "20123456786", kCuitC = "27111111110", kCuitD = "23222222229";
const QDate kHoy(2026, 12, 1);

QString empresaSql(const QString& cuit, const QString& nombre) {
    return QString("delete from \"empresa\"; insert into \"empresa\" values ('%1', '%2', '', '', '', '');")
        .arg(cuit, nombre);
}
QString enviadoSql(const QString& periodo, int enviado, int impreso) {
    return QString("insert into \"enviado\" values ('%1', '2026-01-01', 100, %2, '2026-12-01', %3, 0);")
        .arg(periodo)
        .arg(enviado)
        .arg(impreso);
}
QString legajoSql(const QString& cuil, const QString& nombre) {
    return QString(
               "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") values ('%1','%2',1,-1);")
        .arg(cuil, nombre);
}

QStringList messages() {
    QStringList out;
    for (const modal::Request& r : modal::log())
        if (r.kind != modal::Kind::Dialog) out << r.text;
    return out;
}

}  // namespace

class EmpresasTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    QString baseB, baseC;

    empresas::Empresa local(const QString& base, const QString& cuit = QString()) const {
        return {base, cuit, QString(), QString(), QString()};
    }

    // What start-up does when the clerk opens Beta.
    void abrirB() {
        DataModule1->ibd1.close();
        DataModule1->ibd1.setDatabaseName(baseB);
        DataModule1->ibd1.open();
        empresa_abierta::fijarActual(1);
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        testdb::exec(app->localDb(), empresaSql(kCuitA, "Cooperativa Alfa") + enviadoSql("1026", 1, 1) +
                                         legajoSql("20111111112", "ALFA UNO"));
        QVERIFY(QDir().mkpath(app->dir() + "/empresas/" + kCuitB) && QDir().mkpath(app->dir() + "/empresas/" + kCuitC));
        baseB = testdb::createLocalDatabase(app->dir() + "/empresas/" + kCuitB);
        testdb::exec(baseB, empresaSql(kCuitB, "Empresa Beta") + enviadoSql("0926", 1, 0) + enviadoSql("1026", 0, 0) +
                                legajoSql("20222222223", "BETA DOS"));
        baseC = testdb::createLocalDatabase(app->dir() + "/empresas/" + kCuitC);
        testdb::exec(baseC, empresaSql(kCuitC, "Gamma SRL") + enviadoSql("1126", 1, 1));
        empresa_abierta::fijarLista({local(app->localDb()), local(baseB, kCuitB), local(baseC),
                                     local(app->dir() + "/empresas/" + kCuitD + "/norvalia.fdb", kCuitD)},
                                    app->dir() + "/norvalia.ini");
        empresa_abierta::fijarActual(0);
        empresa_abierta::tomarCambio();
    }
    void cleanup() {
        empresa_abierta::tomarCambio();
        empresa_abierta::fijarLista({}, QString());
        empresa_abierta::fijarActual(-1);
        app.reset();
    }

    // One row per company, each read from its own database; a missing one says so and keeps its place.
    void chooserShowsEveryCompanysState() {
        TFelegirEmpresa ventana(nullptr, kHoy);
        QTableWidget* t = ventana.tabla;
        QCOMPARE(t->rowCount(), 4);
        struct Fila {
            QString cuit, nombre, enviado, boleta, estado;
        };
        const Fila esperadas[] = {
            {"30-71234567-9", "Cooperativa Alfa", "10/2026", "Si", "vence en 14 dias"},
            {"20-12345678-6", "Empresa Beta", "09/2026", "No", "vencido"},
            {"27-11111111-0", "Gamma SRL", "11/2026", "Si", "al dia"},
            {"23-22222222-9", "", "", "", "no se encuentra la base"},
        };
        for (int r = 0; r < 4; ++r) {
            const Fila& f = esperadas[r];
            QCOMPARE(t->item(r, TFelegirEmpresa::cCuit)->text(), f.cuit);
            QCOMPARE(t->item(r, TFelegirEmpresa::cNombre)->text(), f.nombre);
            QCOMPARE(t->item(r, TFelegirEmpresa::cEnviado)->text(), f.enviado);
            QCOMPARE(t->item(r, TFelegirEmpresa::cBoleta)->text(), f.boleta);
            QVERIFY2(t->item(r, TFelegirEmpresa::cEstado)->text().startsWith(f.estado),
                     qPrintable(t->item(r, TFelegirEmpresa::cEstado)->text()));
        }
        QCOMPARE(t->item(1, TFelegirEmpresa::cLiquidado)->text(), QString("10/2026"));
        QCOMPARE(t->item(1, TFelegirEmpresa::cVence)->text(), QString("15/11/2026 (10/2026)"));
        // What the databases said is kept in the settings, for the next time one is missing.
        const auto guardada = empresas::leer(app->dir() + "/norvalia.ini");
        QCOMPARE(int(guardada.size()), 4);
        QCOMPARE(guardada[0].cuit, kCuitA);
        QCOMPARE(guardada[2].nombre, QString("Gamma SRL"));
        QCOMPARE(guardada[3].base, app->dir() + "/empresas/" + kCuitD + "/norvalia.fdb");
    }

    // "Quitar de la lista" asks first and never deletes the company's files.
    void removingACompanyKeepsItsFiles() {
        TFelegirEmpresa ventana(nullptr, kHoy);
        ventana.tabla->selectRow(2);
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 1 : 0; });
        ventana.QuitarClick();
        QCOMPARE(int(empresa_abierta::lista().size()), 4);
        modal::setResponder([](const modal::Request&) { return 0; });  // "Si", and 0 to the rest
        ventana.QuitarClick();
        QCOMPARE(int(empresa_abierta::lista().size()), 3);
        QCOMPARE(ventana.tabla->rowCount(), 3);
        QCOMPARE(empresas::buscarPorBase(empresas::leer(app->dir() + "/norvalia.ini"), baseC), -1);
        QVERIFY(QFileInfo::exists(baseC));
        // The open company and the installation's own database stay.
        ventana.tabla->selectRow(0);
        modal::clearLog();
        ventana.QuitarClick();
        QCOMPARE(int(empresa_abierta::lista().size()), 3);
        QCOMPARE(modal::log().size(), size_t(1));
    }

    // "Nueva empresa": the CUIT's check digit is questioned as in the company window; the new
    // database is made beside the first one, with its CUIT, and opens with its company data.
    void newCompanyGetsItsOwnDatabase() {
        Settings s = Settings::current();
        s.sharedDir = QString(NORVALIA_BINARY_DIR);  // where the build leaves the database scripts
        Settings::setCurrent(s);
        TFelegirEmpresa ventana(nullptr, kHoy);
        const QString nueva = app->dir() + "/empresas/20123456780/norvalia.fdb";
        ventana.cuitNueva->setText("20123456780");  // check digit should be 6
        int respuesta = 1;
        modal::setResponder([&](const modal::Request& r) { return r.kind == modal::Kind::Choice ? respuesta : 0; });
        modal::clearLog();
        ventana.NuevaClick();
        QCOMPARE(messages(),
                 QStringList{QString::fromUtf8(
                     "El CUIT ingresado no es valido (digito verificador). ¿Crear la empresa de todos modos?")});
        QVERIFY(!QFileInfo::exists(nueva));
        QVERIFY(!ventana.eleccion());

        // A CUIT the list has already is not made twice.
        ventana.cuitNueva->setText("20123456786");
        modal::clearLog();
        ventana.NuevaClick();
        QCOMPARE(messages(), QStringList{"La empresa CUIT 20-12345678-6 ya esta en la lista."});

        respuesta = 0;
        ventana.cuitNueva->setText("20123456780");
        ventana.NuevaClick();
        QVERIFY(ventana.eleccion());
        QCOMPARE(ventana.eleccion()->posicion, 4);
        QVERIFY(ventana.eleccion()->abrirDatos);
        QCOMPARE(testdb::scalar(nueva, "select \"cuit\" from \"empresa\""), QString("20123456780"));
        QCOMPARE(testdb::count(nueva, "legajos"), 0);
        const auto guardada = empresas::leer(app->dir() + "/norvalia.ini");
        QCOMPARE(int(guardada.size()), 5);
        QCOMPARE(guardada[4].base, nueva);
    }

    // Changing company closes every window through its own rules: an unsaved edit asks, "No"
    // keeps the window and the company open; "Si" drops the edit and the frame closes for the other.
    void changingCompanyAsksTheOpenWindowFirst() {
        // As in the program: a frame on screen that frees itself when closed.
        QPointer<TFmenu> frame = new TFmenu;
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCoreApplication::processEvents();  // its start checks
        frame->Datos1Click();
        auto* empresa = frame->findChildWindow("Fempresas");
        QVERIFY(empresa);
        empresa->findChild<QLineEdit*>("DBEdit2")->setText("OTRO NOMBRE");
        // The chooser is answered as the clerk would: Beta's row, "Abrir".
        int respuestaSalir = 1;
        modal::setResponder([&](const modal::Request& r) {
            if (r.kind == modal::Kind::Dialog) {
                auto* ventana = qobject_cast<TFelegirEmpresa*>(r.dialog);
                if (!ventana) return 0;
                ventana->tabla->selectRow(1);
                ventana->AbrirClick();
                return ventana->result();
            }
            return r.kind == modal::Kind::Choice ? respuestaSalir : 0;
        });
        modal::clearLog();
        frame->CambiarEmpresa1Click();
        QCOMPARE(
            messages(),
            QStringList{QString::fromUtf8("Los datos de la empresa tienen cambios sin grabar. ¿Salir sin grabar?")});
        QVERIFY(!empresa_abierta::tomarCambio());
        QVERIFY(DataModule1->ibd1.isOpen());
        QVERIFY(frame->isVisible());
        QVERIFY(frame->findChildWindow("Fempresas"));

        respuestaSalir = 0;
        frame->CambiarEmpresa1Click();
        const auto cambio = empresa_abierta::tomarCambio();
        QVERIFY(cambio);
        QCOMPARE(cambio->posicion, 1);
        QVERIFY(!cambio->abrirDatos);
        QVERIFY(!DataModule1->ibd1.isOpen());
        QTRY_VERIFY(frame.isNull());
        QCOMPARE(testdb::scalar(app->localDb(), "select \"nombre\" from \"empresa\""), QString("Cooperativa Alfa"));
    }

    // "Cambiar de empresa..." returns while the chooser is on screen, so that the click or the
    // accessibility press that opened it is answered at once; the choice acts when it closes:
    // "Salir" leaves everything as it was, Beta's row with "Abrir" closes the frame for Beta.
    void chooserFromTheMenuAnswersAtOnce() {
        QPointer<TFmenu> frame = new TFmenu;
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCoreApplication::processEvents();  // its start checks
        // A chooser that waited in its own event loop would keep the item from returning: closed
        // after a while, so that the checks below fail instead of hanging.
        QTimer salvaguarda;
        salvaguarda.setSingleShot(true);
        connect(&salvaguarda, &QTimer::timeout, [] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        });
        salvaguarda.start(10000);
        const auto abiertoDesdeElMenu = [&]() -> TFelegirEmpresa* {
            modal::clearResponder();
            frame->CambiarEmpresa1Click();
            // The later questions (the frame's exit) are answered as usual.
            modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
            auto* ventana = qobject_cast<TFelegirEmpresa*>(QApplication::activeModalWidget());
            return ventana && ventana->isVisible() && ventana->windowModality() == Qt::ApplicationModal ? ventana
                                                                                                        : nullptr;
        };

        QPointer<TFelegirEmpresa> ventana = abiertoDesdeElMenu();
        QVERIFY(ventana);
        QTest::mouseClick(ventana->findChild<QPushButton*>("Salir"), Qt::LeftButton);
        QTRY_VERIFY(ventana.isNull());  // freed once answered
        QVERIFY(!empresa_abierta::tomarCambio());
        QVERIFY(DataModule1->ibd1.isOpen());
        QVERIFY(frame);

        ventana = abiertoDesdeElMenu();
        QVERIFY(ventana);
        ventana->tabla->selectRow(1);
        QTest::mouseClick(ventana->Abrir, Qt::LeftButton);
        const auto cambio = empresa_abierta::tomarCambio();
        QVERIFY(cambio);
        QCOMPARE(cambio->posicion, 1);
        QVERIFY(!DataModule1->ibd1.isOpen());
        QTRY_VERIFY(frame.isNull());
        QVERIFY(ventana.isNull());
        QVERIFY(salvaguarda.isActive());
    }

    // The caption names the open company when the installation keeps more than one, and follows
    // its data once the company window that changed them closes.
    void captionNamesTheOpenCompany() {
        QPointer<TFmenu> frame = new TFmenu;
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->nombrarEmpresa();
        QCOMPARE(frame->windowTitle(), QString("Retenciones NORVALIA - Cooperativa Alfa (30-71234567-9)"));
        frame->Datos1Click();
        auto* empresa = frame->findChildWindow("Fempresas");
        QVERIFY(empresa);
        empresa->findChild<QLineEdit*>("DBEdit2")->setText("COOPERATIVA ALFA LTDA");
        modal::setResponder([](const modal::Request&) { return 0; });  // "Si", and 0 to the rest
        QTest::mouseClick(empresa->findChild<QPushButton*>("Button2"), Qt::LeftButton);
        QCOMPARE(testdb::scalar(app->localDb(), "select \"nombre\" from \"empresa\""),
                 QString("COOPERATIVA ALFA LTDA"));
        QCOMPARE(frame->windowTitle(), QString("Retenciones NORVALIA - Cooperativa Alfa (30-71234567-9)"));
        empresa->close();
        QTRY_COMPARE(frame->windowTitle(), QString("Retenciones NORVALIA - COOPERATIVA ALFA LTDA (30-71234567-9)"));
        QCOMPARE(empresas::leer(app->dir() + "/norvalia.ini").at(0).nombre, QString("COOPERATIVA ALFA LTDA"));

        // One company alone keeps the frame's usual caption.
        empresa_abierta::fijarLista({local(app->localDb())}, app->dir() + "/norvalia.ini");
        QPointer<TFmenu> sola = new TFmenu;
        sola->nombrarEmpresa();
        QCOMPARE(sola->windowTitle(), QString("Menu General  - Retenciones NORVALIA Cooperativas / Empresas"));
        delete sola;
        delete frame;
    }

    // Company B open: A's backup is refused, naming both CUITs, and B's database is untouched.
    void restoreOfAnotherCompanysBackupIsRefused() {
        backup::BackupConfig deA = backup::BackupConfig::fromSettings();
        deA.cuit = kCuitA;
        deA.backupFolder = app->dir() + "/bkp";
        QVERIFY(!deA.gbak.isEmpty());
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
        hacerBackup(nullptr, deA);
        QVERIFY(QFileInfo(app->dir() + "/bkp/norvalia-" + kCuitA + ".fbk").size() > 0);

        DataModule1->ibd1.close();
        DataModule1->ibd1.setDatabaseName(baseB);
        DataModule1->ibd1.open();
        empresa_abierta::fijarActual(1);
        backup::BackupConfig deB = backup::BackupConfig::fromSettings();
        deB.backupFolder = deA.backupFolder;
        QCOMPARE(deB.cuit, kCuitB);
        QCOMPARE(deB.databaseFile, baseB);
        QCOMPARE(deB.backupFile(), app->dir() + "/bkp/norvalia-" + kCuitB + ".fbk");
        // B has no backup of its own: "Recuperar Backup" does not offer A's.
        QCOMPARE(deB.backupParaRecuperar(), deB.backupFile());
        const QString antes = testdb::scalar(baseB, "select list(\"cuil\") from \"legajos\"");

        deB.restoreFrom = deA.backupFile();
        modal::clearLog();
        QVERIFY(!recuperarBackup(nullptr, deB));
        const QStringList textos = messages();
        QVERIFY2(textos.last().contains("CUIT 30-71234567-9") && textos.last().contains("CUIT 20-12345678-6"),
                 qPrintable(textos.join(" | ")));
        QVERIFY(DataModule1->ibd1.isOpen());
        QCOMPARE(testdb::scalar(baseB, "select list(\"cuil\") from \"legajos\""), antes);
        QCOMPARE(testdb::scalar(baseB, "select \"cuit\" from \"empresa\""), kCuitB);
    }

    // The first company also finds a backup made before names carried the CUIT; another does not.
    void oldNamedBackupBelongsToTheFirstCompanyOnly() {
        backup::BackupConfig c = backup::BackupConfig::fromSettings();
        c.backupFolder = app->dir() + "/bkp";
        QVERIFY(QDir().mkpath(c.backupFolder));
        QFile viejo(c.backupFolder + "/norvalia.fbk");
        QVERIFY(viejo.open(QIODevice::WriteOnly));
        viejo.write("x");
        viejo.close();
        c.cuit = kCuitA;
        c.aceptaNombreAnterior = true;
        QCOMPARE(c.backupParaRecuperar(), c.backupFolder + "/norvalia.fbk");
        c.aceptaNombreAnterior = false;
        QCOMPARE(c.backupParaRecuperar(), c.backupFolder + "/norvalia-" + kCuitA + ".fbk");
        c.cuit.clear();
        QCOMPARE(c.backupFile(), c.backupFolder + "/norvalia.fbk");
    }

    // Company B open after A: its slip names B alone.
    void noDataOfTheOtherCompanyOnTheSlip() {
        abrirB();
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
        report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
        QTemporaryDir out;
        PrintCapture capture{out.filePath("boleta.pdf")};
        capture.install();
        TFimpboleta w(nullptr);
        w.hoy = QDate(2026, 11, 15);  // 10/2026 on its due date: the plain slip, whatever the clock says
        w.show();
        const QRect cell = w.JvDBGrid1->visualRect(w.Rxb->index(0, TFimpboleta::ColPeriodo));
        QTest::mouseClick(w.JvDBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseClick(w.findChild<QPushButton*>("Button1"), Qt::LeftButton);
        QCOMPARE(capture.saves, 1);
        const QString text = pdfcheck::text(capture.pdfPath);
        QVERIFY2(text.contains("Empresa Beta") && text.contains(kCuitB), qPrintable(text));
        QVERIFY2(!text.contains("Alfa") && !text.contains(kCuitA), qPrintable(text));
    }

    // Company B open after A: its worksheet lists B's employees only.
    void noRowOfTheOtherCompanyInTheWorksheet() {
        abrirB();
        auto menu = std::make_unique<TFmenu>();
        menu->LiquidarConceptos1Click();
        auto* hoja = qobject_cast<TFliquidacion*>(menu->findChildWindow("Fliquidacion"));
        QVERIFY(hoja);
        const int cuil = hoja->Rxliq->fieldIndex("cuil");
        QVERIFY(cuil >= 0);
        QStringList cuils;
        for (int r = 0; r < hoja->Rxliq->rowCount(); ++r) cuils << hoja->Rxliq->asString(r, cuil);
        QCOMPARE(cuils, QStringList{"20-22222222-3"});
    }
};

QTEST_MAIN(EmpresasTest)
#include "cambio_empresa_test.moc"
