#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/restos.h"
#include "backup/backup.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "data/dberror.h"
#include "data/embedded.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "support/enlace_plantado.h"
#include "support/testapp.h"
#include "support/testdb.h"

using namespace backup;

namespace {

const QString kBackupFailed = "Se produjo un error.No se genero el backup.";
const QString kRestoreFailed = "Se produjo un error, la Base de Datos no pudo ser restaurada.";
const QString kRestoreDone =
    "Base de Datos restaurada con Exito.\nEl Programa se cerrara.Al ejecutarlo nuevamente el proceso estara "
    "finalizado!!!";

// Every row of every table of the database, as text, in a fixed order.
QString dump(db::Database& database) {
    db::Transaction tr(database, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
    db::Statement sql(database, tr);
    sql.setSql(
        "select trim(rdb$relation_name) as n from rdb$relations "
        "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by 1");
    sql.execute();
    QStringList tables;
    for (; !sql.eof(); sql.next()) tables << sql.field("n").asString();
    QStringList out;
    for (const QString& t : tables) {
        sql.setSql(QString("select * from \"%1\"").arg(t));
        sql.execute();
        QStringList rows;
        for (; !sql.eof(); sql.next()) {
            QStringList cols;
            for (int i = 0; i < sql.fieldCount(); ++i) cols << sql.field(i).asString();
            rows << cols.join('|');
        }
        rows.sort();
        out << t + ":\n" + rows.join('\n');
    }
    tr.setActive(false);
    return out.join("\n\n");
}

void execOn(db::Database& database, const QString& text) {
    db::Transaction tr(database);
    db::Statement sql(database, tr);
    tr.setActive(true);
    sql.setSql(text);
    sql.execute();
    tr.commit();
}

int countOn(db::Database& database, const QString& table) {
    db::Transaction tr(database, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
    db::Statement sql(database, tr);
    sql.setSql(QString("select count(*) as c from \"%1\"").arg(table));
    sql.execute();
    const int n = int(sql.field("c").asInteger());
    tr.setActive(false);
    return n;
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void writeScript(const QString& path, const QByteArray& body) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The messages shown, without the question asked before a restore.
QStringList loggedTexts() {
    QStringList texts;
    for (const modal::Request& r : modal::log())
        if (r.kind != modal::Kind::Choice) texts << r.text;
    return texts;
}

std::vector<modal::Request> questions() {
    std::vector<modal::Request> out;
    for (const modal::Request& r : modal::log())
        if (r.kind == modal::Kind::Choice) out.push_back(r);
    return out;
}

unsigned mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}
constexpr unsigned kOwnerRW = 0600, kOwnerRWX = 0700;

// Whether a new file can be created in `folder` (and removes it again).
bool puedeCrear(const QString& folder) {
    QFile f(QDir(folder).filePath("prueba-de-escritura"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.remove();
    return true;
}

// Sets or clears the immutable attribute of a folder: no one, not even the administrator,
// may then create a file in it.
bool inmutable(const QString& folder, bool on) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Makes `folder` one that takes no new file: without write permission, and immutable too
// when permissions do not stop this process (the administrator). False when it cannot be done.
bool cerrarEscritura(const QString& folder) {
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    if (!puedeCrear(folder)) return true;
    return inmutable(folder, true) && !puedeCrear(folder);
}

void abrirEscritura(const QString& folder) {
    if (::geteuid() == 0) inmutable(folder, false);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A backup of the database `file`, taken with the real tool into `target`.
void backupOf(const BackupConfig& config, const QString& file, const QString& target) {
    BackupConfig other = config;
    other.databaseFile = file;
    const ToolResult r = runGbak(other, backupParameters(other.user, file, target));
    QVERIFY2(r.ok, qPrintable(r.output));
}

}  // namespace

class BackupRestoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestApp> app;
    std::unique_ptr<QTemporaryDir> work;
    BackupConfig config;

    // A program configuration inside the test's folders: the real gbak, a backup folder
    // that does not exist yet, a password of its own.
    void setUpConfig() {
        config = BackupConfig::fromSettings();
        config.backupFolder = work->filePath("usuario/bkp_norvalia");
        config.password = "clave-de-prueba";
        QVERIFY(!config.gbak.isEmpty());
        QCOMPARE(config.connection, &DataModule1->ibd1);
        QCOMPARE(config.databaseFile, app->localDb());
        QVERIFY(DataModule1->ibd1.isOpen());
    }

private slots:
    void init() {
        app = std::make_unique<TestApp>();
        work = std::make_unique<QTemporaryDir>();
        // "Si" to the question before a restore.
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
        modal::clearLog();
        setUpConfig();
    }
    void cleanup() {
        modal::clearResponder();
        app.reset();
        work.reset();
    }

    // The tool reads the database while this process holds it open (with a transaction
    // running), through a wrapper that records what it was given; the password arrives
    // through the environment only.
    void backupWhileOpenPassesNoPasswordOnTheCommandLine() {
        const QString argsLog = work->filePath("args.txt"), envLog = work->filePath("env.txt");
        const QString modeLog = work->filePath("mode.txt");
        const QString wrapper = work->filePath("gbak");
        writeScript(wrapper, QString("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                     "printf '%s\\n%s\\n%s\\n%s\\n%s\\n' \"$ISC_USER\" \"$ISC_PASSWORD\" \"$FIREBIRD\" "
                                     "\"$FIREBIRD_LOCK\" \"$(pwd)\" > '%2'\n"
                                     "stat -c %a \"$(dirname \"$5\")\" > '%4'\n"
                                     "exec '%3' \"$@\"\n")
                                 .arg(argsLog, envLog, config.gbak, modeLog)
                                 .toUtf8());
        config.gbak = wrapper;

        db::Transaction running(DataModule1->ibd1);
        db::Statement sql(DataModule1->ibd1, running);
        sql.setSql("select count(*) from \"legajos\"");
        sql.execute();
        QVERIFY(running.active());

        QVERIFY(!QFileInfo::exists(config.backupFolder));
        hacerBackup(nullptr, config);
        QCOMPARE(loggedTexts(), QStringList({"Backup realizado con Exito!!!\nEl mismo esta en la carpeta " +
                                             QDir::toNativeSeparators(config.backupFolder)}));
        QVERIFY(QFileInfo(config.backupFile()).size() > 0);
        QCOMPARE(QDir(config.backupFolder).entryList(QDir::Files), QStringList({"norvalia.fbk"}));
        // Personal data: the backup is the owner's alone, and so are the folders made for it.
        QCOMPARE(mode(config.backupFile()), kOwnerRW);
        QCOMPARE(mode(config.backupFolder), kOwnerRWX);
        QCOMPARE(mode(work->filePath("usuario")), kOwnerRWX);
        QVERIFY(!QGuiApplication::overrideCursor());  // the busy cursor is gone once the tool ended

        const QStringList args = readLines(argsLog);
        QCOMPARE(args.size(), 5);
        QCOMPARE(args.mid(0, 4), QStringList({"-b", "-user", "SYSDBA", "norvalia.fdb"}));
        // The tool writes into a folder of its own inside the backup folder, only this user's,
        // under a name nobody can guess; that folder is gone afterwards.
        const QFileInfo target(args[4]);
        QCOMPARE(QFileInfo(target.absolutePath()).absolutePath(), QFileInfo(config.backupFolder).absoluteFilePath());
        QVERIFY2(pidDeCarpetaTemporal(QFileInfo(target.absolutePath()).fileName(), "norvalia", "nuevo") ==
                     QCoreApplication::applicationPid(),
                 qPrintable(args[4]));
        QCOMPARE(readLines(modeLog), QStringList{"700"});
        QVERIFY(!QFileInfo::exists(target.absolutePath()));
        QCOMPARE(QDir(config.backupFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"norvalia.fbk"});
        for (const QString& a : args) QVERIFY2(!a.contains("clave-de-prueba"), qPrintable(a));

        const db::EmbeddedEngine engine = db::currentEmbeddedEngine();
        QCOMPARE(readLines(envLog), QStringList({"SYSDBA", "clave-de-prueba", engine.rootFolder, engine.lockFolder,
                                                 QDir(app->dir()).canonicalPath()}));
        running.setActive(false);
        QVERIFY(DataModule1->ibd1.isOpen());
    }

    // Another user plants links at the backup's fixed name and at the names an earlier version
    // restored into: neither the backup nor the restore writes through them.
    void linksPlantedAtTheBackupsNamesAreNotFollowed() {
        QVERIFY(ensureFolder(config.backupFolder));
        QVERIFY(QFile::setPermissions(config.backupFolder, QFileDevice::Permissions(0x7777)));
        const enlace::Plantado alBackup = enlace::plantar(config.backupFile(), work->filePath("victima-backup"));
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const enlace::Plantado alRestaurar =
            enlace::plantar(app->dir() + "/norvalia.restaurada-" + pid + ".fdb", work->filePath("victima-base"));
        execOn(DataModule1->ibd1, "insert into \"localidad\" values ('ZZZ', 'PRUEBA', '', '')");
        const int localidades = countOn(DataModule1->ibd1, "localidad");

        hacerBackup(nullptr, config);
        QVERIFY2(loggedTexts().value(0).startsWith("Backup realizado con Exito!!!"),
                 qPrintable(loggedTexts().join('|')));
        QVERIFY(enlace::intacta(alBackup));
        QVERIFY(enlace::archivoPropio(config.backupFile()));

        execOn(DataModule1->ibd1, "delete from \"localidad\" where \"codigo\" = 'ZZZ'");
        QVERIFY(recuperarBackup(nullptr, config));
        QVERIFY(enlace::intacta(alRestaurar));
        QVERIFY(QFileInfo(alRestaurar.enlace).isSymLink());  // someone else's: left alone
        QVERIFY(enlace::archivoPropio(app->localDb()));
        DataModule1->ibd1.open();  // the next start
        QCOMPARE(countOn(DataModule1->ibd1, "localidad"), localidades);
    }

    // Backup, change, backup again, change again, restore: the database is the one of the
    // second backup, which replaced the first.
    void secondBackupReplacesTheFirstAndRestoreGivesItsRows() {
        execOn(DataModule1->ibd1,
               "insert into \"legajos\" (\"cuil\", \"nombre\", \"nacimiento\", \"afiliado\") values "
               "('20123456789', 'PEREZ, JUAN', '1980-05-17', 1)");
        execOn(DataModule1->ibd1,
               "insert into \"legajos\" (\"cuil\", \"nombre\", \"afiliado\") values ('27111222333', 'GOMEZ, ANA', 0)");
        execOn(DataModule1->ibd1,
               "insert into \"liquidacion\" values ('0324', '20123456789', 1234.5678, 24.6914, "
               "12.3457, 0, 0, 0)");
        execOn(DataModule1->ibd1, "insert into \"enviado\" values ('0324', '2024-04-02', 37.0371, 0, null, 0, 0)");
        hacerBackup(nullptr, config);
        QCOMPARE(modal::log().size(), size_t(1));
        const QByteArray firstBackup = fileHash(config.backupFile());

        execOn(DataModule1->ibd1, "delete from \"legajos\" where \"cuil\" = (select min(\"cuil\") from \"legajos\")");
        execOn(DataModule1->ibd1, "update \"conceptos\" set \"valor\" = \"valor\" + 1");
        const QString saved = dump(DataModule1->ibd1);
        const int legajos = countOn(DataModule1->ibd1, "legajos");
        QVERIFY(legajos > 0);

        hacerBackup(nullptr, config);
        QCOMPARE(modal::log().size(), size_t(2));
        QVERIFY(modal::log().back().text.startsWith("Backup realizado con Exito!!!"));
        QVERIFY(fileHash(config.backupFile()) != firstBackup);
        QCOMPARE(QDir(config.backupFolder).entryList(QDir::Files), QStringList({"norvalia.fbk"}));

        execOn(DataModule1->ibd1, "delete from \"legajos\"");
        execOn(DataModule1->ibd1, "delete from \"conceptos\"");
        QCOMPARE(countOn(DataModule1->ibd1, "legajos"), 0);

        modal::clearLog();
        QVERIFY(recuperarBackup(nullptr, config));
        QCOMPARE(questions().size(), size_t(1));
        QCOMPARE(loggedTexts(), QStringList({kRestoreDone}));
        QCOMPARE(mode(app->localDb()), kOwnerRW);
        QVERIFY(!DataModule1->ibd1.isOpen());  // the program ends now
        QCOMPARE(QDir(app->dir()).entryList({"norvalia*"}, QDir::Files), QStringList({"norvalia.fdb"}));

        // The next start opens the restored database.
        DataModule1->ibd1.open();
        QCOMPARE(countOn(DataModule1->ibd1, "legajos"), legajos);
        QCOMPARE(dump(DataModule1->ibd1), saved);
    }

    // Every failing restore leaves the database file exactly as it was and the connection usable.
    void failedRestoreKeepsTheDatabase_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("no backup file") << "missing";
        QTest::newRow("empty backup file") << "empty";
        QTest::newRow("truncated backup file") << "truncated";
        QTest::newRow("gbak exits with an error") << "gbak fails";
        QTest::newRow("gbak claims success, writes garbage") << "garbage";
        QTest::newRow("gbak claims success, writes nothing") << "nothing";
        QTest::newRow("gbak leaves the restored database offline") << "offline";
        QTest::newRow("backup file gone when gbak opens it") << "gone";
    }
    void failedRestoreKeepsTheDatabase() {
        QFETCH(QString, road);
        hacerBackup(nullptr, config);
        QVERIFY(QFileInfo(config.backupFile()).size() > 0);
        const QByteArray good = [&] {
            QFile f(config.backupFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        if (road == "missing") {
            QVERIFY(QFile::remove(config.backupFile()));
        } else if (road == "empty" || road == "truncated") {
            QFile f(config.backupFile());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (road == "truncated") f.write(good.left(good.size() / 2));
        } else if (road == "gbak fails") {
            writeScript(work->filePath("gbak"), "echo 'gbak: ERROR:simulado'\nexit 1\n");
            config.gbak = work->filePath("gbak");
        } else if (road == "garbage") {
            // The target is the last argument; a file that is not a database at all.
            writeScript(work->filePath("gbak"), "for a in \"$@\"; do t=\"$a\"; done\necho basura > \"$t\"\nexit 0\n");
            config.gbak = work->filePath("gbak");
        } else if (road == "offline") {
            // What gbak does when an index cannot be activated: the database is restored but shut down.
            writeScript(work->filePath("gbak"), QString("for a in \"$@\"; do t=\"$a\"; done\n'%1' \"$@\" || exit 1\n"
                                                        "exec /usr/bin/gfix -shut multi -force 0 -user SYSDBA \"$t\"\n")
                                                    .arg(config.gbak)
                                                    .toUtf8());
            config.gbak = work->filePath("gbak");
        } else if (road == "nothing") {
            writeScript(work->filePath("gbak"), "exit 0\n");
            config.gbak = work->filePath("gbak");
        } else if (road == "gone") {
            // The source is the fourth argument: "-c -user <user> <backup> <database>".
            writeScript(work->filePath("gbak"), QString("rm -f \"$4\"\nexec '%1' \"$@\"\n").arg(config.gbak).toUtf8());
            config.gbak = work->filePath("gbak");
        }
        // A missing backup file, found before or by the tool, is named as such, over the
        // file's name or the tool's lines; an empty one says so, naming it; the tool's lines of
        // any other failure follow the first line; a restored file that proves unusable says
        // so; a failure after the tool said nothing has the first line alone.
        const QString noEncontrado =
            kRestoreFailed + "\n" + db::fraseDeCausa(db::CausaError::ArchivoNoEncontrado) + "\n\nDetalle:\n";
        // A file the tool wrote that is no usable database of this program says so, with why.
        const QString inservible = kRestoreFailed +
                                   "\nEl backup elegido no contiene una base de datos de este programa que pueda "
                                   "usarse.\n\nDetalle:\n";
        const QString esperado =
            road == "missing"      ? noEncontrado + QDir::toNativeSeparators(config.backupFile())
            : road == "gbak fails" ? kRestoreFailed + "\ngbak: ERROR:simulado"
            : road == "gone"       ? noEncontrado + "gbak: ERROR:cannot open backup file"
            : road == "truncated"
                ? kRestoreFailed + "\n" + db::fraseDeCausa(db::CausaError::BackupIncompleto) + "\n\nDetalle:\n"
            : road == "garbage" ? inservible
            : road == "offline" ? inservible + "la base restaurada no esta en linea"
            : road == "empty"
                ? kRestoreFailed + "\nEl archivo de backup " + QDir::toNativeSeparators(config.backupFile()) +
                      " esta vacio (0 bytes): no contiene ninguna copia de la Base de Datos. La Base de Datos "
                      "actual no se modifico. Use otra copia del backup."
                : kRestoreFailed;
        const bool exacto = road != "gone" && road != "truncated" && road != "garbage";

        const QString before = dump(DataModule1->ibd1);
        const QByteArray bytes = fileHash(app->localDb());
        const QStringList filesBefore = QDir(app->dir()).entryList(QDir::Files);
        modal::clearLog();

        QVERIFY(!recuperarBackup(nullptr, config));
        const QStringList texts = loggedTexts();
        QCOMPARE(texts.size(), 1);
        if (exacto)
            QCOMPARE(texts[0], esperado);
        else
            QVERIFY2(texts[0].startsWith(esperado), qPrintable(texts[0]));
        // A backup that ends early (gbak asks for the next volume, as it does when a backup's
        // disk is full) is named in Spanish, the tool's English lines under "Detalle:".
        if (road == "truncated") QVERIFY2(texts[0].contains("Press return to reopen"), qPrintable(texts[0]));
        QCOMPARE(fileHash(app->localDb()), bytes);
        QCOMPARE(QDir(app->dir()).entryList(QDir::Files), filesBefore);  // no temporary file left behind

        QVERIFY(DataModule1->ibd1.isOpen());
        QCOMPARE(dump(DataModule1->ibd1), before);
        execOn(DataModule1->ibd1, "delete from \"conceptos\"");
        QCOMPARE(countOn(DataModule1->ibd1, "conceptos"), 0);
    }

    // Only a backup of this program's own database replaces it: the union's database, or a
    // local database that lacks a table or has its columns in another order, is refused.
    void foreignBackupIsRefused_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("union database") << "union";
        QTest::newRow("local database without a table") << "missing table";
        QTest::newRow("local database with a column more") << "extra column";
        QTest::newRow("local database with a table more") << "extra table";
        QTest::newRow("local database with a column of another type") << "other type";
        QTest::newRow("company CUIT that is a path") << "cuit path";
        QTest::newRow("company CUIT of ten digits") << "cuit short";
    }
    void foreignBackupIsRefused() {
        QFETCH(QString, road);
        QString foreign;
        if (road == "union") {
            foreign = app->unionDb();
        } else {
            foreign = testdb::createLocalDatabase(work->path(), true, "otra.fdb");
            const QHash<QString, QString> cambio{
                {"missing table", "drop table \"conceptos\""},
                {"extra column", "alter table \"empresa\" add \"fax\" varchar(20)"},
                {"extra table", "create table \"notas\" (\"texto\" varchar(100))"},
                {"other type", "alter table \"legajos\" alter \"nro_dni\" type varchar(200)"},
                {"cuit path", "insert into \"empresa\" values ('/tmp/x', 'COOP', '', '', '', '')"},
                {"cuit short", "insert into \"empresa\" values ('3071234567', 'COOP', '', '', '', '')"},
            };
            testdb::exec(foreign, cambio.value(road));
        }
        QVERIFY(ensureFolder(config.backupFolder));
        backupOf(config, foreign, config.backupFile());

        const QString before = dump(DataModule1->ibd1);
        const QByteArray bytes = fileHash(app->localDb());
        const QStringList filesBefore = QDir(app->dir()).entryList(QDir::Files);
        modal::clearLog();
        QVERIFY(!recuperarBackup(nullptr, config));
        QCOMPARE(questions().size(), size_t(1));
        // The clerk is told why: the file holds no database of this program.
        QCOMPARE(loggedTexts().size(), 1);
        const QString text = loggedTexts().front();
        QVERIFY2(text.startsWith(QString(kRestoreFailed) + "\nEl backup elegido no contiene una base de datos de este "
                                                           "programa que pueda usarse.\n\nDetalle:\n"),
                 qPrintable(text));
        // The difference is named, as for a foreign schema.
        const QHash<QString, QString> diferencia{
            {"missing table", "falta la tabla \"conceptos\""},
            {"extra column", "la tabla \"empresa\" tiene las columnas"},
            {"extra table", "la tabla \"notas\" no es de este programa"},
            {"other type",
             "la columna \"nro_dni\" de la tabla \"legajos\" es de tipo varchar(200) en lugar de varchar(10)"},
            {"cuit path", "el CUIT de la empresa (\"/tmp/x\") no tiene 11 digitos"},
            {"cuit short", "el CUIT de la empresa (\"3071234567\") no tiene 11 digitos"},
        };
        if (diferencia.contains(road)) QVERIFY2(text.contains(diferencia.value(road)), qPrintable(text));
        QCOMPARE(fileHash(app->localDb()), bytes);
        QCOMPARE(QDir(app->dir()).entryList(QDir::Files), filesBefore);
        QVERIFY(DataModule1->ibd1.isOpen());
        QCOMPARE(dump(DataModule1->ibd1), before);
    }

    // The question names when the backup was taken; "No" is the default and changes nothing.
    void restoreAsksFirstAndNoChangesNothing() {
        hacerBackup(nullptr, config);
        const QDateTime taken(QDate(2026, 3, 5), QTime(9, 7, 0));
        {
            QFile f(config.backupFile());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(taken, QFileDevice::FileModificationTime));
        }
        execOn(DataModule1->ibd1, "delete from \"localidad\"");
        const QByteArray bytes = fileHash(app->localDb());
        modal::setResponder(
            [](const modal::Request& r) { return r.kind == modal::Kind::Choice ? r.defaultButton : 1; });
        modal::clearLog();

        QVERIFY(!recuperarBackup(nullptr, config));
        QCOMPARE(modal::log().size(), size_t(1));
        const modal::Request& q = modal::log().front();
        QCOMPARE(q.kind, modal::Kind::Choice);
        QCOMPARE(q.buttons, QStringList({"Si", "No"}));
        QCOMPARE(q.defaultButton, 1);
        QVERIFY2(q.text.contains("05/03/2026") && q.text.contains("09:07"), qPrintable(q.text));
        QCOMPARE(q.text, preguntaRestaurar(taken));
        QCOMPARE(fileHash(app->localDb()), bytes);
        QVERIFY(DataModule1->ibd1.isOpen());
        QCOMPARE(countOn(DataModule1->ibd1, "localidad"), 0);
    }

    // A failed backup tells so with the tool's own words, and the previous backup survives.
    void failedBackupReportsTheToolsErrorAndKeepsThePreviousBackup() {
        hacerBackup(nullptr, config);
        const QByteArray previous = fileHash(config.backupFile());
        QVERIFY(!previous.isEmpty());
        modal::clearLog();

        BackupConfig wrong = config;
        wrong.databaseFile = app->dir() + "/no-existe.fdb";
        hacerBackup(nullptr, wrong);
        QCOMPARE(modal::log().size(), size_t(1));
        const QString text = modal::log().front().text;
        QVERIFY2(text.startsWith(kBackupFailed + "\n" + db::fraseDeCausa(db::CausaError::ArchivoNoEncontrado) +
                                 "\n\nDetalle:\ngbak: ERROR:"),
                 qPrintable(text));
        QVERIFY2(text.contains("no-existe.fdb"), qPrintable(text));
        QCOMPARE(fileHash(config.backupFile()), previous);
        QCOMPARE(QDir(config.backupFolder).entryList(QDir::Files), QStringList({"norvalia.fbk"}));

        modal::clearLog();
        writeScript(work->filePath("gbak"), "echo 'gbak: ERROR:simulado' >&2\nexit 1\n");
        wrong = config;
        wrong.gbak = work->filePath("gbak");
        hacerBackup(nullptr, wrong);
        QCOMPARE(loggedTexts(), QStringList({kBackupFailed + "\ngbak: ERROR:simulado"}));
        QCOMPARE(fileHash(config.backupFile()), previous);
        QVERIFY(DataModule1->ibd1.isOpen());
    }

    // A backup folder that takes no file: the first line, the sentence that says why, then
    // the tool's lines or the folder; the previous backup stays.
    void backupIntoAFolderThatTakesNoFileSaysWhy_data() {
        QTest::addColumn<bool>("existe");
        QTest::newRow("folder not writable") << true;
        QTest::newRow("folder cannot be created") << false;
    }
    void backupIntoAFolderThatTakesNoFileSaysWhy() {
        QFETCH(bool, existe);
        hacerBackup(nullptr, config);
        const QByteArray previous = fileHash(config.backupFile());
        QVERIFY(!previous.isEmpty());
        const QString cerrada = existe ? config.backupFolder : work->filePath("usuario");
        BackupConfig target = config;
        if (!existe) target.backupFolder = cerrada + "/nueva/bkp";
        if (!cerrarEscritura(cerrada)) {
            abrirEscritura(cerrada);
            QSKIP("this file system cannot close a folder to this user");
        }
        modal::clearLog();
        hacerBackup(nullptr, target);
        abrirEscritura(cerrada);

        const QStringList texts = loggedTexts();
        QCOMPARE(texts.size(), 1);
        const QString inicio = kBackupFailed + "\n" + db::fraseDeCausa(db::CausaError::SinPermiso) + "\n\nDetalle:\n";
        // The tool's private folder cannot be made there either: the folder is named.
        QCOMPARE(texts[0], inicio + QDir::toNativeSeparators(target.backupFolder));
        QCOMPARE(fileHash(config.backupFile()), previous);
        QCOMPARE(QDir(config.backupFolder).entryList(QDir::Files), QStringList({"norvalia.fbk"}));
        QVERIFY(!QFileInfo::exists(cerrada + "/nueva"));
    }

    // Without the tool both menu items do nothing.
    void withoutTheToolNothingHappens() {
        config.gbak = locateGbak(work->filePath("vacia"), work->filePath("no-hay-gbak"));
        QVERIFY(config.gbak.isEmpty());
        const QByteArray bytes = fileHash(app->localDb());
        hacerBackup(nullptr, config);
        QVERIFY(!recuperarBackup(nullptr, config));
        QVERIFY(modal::log().empty());
        QVERIFY(!QFileInfo::exists(config.backupFolder));
        QCOMPARE(fileHash(app->localDb()), bytes);
        QVERIFY(DataModule1->ibd1.isOpen());
    }
};

QTEST_MAIN(BackupRestoreTest)
#include "backup_restore_test.moc"
