// The real program as separate processes on one temporary database: one program per
// database, a lock left by a killed program, and SIGTERM / SIGINT ending it like "Salir".
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "plataforma/single_instance.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "support/modo.h"
#include "support/testdb.h"

namespace {

const char* const kEnUso = "El programa ya esta abierto con esta Base de Datos.";

// Whether the process has the file open (Linux: its descriptors in /proc).
bool tieneAbierto(qint64 pid, const QString& file) {
    const QString target = QFileInfo(file).canonicalFilePath();
    const QDir fds(QString("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target) return true;
    return false;
}

}  // namespace

class ProcesoProgramaTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    QString dir, base;
    std::vector<std::unique_ptr<QProcess>> procesos;

    // A copy of the program in its own folder (it finds its database beside itself).
    QProcess* iniciar(const QString& carpeta = QString()) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", tmp->filePath("home"));
        env.remove("FIREBIRD");
        env.remove("FIREBIRD_LOCK");
        env.remove("XDG_CACHE_HOME");  // the user's cache is the one under HOME
        p->setProcessEnvironment(env);
        const QString programa = carpeta.isEmpty() ? dir : carpeta;
        p->setProgram(programa + "/norvalia");
        p->setWorkingDirectory(programa);
        p->start();
        procesos.push_back(std::move(p));
        return procesos.back().get();
    }

private slots:
    void init() {
        testdb::initEmbedded();
        tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/norvalia-proceso-XXXXXX");
        dir = tmp->filePath("programa");
        QVERIFY(QDir().mkpath(dir) && QDir().mkpath(tmp->filePath("home")));
        base = testdb::createLocalDatabase(dir);
        // The start's version check finds its union database beside the program, as the run
        // command leaves it, instead of looking for a server.
        testdb::createUnionDatabase(dir, "union_demo.fdb");
        QVERIFY(QFile::copy(QString(NORVALIA_BINARY_DIR) + "/norvalia", dir + "/norvalia"));
    }
    void cleanup() {
        for (auto& p : procesos)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(-1);
            }
        procesos.clear();
        tmp.reset();
    }

    // Also a copy elsewhere whose database beside it is a link to the same file: a symbolic
    // one, or a hard one (another name with its own lock file beside it, and its own engine
    // folder and lock folder: only the lock on the file itself meets the first program).
    void secondProgramOnTheSameDatabaseIsRefused_data() {
        QTest::addColumn<QString>("enlace");
        QTest::newRow("same folder") << QString();
        QTest::newRow("through a link") << "simbolico";
        QTest::newRow("through a hard link") << "duro";
    }
    void secondProgramOnTheSameDatabaseIsRefused() {
        QFETCH(QString, enlace);
        QString otra;
        if (!enlace.isEmpty()) {
            otra = tmp->filePath("otra-copia");
            QVERIFY(QDir().mkpath(otra));
            QVERIFY(QFile::copy(dir + "/norvalia", otra + "/norvalia"));
            if (enlace == "duro")
                QVERIFY(::link(QFile::encodeName(base).constData(),
                               QFile::encodeName(otra + "/norvalia.fdb").constData()) == 0);
            else
                QVERIFY(QFile::link(base, otra + "/norvalia.fdb"));
        }
        QProcess* primero = iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(tieneAbierto(primero->processId(), base), 30000);

        QProcess* segundo = iniciar(otra);
        QByteArray salida;
        QTRY_VERIFY_WITH_TIMEOUT((salida += segundo->readAllStandardError()).contains(kEnUso), 30000);
        QVERIFY(!tieneAbierto(segundo->processId(), base));  // refused before opening the file
        // Its message is up; a SIGTERM closes it and the program ends without having opened anything.
        ::kill(pid_t(segundo->processId()), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(segundo->state(), QProcess::NotRunning, 30000);
        QCOMPARE(segundo->exitStatus(), QProcess::NormalExit);
        QCOMPARE(segundo->exitCode(), 1);

        QCOMPARE(primero->state(), QProcess::Running);
        QVERIFY(tieneAbierto(primero->processId(), base));
    }

    // Another user who may write in a shared program folder plants a link at the lock file's
    // name, to a file of the clerk: the program names the link, does not write through it,
    // and ends without opening the database.
    void linkPlantedAtTheLockFileIsRefused() {
        const QString victima = tmp->filePath("home/importante.txt");
        {
            QFile f(victima);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("datos de la victima\n");
        }
        const QString lock = BloqueoBase::archivoDe(base);
        QVERIFY(QFile::link(victima, lock));
        QProcess* programa = iniciar();
        QByteArray salida;
        const QByteArray esperado =
            "El archivo de bloqueo de la Base de Datos es un enlace a otro archivo:\n" + QFile::encodeName(lock);
        QTRY_VERIFY_WITH_TIMEOUT((salida += programa->readAllStandardError()).contains(esperado), 30000);
        QVERIFY(!tieneAbierto(programa->processId(), base));
        ::kill(pid_t(programa->processId()), SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(programa->state(), QProcess::NotRunning, 30000);
        QCOMPARE(programa->exitCode(), 1);
        QFile f(victima);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("datos de la victima\n"));
        QVERIFY(QFileInfo(lock).isSymLink());
    }

    // The lock's name is the database's real file, however it is named: through a link to
    // the file or to its folder, relative to the current folder, with "..", and before a
    // first start has created it.
    void oneLockPerDatabaseWhateverItsName() {
        QVERIFY(QFile::link(base, tmp->filePath("enlace.fdb")));
        QVERIFY(QFile::link(dir, tmp->filePath("enlace-carpeta")));
        const QString anterior = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir));
        const QStringList nombres = {tmp->filePath("enlace.fdb"), tmp->filePath("enlace-carpeta/norvalia.fdb"),
                                     "norvalia.fdb", "../programa/norvalia.fdb", dir + "/./norvalia.fdb"};
        const QString real = QFileInfo(base).canonicalFilePath(), carpetaReal = QFileInfo(dir).canonicalFilePath();
        const BloqueoBase primero(base);
        QCOMPARE(primero.estado(), BloqueoBase::Estado::Tomado);
        QCOMPARE(primero.archivo(), real + ".lock");
        for (const QString& nombre : nombres) {
            const BloqueoBase otro(nombre);
            QCOMPARE(otro.archivo(), real + ".lock");
            QVERIFY2(otro.estado() == BloqueoBase::Estado::EnUso, qPrintable(nombre));
        }
        // A hard link is a name of its own, with its own lock file: the lock on the file meets it.
        QVERIFY(::link(QFile::encodeName(base).constData(), QFile::encodeName(tmp->filePath("duro.fdb")).constData()) ==
                0);
        const BloqueoBase duro(tmp->filePath("duro.fdb"));
        QCOMPARE(duro.archivo(), QFileInfo(tmp->filePath("duro.fdb")).canonicalFilePath() + ".lock");
        QCOMPARE(duro.estado(), BloqueoBase::Estado::EnUso);
        const BloqueoBase nueva(tmp->filePath("enlace-carpeta/nueva.fdb"));  // not created yet
        QCOMPARE(nueva.archivo(), carpetaReal + "/nueva.fdb.lock");
        QCOMPARE(BloqueoBase(dir + "/nueva.fdb").estado(), BloqueoBase::Estado::EnUso);
        QVERIFY(QDir::setCurrent(anterior));
    }

    void lockOfAKilledProgramDoesNotBlock() {
        QProcess* primero = iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(tieneAbierto(primero->processId(), base), 30000);
        ::kill(pid_t(primero->processId()), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(primero->state(), QProcess::NotRunning, 30000);
        QVERIFY(QFileInfo::exists(base + ".lock"));  // the file stays; its lock died with the process

        QProcess* segundo = iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(tieneAbierto(segundo->processId(), base), 30000);
        QVERIFY(!segundo->readAllStandardError().contains(kEnUso));
    }

    // The process holds the union's password: no core file; and a settings file beside it with
    // a password, made by hand and readable by everyone, is closed to other users at start.
    void noCoreDumpAndSettingsWithPasswordClosedToOthers() {
        const QString ini = dir + "/norvalia.ini";
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[union]\npassword=secreta\n");
        }
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(modo(ini), 0644u);
        // The program inherits a limit that allows core files: only its own setting removes it.
        rlimit limite{};
        QVERIFY(::getrlimit(RLIMIT_CORE, &limite) == 0);
        if (limite.rlim_max == 0) QSKIP("this machine forbids core files to every process already");
        const rlimit anterior = limite;
        limite.rlim_cur = limite.rlim_max;
        QVERIFY(::setrlimit(RLIMIT_CORE, &limite) == 0);
        QProcess* programa = iniciar();
        QVERIFY(::setrlimit(RLIMIT_CORE, &anterior) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(tieneAbierto(programa->processId(), base), 30000);
        QCOMPARE(modo(ini), 0600u);
        QFile limites(QString("/proc/%1/limits").arg(programa->processId()));
        QVERIFY(limites.open(QIODevice::ReadOnly));
        const QList<QByteArray> lineas = limites.readAll().split('\n');
        const auto core = std::find_if(lineas.begin(), lineas.end(),
                                       [](const QByteArray& l) { return l.startsWith("Max core file size"); });
        QVERIFY(core != lineas.end());
        QCOMPARE(core->simplified(), QByteArray("Max core file size 0 0 bytes"));
    }

    // A portable copy whose engine folder another user reached: the intl module he planted
    // there (here a copy of the real one, owned by "nobody") is never loaded; the engine runs
    // from the user's own cache folder instead.
    void moduleInAnEngineFolderOfAnotherUserIsNotLoaded() {
        if (::geteuid() != 0) QSKIP("a file of another user needs root to be made");
        const QString intl = dir + "/firebird/intl", plantado = intl + "/libfbintl.so";
        QVERIFY(QDir().mkpath(intl));
        QVERIFY(QFile::copy("/usr/lib/x86_64-linux-gnu/firebird/3.0/intl/libfbintl.so", plantado));
        QVERIFY(::chown(QFile::encodeName(plantado).constData(), 65534, 65534) == 0);
        QProcess* programa = iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(tieneAbierto(programa->processId(), base), 30000);
        // The engine loads its intl module once, just after the database opens.
        const QString privada = QFileInfo(tmp->filePath("home")).canonicalFilePath() + "/.cache/norvalia/firebird";
        QByteArray cargados;
        const auto mapas = [&] {
            QFile f(QString("/proc/%1/maps").arg(programa->processId()));
            return cargados = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(mapas().contains(QFile::encodeName(privada + "/intl/libfbintl.so")), 30000);
        QVERIFY2(!cargados.contains(QFile::encodeName(QFileInfo(plantado).canonicalFilePath())), cargados.constData());
        QCOMPARE(modo(privada), 0700u);
    }

    // The engine folder is trusted whole or not at all: a plugins.conf that names an engine
    // outside the folder (here a copy of the real one), or that others may write, or another
    // configuration others may write, sends the engine to the user's own cache folder, and the
    // planted module is never loaded.
    void engineFolderWithForeignConfigurationIsNotUsed_data() {
        QTest::addColumn<QString>("archivo");
        QTest::addColumn<bool>("nombraModulo");
        QTest::addColumn<int>("permisos");
        QTest::newRow("plugins.conf naming a module outside") << "plugins.conf" << true << 0644;
        QTest::newRow("plugins.conf writable by all") << "plugins.conf" << true << 0666;
        QTest::newRow("databases.conf writable by all") << "databases.conf" << false << 0666;
    }
    void engineFolderWithForeignConfigurationIsNotUsed() {
        QFETCH(QString, archivo);
        QFETCH(bool, nombraModulo);
        QFETCH(int, permisos);
        const QString raiz = dir + "/firebird", fuera = tmp->filePath("fuera");
        const QString plantado = fuera + "/libEngine12.so";
        QVERIFY(QDir().mkpath(raiz) && QDir().mkpath(fuera));
        QVERIFY(QFile::copy("/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/libEngine12.so", plantado));
        {
            QFile f(raiz + "/" + archivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (nombraModulo) f.write("Plugin = Engine12 {\n\tModule = " + QFile::encodeName(plantado) + "\n}\n");
        }
        QVERIFY(::chmod(QFile::encodeName(raiz + "/" + archivo).constData(), mode_t(permisos)) == 0);
        QProcess* programa = iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(tieneAbierto(programa->processId(), base), 30000);
        const QString privada = QFileInfo(tmp->filePath("home")).canonicalFilePath() + "/.cache/norvalia/firebird";
        QByteArray cargados;
        const auto mapas = [&] {
            QFile f(QString("/proc/%1/maps").arg(programa->processId()));
            return cargados = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(mapas().contains(QFile::encodeName(privada + "/intl/libfbintl.so")), 30000);
        QVERIFY2(!cargados.contains(QFile::encodeName(QFileInfo(plantado).canonicalFilePath())), cargados.constData());
        QVERIFY(cargados.contains("/usr/lib/x86_64-linux-gnu/firebird/3.0/plugins/libEngine12.so"));
    }

    // Ends within 5 seconds with code 0, and leaves a database that opens and reads cleanly.
    void signalEndsTheProgramLikeSalir_data() {
        QTest::addColumn<int>("senal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalEndsTheProgramLikeSalir() {
        QFETCH(int, senal);
        const int legajos = testdb::count(base, "legajos");
        QProcess* programa = iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(tieneAbierto(programa->processId(), base), 30000);

        ::kill(pid_t(programa->processId()), senal);
        QVERIFY2(programa->waitForFinished(5000), "still running 5 s after the signal");
        QCOMPARE(programa->exitStatus(), QProcess::NormalExit);
        QCOMPARE(programa->exitCode(), 0);
        QVERIFY(!programa->readAllStandardError().contains("shutdown"));

        db::Database check;
        check.setDatabaseName(base);
        check.setParams({"user_name=sysdba"});
        check.open();
        {
            db::Transaction tr(check, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
            db::Statement sql(check, tr);
            sql.setSql("select mon$shutdown_mode as m from mon$database");
            sql.execute();
            QCOMPARE(sql.field("m").asInteger(), qint64(0));
            tr.setActive(false);
        }
        check.close();
        QCOMPARE(testdb::count(base, "legajos"), legajos);
    }
};

QTEST_MAIN(ProcesoProgramaTest)
#include "proceso_programa_test.moc"
