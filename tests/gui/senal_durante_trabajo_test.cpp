// SIGTERM / SIGINT while a backup, a restore or a sending runs: the exit ("Salir", which
// closes the local database) waits until the work has ended with its own outcome (a sending
// before its commit stage ends rolled back), then the program closes. The signal's handler
// is called from a timer inside the work's event loop, or as the commit stage begins. A
// company change asked for while a sending runs is refused instead of cutting it off.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <utility>

#include "backup/backup.h"
#include "app/menu.h"
#include "app/window_registry.h"
#include "plataforma/interrupcion.h"
#include "core/modulo_database.h"
#include "core/modulo_norvalia.h"
#include "core/settings.h"
#include "modal/modal.h"
#include "support/testapp.h"
#include "support/testdb.h"
#include "envio/exporta.h"

namespace {

const QString kBackupDone = "Backup realizado con Exito!!!";
const QString kRestoreDone =
    "Base de Datos restaurada con Exito.\nEl Programa se cerrara.Al ejecutarlo nuevamente el proceso estara "
    "finalizado!!!";
const QString kSent = "Datos enviados a NORVALIA con exito.";

const char* const kPeriodo = R"SQL(
insert into "empresa" values ('30712345678', 'COOP TEST', 'CALLE 1', 'CAB', '4444', 'a@b.c');
insert into "legajos" values ('20123456789', 'PEREZ JUAN', 0, 'DNI', '12345678', '1980-01-31', 'CAB', 0, 0, 1, 1,
  'DOM 1', '555', '1899-12-30', '2020-02-01', -1, '', '', '', '502/07', '', 'DL1', 'CAB', '', '');
insert into "liquidacion" values ('0324', '20123456789', 500, 20, 0, 5, 0, 0);
insert into "enviado" values ('0324', '2024-04-01', 25, 0, null, 0, 0);
)SQL";

void writeScript(const QString& path, const QByteArray& body) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Calls a function once, when the widget it watches is disabled.
class AlDeshabilitar : public QObject {
public:
    AlDeshabilitar(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::EnabledChange && !static_cast<QWidget*>(o)->isEnabled() && f_)
            std::exchange(f_, nullptr)();
        return false;
    }

private:
    std::function<void()> f_;
};

QStringList texts() {
    QStringList out;
    for (const modal::Request& r : modal::log()) out << r.text;
    return out;
}

}  // namespace

class SenalDuranteTrabajoTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    QPointer<TFmenu> menu;
    // What the program looked like when the work showed its outcome.
    bool baseAbiertaAlTerminar = false;
    bool menuAlTerminar = false;
    // Whether the signal came while the work was still running.
    bool senalDuranteElTrabajo = false;
    std::unique_ptr<QObject> guardia;  // what a test's own timers hang on
    bool cajaSinCerrar = false;

    // The main window as the program makes it: freed when closed, never under its own handler.
    void abrirMenu() {
        menu = new TFmenu;
        windows::liberarAlCerrar(menu);
    }

    // The real gbak behind a short wait, beside the program (where the program looks first),
    // so that the signal comes while the tool runs.
    void gbakLento() {
        const QString real = backup::locateGbak(QString());
        QVERIFY(!real.isEmpty());
        writeScript(app->dir() + "/gbak", QString("sleep 1\nexec '%1' \"$@\"\n").arg(real).toUtf8());
        QCOMPARE(backup::BackupConfig::fromSettings().gbak, app->dir() + "/gbak");
    }

    // The signal, `ms` after the work has started; `enCurso` tells whether it is still running.
    void senalEn(int ms, std::function<bool()> enCurso) {
        QTimer::singleShot(ms, menu.data(), [this, enCurso = std::move(enCurso)] {
            senalDuranteElTrabajo = enCurso();
            menu->salirPorSenal();
        });
    }

    // Answers every question with `choice` and records, at the message `final`, whether the
    // database and the main window were still there.
    void responder(const QString& final, int choice = 0) {
        modal::setResponder([this, final, choice](const modal::Request& r) {
            if (r.text.startsWith(final)) {
                baseAbiertaAlTerminar = DataModule1->ibd1.isOpen();
                menuAlTerminar = !menu.isNull();
            }
            return r.kind == modal::Kind::Choice ? choice : 1;
        });
    }

    // Without a responder the real boxes show; the exit closes each. A box still open after
    // a while waits for a person: the test closes it (it must not hang) and fails.
    void cajasReales() {
        modal::clearResponder();
        QTimer::singleShot(10000, guardia.get(), [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                cajaSinCerrar = true;
                w->close();
            }
        });
    }

    void programaCerrado() {
        QVERIFY(!cajaSinCerrar);
        QTRY_VERIFY(menu.isNull());
        QVERIFY(!DataModule1->ibd1.isOpen());
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        baseAbiertaAlTerminar = menuAlTerminar = senalDuranteElTrabajo = cajaSinCerrar = false;
        guardia = std::make_unique<QObject>();
        interrupcion::olvidar();
    }
    void cleanup() {
        interrupcion::olvidar();
        guardia.reset();
        delete menu.data();
        modal::clearResponder();
        app.reset();
    }

    // The backup ends whole and tells so before the program closes; with the real message box
    // the exit closes it instead of waiting for a person.
    void backupEndsBeforeTheExit_data() {
        QTest::addColumn<bool>("reales");
        QTest::newRow("messages answered") << false;
        QTest::newRow("real message boxes") << true;
    }
    void backupEndsBeforeTheExit() {
        QFETCH(bool, reales);
        gbakLento();
        abrirMenu();
        const QString folder = Settings::current().backupFolder;
        const int localidades = testdb::count(app->localDb(), "localidad");
        if (reales)
            cajasReales();
        else
            responder(kBackupDone);
        modal::clearLog();
        senalEn(300, [] { return QApplication::overrideCursor() != nullptr; });
        menu->findChild<QAction*>("backup1")->trigger();

        QVERIFY(senalDuranteElTrabajo);
        QCOMPARE(modal::log().size(), size_t(1));
        QVERIFY2(modal::log().front().text.startsWith(kBackupDone), qPrintable(texts().join('|')));
        if (!reales) {
            QVERIFY(baseAbiertaAlTerminar);
            QVERIFY(menuAlTerminar);
        }
        programaCerrado();
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"norvalia.fbk"});

        // The backup is complete: it restores into a database with the same rows.
        const QString copia = app->dir() + "/copia.fdb";
        const backup::ToolResult r = backup::runGbak(
            backup::BackupConfig::fromSettings(), backup::restoreParameters("SYSDBA", folder + "/norvalia.fbk", copia));
        QVERIFY2(r.ok, qPrintable(r.output));
        QCOMPARE(testdb::count(copia, "localidad"), localidades);
    }

    // The restore replaces the database and tells so; only then does the program close, and
    // the next start finds the restored database and nothing left beside it.
    void restoreEndsBeforeTheExit() {
        gbakLento();
        hacerBackup(nullptr);  // the backup to restore (the slow tool is fine here)
        QVERIFY(QFileInfo(Settings::current().backupFolder + "/norvalia.fbk").size() > 0);
        const int localidades = testdb::count(app->localDb(), "localidad");
        QVERIFY(localidades > 0);
        testdb::exec(app->localDb(), "delete from \"localidad\"");

        abrirMenu();
        responder(kRestoreDone);  // "Si" to the question first
        modal::clearLog();
        senalEn(300, [] { return QApplication::overrideCursor() != nullptr; });
        menu->findChild<QAction*>("RecuperarBackup1")->trigger();

        QVERIFY(senalDuranteElTrabajo);
        QCOMPARE(texts().size(), 2);
        QCOMPARE(texts().back(), kRestoreDone);
        QVERIFY(menuAlTerminar);
        programaCerrado();
        QCOMPARE(QDir(app->dir()).entryList({"norvalia*"}, QDir::Files), QStringList{"norvalia.fdb"});
        QCOMPARE(testdb::count(app->localDb(), "localidad"), localidades);
    }

    // A signal during the sending's commit stage: the sending completes and commits on both
    // sides before the program closes; with the real message box its closing message is
    // closed by the exit. "Cancelar" is disabled as the commit stage begins.
    void sendingInItsCommitEndsBeforeTheExit_data() {
        QTest::addColumn<bool>("reales");
        QTest::newRow("messages answered") << false;
        QTest::newRow("real message boxes") << true;
    }
    void sendingInItsCommitEndsBeforeTheExit() {
        QFETCH(bool, reales);
        testdb::exec(app->localDb(), kPeriodo);
        abrirMenu();
        menu->EnviarInformacion1Click();
        QPointer<TFexporta> w = qobject_cast<TFexporta*>(menu->findChildWindow("Fexporta"));
        QVERIFY(w && w->conectado());
        w->periodo->setText("0324");
        if (reales)
            cajasReales();
        else
            responder(kSent);
        modal::clearLog();
        new AlDeshabilitar(w->Button3, [this, w] {
            senalDuranteElTrabajo = w && w->enviando();
            menu->salirPorSenal();
        });
        w->Button1Click();

        QVERIFY(senalDuranteElTrabajo);
        QCOMPARE(texts(), QStringList{kSent});
        if (!reales) {
            QVERIFY(baseAbiertaAlTerminar);
            QVERIFY(menuAlTerminar);
        }
        programaCerrado();
        QCOMPARE(testdb::scalar(app->localDb(), "select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"),
                 QString("1"));
        QCOMPARE(testdb::count(app->unionDb(), "registro"), 1);
        QCOMPARE(testdb::count(app->unionDb(), "liqcoop"), 1);
        QCOMPARE(QDir(app->dir()).entryList({"30712345678p0324.nrv*"}, QDir::Files),
                 QStringList{"30712345678p0324.nrv"});
    }

    // "Cambiar de empresa..." while a sending runs (the menu reached between two blocks of rows)
    // is refused with a message; the sending goes on and completes, its window still open.
    void companyChangeDuringASendingIsRefused() {
        const QString rechazo =
            "No se puede cambiar de empresa mientras se envia un periodo a NORVALIA.\n"
            "Espere a que termine el envio y vuelva a intentarlo.";
        testdb::exec(app->localDb(), kPeriodo);
        abrirMenu();
        menu->EnviarInformacion1Click();
        QPointer<TFexporta> w = qobject_cast<TFexporta*>(menu->findChildWindow("Fexporta"));
        QVERIFY(w && w->conectado());
        w->periodo->setText("0324");
        responder(kSent);
        modal::clearLog();
        bool duranteElEnvio = false;
        QTimer::singleShot(0, menu.data(), [this, w, &duranteElEnvio] {
            duranteElEnvio = w && w->enviando();
            menu->findChild<QAction*>("CambiarEmpresa1")->trigger();
        });
        w->Button1Click();

        QVERIFY(duranteElEnvio);
        QCOMPARE(texts(), (QStringList{rechazo, kSent}));
        QVERIFY(w);
        QCOMPARE(testdb::scalar(app->localDb(), "select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"),
                 QString("1"));
        QCOMPARE(testdb::count(app->unionDb(), "registro"), 1);
        QVERIFY(menu);
    }

    // A signal before the commit stage (here between two blocks of rows): nothing is committed
    // yet, so the sending is rolled back on both sides and the program closes.
    void sendingBeforeItsCommitIsRolledBack_data() {
        QTest::addColumn<bool>("reales");
        QTest::newRow("messages answered") << false;
        QTest::newRow("real message boxes") << true;
    }
    void sendingBeforeItsCommitIsRolledBack() {
        QFETCH(bool, reales);
        const QString cancelado = "Envio cancelado.\nNo se envio ningun dato a NORVALIA y no se guardo nada del envio.";
        testdb::exec(app->localDb(), kPeriodo);
        abrirMenu();
        menu->EnviarInformacion1Click();
        QPointer<TFexporta> w = qobject_cast<TFexporta*>(menu->findChildWindow("Fexporta"));
        QVERIFY(w && w->conectado());
        w->periodo->setText("0324");
        if (reales)
            cajasReales();
        else
            responder(cancelado);
        modal::clearLog();
        // The first events the sending lets through are those between two blocks of rows.
        senalEn(0, [w] { return w && w->enviando(); });
        w->Button1Click();

        QVERIFY(senalDuranteElTrabajo);
        QCOMPARE(texts(), QStringList{cancelado});
        if (!reales) {
            QVERIFY(baseAbiertaAlTerminar);
            QVERIFY(menuAlTerminar);
        }
        programaCerrado();
        QCOMPARE(testdb::scalar(app->localDb(), "select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"),
                 QString("0"));
        QCOMPARE(testdb::count(app->unionDb(), "empresa"), 0);
        QCOMPARE(testdb::count(app->unionDb(), "legajos"), 0);
        QCOMPARE(testdb::count(app->unionDb(), "registro"), 0);
        QCOMPARE(QDir(app->dir()).entryList({"*.nrv", "*.tmp"}, QDir::Files), QStringList{});
    }
};

QTEST_MAIN(SenalDuranteTrabajoTest)
#include "senal_durante_trabajo_test.moc"
