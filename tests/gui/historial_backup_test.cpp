// The history's tables through "Backup" and "Recuperar Backup" with the real gbak: their rows
// come back, and a backup made before they existed is still accepted and gets them.
#include <QTemporaryDir>
#include <QtTest>

#include "backup/backup.h"
#include "core/modulo_database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "support/testapp.h"
#include "support/testdb.h"

using namespace backup;

namespace {

// Reads the first field of the result as a string through the given connection. It uses a
// read-committed transaction and ends that transaction before returning the value.
QString scalarOn(db::Database& database, const QString& sql) {
    db::Transaction tr(database, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
    db::Statement st(database, tr);
    st.setSql(sql);
    st.execute();
    const QString v = st.field(0).asString();
    tr.setActive(false);
    return v;
}

// One sending of period 0324 with one employee line and one slip row. It is used to fill the
// history before a backup and to prove that a restored database accepts history rows.
const char* kHistoria =
    "insert into \"historial_envios\" values ('0324', 1, '2024-04-10 10:00:00', 1, 1, 100, 2, 1.5, 0, 0, "
    "'30712345678p0324.nrv', 'abc');"
    "insert into \"historial_lineas\" values ('0324', 1, '20111111112', 'ALFA ANA', 1, 100, 2, 1.5, 0, 0);"
    "insert into \"historial_boletas\" values ('0324', 1, '2024-04-11 09:00:00', 3.5, 0)";

// Counts the tables whose names start with historial_. A result of 3 means envios, lineas and
// boletas all exist.
const QString kTablas = "select count(*) from rdb$relations where rdb$relation_name starting with 'historial_'";

}  // namespace

// init sends backups into a fresh temporary folder and answers every question. backupOf writes a
// backup of any database file into the configured backup file, and recuperarBackup restores that
// file into the app's database.
class HistorialBackupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestApp> app;
    std::unique_ptr<QTemporaryDir> work;
    BackupConfig config;

    // A backup of `file` into the configured backup file, with the real tool.
    void backupOf(const QString& file) {
        QVERIFY(ensureFolder(config.backupFolder));
        // Works on a copy, so the configured database stays the app's own, which is the one the
        // restore replaces.
        BackupConfig other = config;
        other.databaseFile = file;
        // If gbak fails, its output becomes the failure message.
        const ToolResult r = runGbak(other, backupParameters(other.user, file, config.backupFile()));
        QVERIFY2(r.ok, qPrintable(r.output));
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        work = std::make_unique<QTemporaryDir>();
        // "Si" to the question before a restore.
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
        config = BackupConfig::fromSettings();
        config.backupFolder = work->filePath("bkp_norvalia");
        config.password = "clave-de-prueba";
        // These tests need a real gbak, found through the settings.
        QVERIFY(!config.gbak.isEmpty());
    }
    void cleanup() {
        modal::clearResponder();
        app.reset();
        work.reset();
    }

    void historyRowsComeBackFromABackup() {
        testdb::exec(app->localDb(), kHistoria);
        backupOf(app->localDb());
        // Lines deleted after the backup must come back after the restore.
        testdb::exec(app->localDb(), "delete from \"historial_lineas\"");
        QVERIFY(recuperarBackup(nullptr, config));
        // The data module's connection is opened here before anything is read through it.
        DataModule1->ibd1.open();
        QCOMPARE(scalarOn(DataModule1->ibd1, "select count(*) from \"historial_envios\""), QString("1"));
        QCOMPARE(scalarOn(DataModule1->ibd1, "select \"nombre\" from \"historial_lineas\""), QString("ALFA ANA"));
        QCOMPARE(scalarOn(DataModule1->ibd1, "select \"importe\" from \"historial_boletas\""), QString("3.5"));
    }

    void aBackupFromBeforeTheHistoryIsRestoredAndGetsItsTables() {
        // A database made in the work folder and stripped of the three history tables has the
        // shape of one made before those tables existed.
        const QString vieja = testdb::createLocalDatabase(work->path(), true, "vieja.fdb");
        testdb::exec(vieja,
                     "drop table \"historial_lineas\"; drop table \"historial_envios\"; "
                     "drop table \"historial_boletas\";"
                     "insert into \"enviado\" values ('0224', '2024-03-01', 12.5, 1, '2024-03-05', 1, 0)");
        QCOMPARE(testdb::scalar(vieja, kTablas), QString("0"));
        backupOf(vieja);
        // Clearing the log makes back() the restore's last message.
        modal::clearLog();
        QVERIFY(recuperarBackup(nullptr, config));
        QVERIFY(!modal::log().empty());
        QVERIFY2(modal::log().back().text.startsWith("Base de Datos restaurada con Exito."),
                 qPrintable(modal::log().back().text));
        // After the restore all three history tables exist, and the old period's amount is kept.
        QCOMPARE(testdb::scalar(app->localDb(), kTablas), QString("3"));
        QCOMPARE(testdb::scalar(app->localDb(), "select \"importe\" from \"enviado\" where \"periodo\" = '0224'"),
                 QString("12.5"));
        // The restored database takes a sending's history at once.
        testdb::exec(app->localDb(), kHistoria);
        QCOMPARE(testdb::scalar(app->localDb(), "select count(*) from \"historial_lineas\""), QString("1"));
    }
};

QTEST_MAIN(HistorialBackupTest)
#include "historial_backup_test.moc"
