// The backup the program makes by itself when it ends after a change, its window and
// "Omitir", a failure told at the next start, and the restore from the list of them.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

#include "backup/gbak.h"
#include "backup/verificacion.h"
#include "backup/backup_automatico.h"
#include "app/menu.h"
#include "plataforma/signals.h"
#include "app/startup.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "support/disco_chico.h"
#include "support/testapp.h"
#include "support/testdb.h"

namespace {

// The company key inserted into "empresa" by init; automaticos::listar is given it, so it counts
// only backups named with this key.
const QString kCuit = "30712345678";
// The failure line that the next start's notice must carry on a line of its own, between two
// newlines.
const QString kBackupFailed = "Se produjo un error.No se genero el backup.";
// Only the start of the last message is compared with this after a refused restore.
const QString kRestoreFailed = "Se produjo un error, la Base de Datos no pudo ser restaurada.";

// Goes through DataModule1->ibd1, the menu's own connection, and commits, so the exit backup and
// later restores see the row.
void write(const QString& sql) {
    db::Transaction tr(DataModule1->ibd1);
    db::Statement st(DataModule1->ibd1, tr);
    st.setSql(sql);
    st.execute();
    tr.commit();
}

// The code is pasted into the SQL as is; callers pass only digit strings, so "901" gives the name
// 'PRUEBA 901'.
void addLocalidad(const QString& codigo) {
    write(QString("insert into \"localidad\" (\"codigo\", \"nombre\") values ('%1', 'PRUEBA %1')").arg(codigo));
}

// Built from the settings on each call, so a test that moves backupFolder also moves this folder.
QString carpeta() { return Settings::current().backupFolder + "/automaticos"; }

// Hidden entries are included and sorted by name, so a leftover temporary or partial file shows up
// in a comparison.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// Keeps only the permission bits, for example 0600 for owner read and write; it returns 0 when
// stat fails, and that fails the comparisons.
unsigned mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

// QVERIFY here returns from this helper on failure, not from the calling test; the owner-only bits
// make the script executable.
void writeScript(const QString& path, const QByteArray& body) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Leaves out Choice and Dialog requests, so an empty list means no message was shown to the user.
QStringList texts() {
    QStringList out;
    for (const modal::Request& r : modal::log())
        if (r.kind != modal::Kind::Choice && r.kind != modal::Kind::Dialog) out << r.text;
    return out;
}

}  // namespace

// init gives each test a fresh TestApp with one company row and automatic backup on; menu is
// tracked so a test can wait until the window has deleted itself.
class BackupAutomaticoTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestApp> app;
    // QPointer becomes null when the window is destroyed; the exit and restore checks wait for
    // that.
    QPointer<TFmenu> menu;

    void abrirMenu() {
        menu = new TFmenu;
        // With this attribute, closing the window destroys it, and that is what makes menu null.
        menu->setAttribute(Qt::WA_DeleteOnClose);
    }
    void salir() {
        QVERIFY(menu);
        // The exit may finish later through the event loop, so QTRY_VERIFY polls until the window
        // is gone.
        menu->Salir1Click();
        QTRY_VERIFY(menu.isNull());
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        modal::clearLog();
        // Choice requests get 0 and every other request gets 1; tests that meet the restore dialog
        // replace this.
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
        testdb::exec(app->localDb(),
                     "insert into \"empresa\" values ('" + kCuit + "', 'COOP', 'CALLE 1', 'CAB', '1', 'a@b.c')");
        Settings::current().backupAutomatico = true;
    }
    // Deleting a null QPointer does nothing, so tests whose window already closed are fine.
    void cleanup() {
        delete menu;
        modal::clearResponder();
        app.reset();
    }

    // Only the row with a change and the setting on expects one file; a change with the setting
    // off, or no change, expects none.
    void exitAfterAChangeBacksUpAndWithoutOneDoesNot_data() {
        QTest::addColumn<bool>("cambio");
        QTest::addColumn<bool>("activado");
        QTest::addColumn<int>("archivos");
        QTest::newRow("change") << true << true << 1;
        QTest::newRow("no change") << false << true << 0;
        QTest::newRow("automatico=0") << true << false << 0;
    }
    void exitAfterAChangeBacksUpAndWithoutOneDoesNot() {
        QFETCH(bool, cambio);
        QFETCH(bool, activado);
        QFETCH(int, archivos);
        Settings::current().backupAutomatico = activado;
        abrirMenu();
        // Reading is no change.
        QCOMPARE(testdb::scalar(DataModule1->ibd1, "select count(*) from \"localidad\"").toInt() > 0, true);
        if (cambio) addLocalidad("901");
        salir();
        // Even a successful exit backup shows no message.
        QCOMPARE(texts(), QStringList());
        const std::vector<automaticos::Backup> hechos = automaticos::listar(carpeta(), kCuit);
        QCOMPARE(int(hechos.size()), archivos);
        // Comparing the whole folder listing with the count shows that no temporary or partial
        // file was left.
        QCOMPARE(entries(carpeta()).size(), archivos);  // nothing else is left there
        if (!archivos) return;
        QVERIFY(hechos[0].tamano > 0);
        QVERIFY(qAbs(hechos[0].fecha.secsTo(QDateTime::currentDateTime())) < qint64{24} * 3600);
        // The backup file is owner read and write only, and its folder owner only.
        QCOMPARE(mode(hechos[0].ruta), 0600u);
        QCOMPARE(mode(carpeta()), 0700u);
        QVERIFY(backup::checkRestoredDatabase(app->localDb()));
        // It is a good backup: restored it holds the change.
        const QString restaurada = QFileInfo(app->localDb()).absolutePath() + "/restaurada.fdb";
        backup::BackupConfig config = backup::BackupConfig::fromSettings();
        const backup::ToolResult r =
            backup::runGbak(config, backup::restoreParameters(config.user, hechos[0].ruta, restaurada));
        QVERIFY2(r.ok, qPrintable(r.output));
        QCOMPARE(testdb::count(restaurada, "localidad", "\"codigo\" = '901'"), 1);
    }

    // "Omitir" while the tool writes: the program ends, the partial file goes, the earlier
    // backups stay as they were.
    void omitirKeepsTheEarlierFilesAndLeavesNoPartial() {
        // Three old files of 8 bytes each ("anterior"): two in the automatic naming pattern with
        // the company key, one with another name; all must survive unchanged.
        QVERIFY(QDir().mkpath(carpeta()));
        const QString viejo1 = carpeta() + "/norvalia-" + kCuit + "-20261101-100000.fbk";
        const QString viejo2 = carpeta() + "/norvalia-" + kCuit + "-20261201-100000.fbk";
        const QString ajeno = carpeta() + "/mio.fbk";
        for (const QString& f : {viejo1, viejo2, ajeno}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("anterior");
        }
        // A tool that writes part of the backup, then stays.
        const QString marca = app->dir() + "/escribiendo";
        const QString tool = app->dir() + "/gbak";
        writeScript(tool, QString("printf parcial > \"$5\"\ntouch '%1'\nexec sleep 600\n").arg(marca).toUtf8());

        abrirMenu();
        addLocalidad("902");
        QPushButton* omitir = nullptr;
        // Polls every 10 ms. It waits for the marker, so the click lands while the tool is
        // writing, then looks for a visible window named "BackupAutomatico" with its "Omitir"
        // button.
        QTimer espera;
        connect(&espera, &QTimer::timeout, this, [&] {
            if (!QFileInfo::exists(marca)) return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "BackupAutomatico" && w->isVisible())
                    omitir = w->findChild<QPushButton*>("Omitir");
            if (omitir) {
                // Stopped before the click, so a later tick cannot click again.
                espera.stop();
                QCOMPARE(omitir->text(), QString("Omitir"));
                omitir->click();
            }
        });
        espera.start(10);
        // The timer fires while salir's QTRY_VERIFY spins the event loop.
        salir();
        QVERIFY(omitir);
        QCOMPARE(texts(), QStringList());
        // In name order the other-named file comes first; the partial file is gone and the two old
        // backups remain.
        QCOMPARE(entries(carpeta()),
                 QStringList({"mio.fbk", QFileInfo(viejo1).fileName(), QFileInfo(viejo2).fileName()}));
        for (const QString& f : {viejo1, viejo2, ajeno}) QCOMPARE(QFileInfo(f).size(), qint64(8));
        // No notice file remains, so an Omitir is not reported as a failure at the next start.
        QVERIFY(!QFileInfo::exists(automaticos::archivoDeAviso(backup::BackupConfig::fromSettings())));
    }

    // The backup folder is full: the exit ends all the same, and the next start says why.
    void aFullBackupFolderDoesNotStopTheExitAndTheNextStartTells() {
        DiscoChico disco(512);
        // The test is skipped where the small disk cannot be mounted.
        if (!disco.montado()) QSKIP(qPrintable(disco.porQueNo()));
        Settings::current().backupFolder = disco.ruta();
        QVERIFY(QDir().mkpath(carpeta()));
        // Filled before the exit, so the backup has no room to be written.
        QVERIFY(disco.llenar(8192));

        abrirMenu();
        addLocalidad("903");
        salir();
        QCOMPARE(texts(), QStringList());
        // The failed backup leaves nothing behind, not even a partial file.
        QCOMPARE(entries(carpeta()), QStringList());

        // The exit closed the database; reopening it and calling FormShow plays the next start.
        DataModule1->ibd1.open();
        abrirMenu();
        menu->FormShow();
        QVERIFY(texts().size() >= 1);
        const QString aviso = texts().first();
        QVERIFY2(aviso.startsWith("El backup automatico del "), qPrintable(aviso));
        QVERIFY2(aviso.contains("\n" + kBackupFailed + "\n"), qPrintable(aviso));
        QVERIFY2(aviso.contains("espacio", Qt::CaseInsensitive), qPrintable(aviso));
        // Told once.
        modal::clearLog();
        menu->FormShow();
        for (const QString& t : texts()) QVERIFY(!t.startsWith("El backup automatico"));
    }

    // Three backups of three moments; the third newest comes back, and what it replaced is
    // kept as one more.
    void restoreFromTheListBringsBackThatMomentAndKeepsTheCurrentOne() {
        abrirMenu();
        const backup::BackupConfig config = backup::BackupConfig::fromSettings();
        // With a fixed base, hacer dates the three backups 01/12, 02/12 and 03/12 2026 at 09:00.
        const QDateTime base(QDate(2026, 12, 1), QTime(9, 0));
        for (int i = 0; i < 3; ++i) {
            addLocalidad(QString::number(910 + i));
            const automaticos::Resultado r = automaticos::hacer(config, base.addDays(i));
            QVERIFY2(r.hecho, qPrintable(r.motivo));
        }
        // Added after the last backup, so conTodos counts a row that none of the three backups
        // hold.
        addLocalidad("913");
        const int conTodos = testdb::count(app->localDb(), "localidad");

        QStringList filas;
        modal::setResponder([&](const modal::Request& r) {
            if (r.kind != modal::Kind::Dialog) return r.kind == modal::Kind::Choice ? 0 : 1;
            // Records the date and time columns of each row, for example "03/12/2026 09:00:00",
            // then picks row 2.
            auto* tabla = r.dialog->findChild<QTableWidget*>("Backups");
            for (int i = 0; i < tabla->rowCount(); ++i)
                filas << tabla->item(i, 0)->text() + " " + tabla->item(i, 1)->text();
            tabla->selectRow(2);
            return int(QDialog::Accepted);
        });
        menu->findChild<QAction*>("RecuperarBackupAutomatico1")->trigger();
        // Newest first, so row 2 is the 01/12 backup, which holds 910 but neither 911 nor 912.
        QCOMPARE(filas, QStringList({"03/12/2026 09:00:00", "02/12/2026 09:00:00", "01/12/2026 09:00:00"}));
        QTRY_VERIFY(menu.isNull());
        QCOMPARE(texts().last(), QString("Base de Datos restaurada con Exito.\nEl Programa se cerrara.Al ejecutarlo "
                                         "nuevamente el proceso estara finalizado!!!"));
        // 911, 912 and 913 are gone after the restore, hence three fewer rows.
        QCOMPARE(testdb::count(app->localDb(), "localidad"), conTodos - 3);
        QCOMPARE(testdb::count(app->localDb(), "localidad", "\"codigo\" = '910'"), 1);
        QCOMPARE(testdb::count(app->localDb(), "localidad", "\"codigo\" = '911'"), 0);

        // The three, the one of the database it replaced (with every row), and the exit's.
        const std::vector<automaticos::Backup> hechos = automaticos::listar(carpeta(), kCuit);
        QCOMPARE(hechos.size(), size_t(5));
        const QString antes = app->dir() + "/antes.fdb";
        const backup::ToolResult r =
            backup::runGbak(config, backup::restoreParameters(config.user, hechos[1].ruta, antes));
        QVERIFY2(r.ok, qPrintable(r.output));
        QCOMPARE(testdb::count(antes, "localidad"), conTodos);
    }

    // Cutting the file to half its size makes it unusable; the restore must be refused, the menu
    // and database stay open, and 921 is kept.
    void aTruncatedAutomaticBackupIsRefused() {
        abrirMenu();
        const backup::BackupConfig config = backup::BackupConfig::fromSettings();
        addLocalidad("920");
        const automaticos::Resultado hecho = automaticos::hacer(config);
        QVERIFY2(hecho.hecho, qPrintable(hecho.motivo));
        QFile f(hecho.archivo);
        QVERIFY(f.resize(f.size() / 2));
        addLocalidad("921");
        const int filas = testdb::count(app->localDb(), "localidad");

        // The dialog is accepted with its default selection.
        modal::setResponder([](const modal::Request& r) {
            return r.kind == modal::Kind::Dialog ? int(QDialog::Accepted) : r.kind == modal::Kind::Choice ? 0 : 1;
        });
        menu->findChild<QAction*>("RecuperarBackupAutomatico1")->trigger();
        QVERIFY(menu);
        QVERIFY2(texts().last().startsWith(kRestoreFailed), qPrintable(texts().last()));
        QVERIFY(DataModule1->ibd1.isOpen());
        QCOMPARE(testdb::count(app->localDb(), "localidad"), filas);
    }

    // A week of days of use, some with a change and some without: one backup per day with a
    // change; the third newest brings back the rows of its day.
    void aWeekOfUseAndTheThirdNewestRestored() {
        // Four days have a change (0, 2, 3 and 5), giving codes 940, 942, 943 and 945.
        const bool cambios[] = {true, false, true, true, false, true, false};
        for (int dia = 0; dia < 7; ++dia) {
            // Each exit closes the database, so it is reopened before the next day.
            if (!DataModule1->ibd1.isOpen()) DataModule1->ibd1.open();
            abrirMenu();
            if (cambios[dia]) addLocalidad(QString::number(940 + dia));
            salir();
        }
        QCOMPARE(automaticos::listar(carpeta(), kCuit).size(), size_t(4));
        DataModule1->ibd1.open();
        abrirMenu();
        modal::setResponder([](const modal::Request& r) {
            if (r.kind != modal::Kind::Dialog) return r.kind == modal::Kind::Choice ? 0 : 1;
            // Of the backups of days 5, 3, 2 and 0, newest first, row 2 is day 2's.
            r.dialog->findChild<QTableWidget*>("Backups")->selectRow(2);
            return int(QDialog::Accepted);
        });
        menu->findChild<QAction*>("RecuperarBackupAutomatico1")->trigger();
        QTRY_VERIFY(menu.isNull());
        // Days 0 and 2 are in it; days 3 and 5 came later.
        QCOMPARE(testdb::count(app->localDb(), "localidad", "\"codigo\" in ('940', '942')"), 2);
        QCOMPARE(testdb::count(app->localDb(), "localidad", "\"codigo\" in ('943', '945')"), 0);
        // The four backups, plus the one taken before the restore and the one from its exit.
        QCOMPARE(automaticos::listar(carpeta(), kCuit).size(), size_t(6));  // + before the restore, + its exit
    }

    // The signal's exit goes the way of "Salir": it backs up too.
    void sigtermExitBacksUp() {
        abrirMenu();
        // The signal handler reaches the window through Fmenu; it is cleared again afterwards.
        Fmenu = menu;
        senales::instalar(salirPorSenal);
        addLocalidad("930");
        ::raise(SIGTERM);
        // A longer wait, since this exit runs a real backup.
        QTRY_VERIFY_WITH_TIMEOUT(menu.isNull(), 30000);
        Fmenu = nullptr;
        QCOMPARE(automaticos::listar(carpeta(), kCuit).size(), size_t(1));
    }
};

QTEST_MAIN(BackupAutomaticoTest)
#include "backup_automatico_test.moc"
