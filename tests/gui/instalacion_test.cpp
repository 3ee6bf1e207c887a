// The program as an installed copy starts it: its own icon on every window, and the first
// start of a user, who gets the database and the settings in the user's own folders.
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include "app/instalacion.h"
#include "app/menu.h"
#include "support/modo.h"
#include "support/testapp.h"
#include "support/testdb.h"

namespace {

const QString kTitulo = "Menu General  - Retenciones NORVALIA Cooperativas / Empresas";
const QString kRecordatorio = "Recuerde ingresar los datos generales de la cooperativa.";

struct Corrida {
    int code = -1;
    QString out, err;
};

}  // namespace

class InstalacionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    QString root;

    // <root>/usr/bin/norvalia with its files in <root>/usr/share/norvalia, as the package lays
    // them out; the library is found through the build folder's RUNPATH.
    void instalarCopia() {
        const QString bin = root + "/usr/bin", share = root + "/usr/share/norvalia";
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(share));
        QVERIFY(QFile::copy(QStringLiteral(NORVALIA_BINARY_DIR) + "/norvalia", bin + "/norvalia"));
        const QDir build(QStringLiteral(NORVALIA_BINARY_DIR));
        for (const QString& f : build.entryList({"*.sql", "*.rep", "ayuda.html"}, QDir::Files))
            QVERIFY(QFile::copy(build.filePath(f), share + "/" + f));
        QVERIFY(QFileInfo::exists(share + "/local_schema.sql"));
    }

    QProcessEnvironment entorno() const {
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", root + "/home/ana");
        env.insert("XDG_CONFIG_HOME", root + "/xdg/config");
        env.insert("XDG_DATA_HOME", root + "/xdg/data");
        env.insert("XDG_CACHE_HOME", root + "/xdg/cache");
        env.insert("XDG_RUNTIME_DIR", root + "/xdg/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // A sanitizer build's program reads the same options (and leak suppressions) as its test.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (qEnvironmentVariableIsSet(name)) env.insert(name, qEnvironmentVariable(name));
        return env;
    }

    Corrida arrancar() {
        QDir().mkpath(root + "/home/ana");
        QDir().mkpath(root + "/xdg/run");
        QFile::setPermissions(root + "/xdg/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess p;
        p.setProcessEnvironment(entorno());
        p.start(root + "/usr/bin/norvalia", {QString::fromLatin1(inicio::kOpcionComprobacion)});
        Corrida c;
        // A bound, not a measurement: a program stuck on a question must not hang the suite.
        if (!p.waitForFinished(180000)) {
            p.kill();
            p.waitForFinished();
        }
        c.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        c.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        c.err = QString::fromLocal8Bit(p.readAllStandardError());
        return c;
    }

private slots:
    void initTestCase() { ::umask(022); }  // what a desktop session usually has
    void init() {
        tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/norvalia-instalacion-XXXXXX");
        root = tmp->path();
    }
    void cleanup() { tmp.reset(); }

    void everyWindowShowsTheProgramsIcon() {
        TestApp app;
        inicio::aplicarIdentidad();
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        QVERIFY(sizes.contains(QSize(48, 48)));
        QVERIFY(sizes.contains(QSize(256, 256)));
        QCOMPARE(icon.pixmap(QSize(48, 48)).toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(":/norvalia/norvalia-48.png").convertToFormat(QImage::Format_ARGB32));

        TFmenu menu;
        QWidget* child = menu.AbrirForm("TFprueba", [] { return new QWidget; });
        auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
        QVERIFY(sub);
        QCOMPARE(sub->windowIcon().cacheKey(), icon.cacheKey());
        QCOMPARE(menu.windowIcon().cacheKey(), icon.cacheKey());
    }

    void firstStartCreatesTheUsersDataAndLaterStartsUseIt() {
        instalarCopia();
        const Corrida primera = arrancar();
        QVERIFY2(primera.code == 0, qPrintable(primera.err));
        QVERIFY2(primera.out.contains("Ventana principal abierta: " + kTitulo), qPrintable(primera.out));
        QVERIFY2(primera.err.contains("Mensaje: Primer inicio: se creo la base de datos local"),
                 qPrintable(primera.err));
        QVERIFY(primera.err.contains(kRecordatorio));

        const QString data = root + "/xdg/data/norvalia", ini = root + "/xdg/config/norvalia/norvalia.ini";
        QVERIFY(QFileInfo(data + "/norvalia.fdb").isFile());
        QVERIFY(QFileInfo(data + "/union_demo.fdb").isFile());
        QVERIFY(QFileInfo(ini).isFile());
        QVERIFY(QDir(root + "/home/ana/Documents/NORVALIA").exists());
        QVERIFY(QDir(root + "/xdg/cache/norvalia/firebird/lock").exists());
        const auto others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(ini) & others, QFileDevice::Permissions());
        // Personal data, under a umask that opens new files to everyone: the databases are the
        // owner's alone, and so are the folders the program made for them.
        for (const QString& f : {data + "/norvalia.fdb", data + "/union_demo.fdb"}) QCOMPARE(modo(f), 0600u);
        for (const QString& d : {data, root + "/xdg/config/norvalia", root + "/home/ana/Documents/NORVALIA"})
            QCOMPARE(modo(d), 0700u);
        QSettings settings(ini, QSettings::IniFormat);
        QCOMPARE(settings.value("union/database").toString(), data + "/union_demo.fdb");
        QCOMPARE(settings.value("export/folder").toString(), root + "/home/ana/Documents/NORVALIA");
        // No built-in secret is copied into the user's file: the program's own stay in the program.
        for (const char* clave : {"union/password", "backup/password", "export/key"})
            QVERIFY2(!settings.contains(clave), clave);
        // The version check reached the demo union database: no note about a missing server.
        QVERIFY2(!primera.out.contains("Nota: Sin conexion"), qPrintable(primera.out));
        // Nothing was written beside the program.
        QCOMPARE(QDir(root + "/usr/bin").entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{"norvalia"});

        testdb::initEmbedded();
        QCOMPARE(testdb::count(data + "/norvalia.fdb", "conceptos"), 2);
        testdb::exec(data + "/norvalia.fdb", "delete from \"conceptos\" where \"codigo\" = 5935");

        const Corrida segunda = arrancar();
        QVERIFY2(segunda.code == 0, qPrintable(segunda.err));
        QVERIFY(segunda.out.contains("Ventana principal abierta"));
        QVERIFY2(!segunda.err.contains("Primer inicio"), qPrintable(segunda.err));
        QCOMPARE(testdb::count(data + "/norvalia.fdb", "conceptos"), 1);  // the same database, not a new one
    }

    void aDatabaseBesideTheProgramTakesPrecedence() {
        instalarCopia();
        testdb::createLocalDatabase(root + "/usr/bin", true);
        const Corrida c = arrancar();
        QVERIFY2(c.code == 0, qPrintable(c.err));
        QVERIFY(c.out.contains("Ventana principal abierta"));
        QVERIFY(!c.err.contains("Primer inicio"));
        QVERIFY(!QFileInfo::exists(root + "/xdg/data/norvalia"));
        QVERIFY(!QFileInfo::exists(root + "/xdg/config/norvalia"));
        // As in the build folder without a demo union database: the program goes on without it.
        QVERIFY2(c.err.contains(kRecordatorio), qPrintable(c.err));
        QVERIFY2(c.out.contains("Nota: Sin conexion con NORVALIA"), qPrintable(c.out));
    }

    void aMissingSchemaEndsWithAMessageAndLeavesNoDatabase() {
        instalarCopia();
        QVERIFY(QFile::remove(root + "/usr/share/norvalia/local_seed.sql"));
        const Corrida c = arrancar();
        QVERIFY(c.code != 0);
        QVERIFY2(c.err.contains("Mensaje: No se pudo crear la base de datos local:"), qPrintable(c.err));
        QVERIFY(c.err.contains("local_seed.sql"));
        QVERIFY(!c.out.contains("Ventana principal abierta"));
        QCOMPARE(QDir(root + "/xdg/data/norvalia").entryList({"*.fdb", "*.nueva"}, QDir::Files), QStringList());
    }
};

QTEST_MAIN(InstalacionTest)
#include "instalacion_test.moc"
