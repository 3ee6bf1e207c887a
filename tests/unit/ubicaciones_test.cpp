// Where the program's files and each user's data are found: beside a portable copy, or in
// the user's own folders (XDG variables) for an installed program; the settings file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "core/paths.h"
#include "core/settings.h"
#include "support/modo.h"

#include <cstdio>
#include <unistd.h>

namespace {

// A home with custom XDG folders (not the usual names, so nothing passes by default), and
// the documents folder named through user-dirs.dirs the way desktops name it.
class UserFolders : public ::testing::Test {
protected:
    // Each test gets its own temporary root, and QTemporaryDir deletes it with everything under it
    // when the fixture is destroyed. The pattern's trailing X's are replaced, so runs do not
    // collide.
    QTemporaryDir tmp{QDir::tempPath() + "/norvalia-ubicaciones-XXXXXX"};
    // These are absolute paths built in SetUp. root is also swapped per case by
    // ResolvesEachLayout, so touch and expand follow whichever root is current.
    QString root, home, config, data, cache, docs;

    // The XDG folders are given names no default would produce, so a resolver that ignored the
    // variables would fail every expectation below.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path();
        home = root + "/home/ana";
        config = root + "/xdg/conf";
        data = root + "/xdg/datos";
        cache = root + "/xdg/cache";
        docs = home + "/Documentos";
        // Because SetUp returns void, ASSERT_TRUE inside the loop aborts SetUp on the first folder
        // that cannot be made, and the test body is then skipped.
        for (const QString& d : {home, config, data, cache, docs}) ASSERT_TRUE(QDir().mkpath(d));
        QFile dirs(config + "/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        // The line is written with a literal $HOME. The expectations assume it is expanded from
        // the HOME variable, set a few lines below, when paths are resolved, which gives home +
        // "/Documentos".
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
        dirs.close();
        // qputenv changes the whole process environment, and resolverUbicaciones and Settings read
        // it later. That is why the variables are set here rather than passed in.
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        qputenv("XDG_DATA_HOME", data.toLocal8Bit());
        qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    }

    // Creates an empty file at root/relative, making any missing parent folders first. Only the
    // file's existence matters to the cases, not its contents.
    void touch(const QString& relative) {
        const QString path = root + "/" + relative;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // {root} expands to whatever root holds at call time, so inside the case loop it names that
    // case's own folder. The XDG placeholders stay fixed for the whole test.
    QString expand(QString pattern) const {
        return pattern.replace("{root}", root)
            .replace("{config}", config)
            .replace("{data}", data)
            .replace("{cache}", cache)
            .replace("{docs}", docs);
    }
};

// One layout on disk, together with everything resolverUbicaciones is expected to return for it.
// The char* fields are patterns for expand.
struct Caso {
    const char* name;
    QStringList files;  // relative to the temporary root; the program is {root}/bin
    // writable is passed straight to resolverUbicaciones as its second argument. It does not
    // change permissions on disk.
    bool writable;
    bool portable;
    const char* settingsFile;
    const char* dataDir;
    const char* firebirdRoot;
    const char* exportFolder;
    const char* sharedDir;
};

// Tracing the table: norvalia.ini or norvalia.fdb in bin makes the copy portable, with settings
// and data in bin. Other files in bin, such as union_demo.fdb or ayuda.html, do not.
// share/norvalia/ayuda.html moves sharedDir to the prefix's share folder. firebirdRoot stays in
// bin only when the copy is both portable and writable; otherwise it goes to the cache folder.
const Caso kCasos[] = {
    {"settings beside the program",
     {"bin/norvalia.ini"},
     true,
     true,
     "{root}/bin/norvalia.ini",
     "{root}/bin",
     "{root}/bin/firebird",
     "{root}/bin",
     "{root}/bin"},
    {"database beside the program (run script)",
     {"bin/norvalia.fdb"},
     true,
     true,
     "{root}/bin/norvalia.ini",
     "{root}/bin",
     "{root}/bin/firebird",
     "{root}/bin",
     "{root}/bin"},
    {"portable copy in a folder it cannot write",
     {"bin/norvalia.fdb"},
     false,
     true,
     "{root}/bin/norvalia.ini",
     "{root}/bin",
     "{cache}/norvalia/firebird",
     "{root}/bin",
     "{root}/bin"},
    {"neither: the user's folders",
     {},
     true,
     false,
     "{config}/norvalia/norvalia.ini",
     "{data}/norvalia",
     "{cache}/norvalia/firebird",
     "{docs}/NORVALIA",
     "{root}/bin"},
    {"installed under a prefix",
     {"share/norvalia/ayuda.html"},
     false,
     false,
     "{config}/norvalia/norvalia.ini",
     "{data}/norvalia",
     "{cache}/norvalia/firebird",
     "{docs}/NORVALIA",
     "{root}/share/norvalia"},
    {"installed, with a portable database beside",
     {"share/norvalia/ayuda.html", "bin/norvalia.fdb"},
     false,
     true,
     "{root}/bin/norvalia.ini",
     "{root}/bin",
     "{cache}/norvalia/firebird",
     "{root}/bin",
     "{root}/share/norvalia"},
    {"other files beside do not make a portable copy",
     {"bin/union_demo.fdb", "bin/ayuda.html"},
     true,
     false,
     "{config}/norvalia/norvalia.ini",
     "{data}/norvalia",
     "{cache}/norvalia/firebird",
     "{docs}/NORVALIA",
     "{root}/bin"},
};

TEST_F(UserFolders, ResolvesEachLayout) {
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.name);
        // Each case works in a fresh subfolder, so files touched for one case cannot make the next
        // one portable. The subfolder is deleted when the iteration ends.
        QTemporaryDir fresh(root + "/caso-XXXXXX");
        // root is restored at the end of the iteration so the fixture's temporary root is left as
        // SetUp set it.
        const QString saved = root;
        root = fresh.path();
        for (const QString& f : c.files) touch(f);
        // bin is created even for the case with no files, because resolverUbicaciones is given
        // that folder as the program's own.
        QDir().mkpath(root + "/bin");
        const Ubicaciones u = resolverUbicaciones(root + "/bin", c.writable);
        EXPECT_EQ(u.portable, c.portable);
        EXPECT_EQ(u.programDir, root + "/bin");
        EXPECT_EQ(u.settingsFile, expand(c.settingsFile));
        EXPECT_EQ(u.dataDir, expand(c.dataDir));
        // The local database is always expected to be norvalia.fdb inside dataDir, whichever
        // layout chose dataDir.
        EXPECT_EQ(u.localDatabase(), expand(c.dataDir) + "/norvalia.fdb");
        EXPECT_EQ(u.firebirdRoot, expand(c.firebirdRoot));
        EXPECT_EQ(u.exportFolder, expand(c.exportFolder));
        EXPECT_EQ(u.sharedDir, expand(c.sharedDir));
        root = saved;
    }
}

// After resolving, none of the folders or files the table names exist yet. Resolution only
// computes paths, and creating them is left to later steps.
TEST_F(UserFolders, ResolvingCreatesNothing) {
    QDir().mkpath(root + "/bin");
    resolverUbicaciones(root + "/bin", true);
    EXPECT_FALSE(QFileInfo::exists(config + "/norvalia"));
    EXPECT_FALSE(QFileInfo::exists(data + "/norvalia"));
    EXPECT_FALSE(QFileInfo::exists(docs + "/NORVALIA"));
    EXPECT_FALSE(QFileInfo::exists(root + "/bin/norvalia.ini"));
}

TEST_F(UserFolders, DefaultsFollowTheLayout) {
    QDir().mkpath(root + "/bin");
    // Passing false for writable with no files in bin gives the user-folder layout.
    const Settings s = Settings::defaults(resolverUbicaciones(root + "/bin", false));
    EXPECT_EQ(s.localDatabase, data + "/norvalia/norvalia.fdb");
    EXPECT_EQ(s.unionDatabase, data + "/norvalia/union_demo.fdb");
    EXPECT_EQ(s.exportFolder, docs + "/NORVALIA");
    // The backup folder comes from HOME, not from any XDG variable.
    EXPECT_EQ(s.backupFolder, home + "/bkp_norvalia");
    EXPECT_EQ(s.settingsFile, config + "/norvalia/norvalia.ini");

    // The portable defaults stay what they always were.
    const Settings p = Settings::defaults(root + "/bin");
    EXPECT_EQ(p.localDatabase, root + "/bin/norvalia.fdb");
    EXPECT_EQ(p.unionDatabase, root + "/bin/union_demo.fdb");
    EXPECT_EQ(p.exportFolder, root + "/bin");
    EXPECT_EQ(p.firebirdRoot, root + "/bin/firebird");
}

TEST_F(UserFolders, LoadReadsTheUsersSettingsFile) {
    QDir().mkpath(root + "/bin");
    QDir().mkpath(config + "/norvalia");
    {
        QSettings ini(config + "/norvalia/norvalia.ini", QSettings::IniFormat);
        ini.setValue("export/folder", "/srv/exportaciones");
        ini.setValue("union/database", "servidor:/datos/mutual.fdb");
    }
    const Settings s = Settings::load(resolverUbicaciones(root + "/bin", false));
    EXPECT_EQ(s.exportFolder, QString("/srv/exportaciones"));
    EXPECT_EQ(s.unionDatabase, QString("servidor:/datos/mutual.fdb"));
    // The file sets only two keys. Load keeps the default for every key that is absent.
    EXPECT_EQ(s.backupFolder, home + "/bkp_norvalia");  // not in the file: the default
}

TEST_F(UserFolders, SavedSettingsAreOwnerOnlyAndReadBack) {
    QDir().mkpath(root + "/bin");
    const Ubicaciones u = resolverUbicaciones(root + "/bin", false);
    Settings s = Settings::defaults(u);
    s.backupPassword = "otra clave";
    // The key contains a character outside ASCII, so the round trip checks more than plain ASCII
    // text.
    s.exportKey = QStringLiteral("Clave\u00D1DeDieciseis");
    ASSERT_TRUE(s.save(u.settingsFile));
    // The mask holds every group and other bit. The file passes only if none of them is set after
    // save.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(u.settingsFile) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(u.settingsFile) & QFileDevice::ReadOwner);

    const Settings back = Settings::load(u);
    EXPECT_EQ(back.backupPassword, QString("otra clave"));
    EXPECT_EQ(back.exportKey, s.exportKey);
    EXPECT_EQ(back.unionDatabase, s.unionDatabase);

    // Writing again over a file someone opened up keeps it closed to others.
    QFile::setPermissions(u.settingsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    ASSERT_TRUE(s.save(u.settingsFile));
    EXPECT_EQ(QFile::permissions(u.settingsFile) & others, QFileDevice::Permissions());
}

// The built-in backup password and export key stay in the program: a file written with them
// names neither, and reading it back gives the same defaults.
TEST_F(UserFolders, SavedSettingsLeaveBuiltInSecretsOut) {
    QDir().mkpath(root + "/bin");
    const Ubicaciones u = resolverUbicaciones(root + "/bin", false);
    const Settings s = Settings::defaults(u);
    ASSERT_FALSE(s.backupPassword.isEmpty());
    ASSERT_TRUE(s.save(u.settingsFile));
    QFile f(u.settingsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texto = f.readAll();
    // MultilineOption makes ^ match at each line start, so a password= or key= line under any
    // group counts, and not just the first line.
    const QRegularExpression secreto("^(password|key)=", QRegularExpression::MultilineOption);
    EXPECT_FALSE(QString::fromUtf8(texto).contains(secreto)) << texto.constData();
    // Besides the key names, the default password text must not appear anywhere in the file. The
    // file bytes are printed on failure.
    EXPECT_FALSE(texto.contains(s.backupPassword.toUtf8())) << texto.constData();
    EXPECT_TRUE(texto.contains("union_demo.fdb"));  // the rest is there for the office to edit
    const Settings back = Settings::load(u);
    EXPECT_EQ(back.backupPassword, s.backupPassword);
    // A file without an export key loads the built-in one returned by defaultExportKey.
    EXPECT_EQ(back.exportKey, Settings::defaultExportKey());
}

// A settings file with a password or a key that others may read is closed to them at start;
// one whose owner is someone else is left as it is, with a warning that names it.
TEST_F(UserFolders, SettingsFileWithSecretsIsClosedToOthers) {
    // Each entry holds the file text, its mode before and after protegerArchivo (as octal),
    // whether another user owns it, and whether a warning is expected.
    struct CasoClaves {
        const char* nombre;
        const char* contenido;
        unsigned modoInicial;
        bool ajeno;  // owned by another user
        unsigned modoFinal;
        bool aviso;
        // The default lets every entry except the last leave this field out.
        bool enlace = false;  // the name is a link to the file, planted in a shared folder
    };
    // The modes trace as follows: 0644, 0666 and 0640 become 0600, and 0755 becomes 0700, so the
    // owner's bits are kept and only group and other bits are cleared. An empty password= is not a
    // secret. A linked file or one owned by someone else keeps its mode and gets a warning.
    const CasoClaves casos[] = {
        {"union password, 0644", "[union]\npassword=secreta\n", 0644, false, 0600, false},
        {"backup password, 0666", "[backup]\npassword=otra\n", 0666, false, 0600, false},
        {"export key, 0640", "[export]\nkey=ClaveDeDieciseis\n", 0640, false, 0600, false},
        {"owner's execute bit stays", "[union]\npassword=secreta\n", 0755, false, 0700, false},
        {"already closed", "[union]\npassword=secreta\n", 0600, false, 0600, false},
        {"no secret: left open", "[union]\ndatabase=srv:/d.fdb\npassword=\n", 0644, false, 0644, false},
        {"another owner's file", "[union]\npassword=secreta\n", 0644, true, 0644, true},
        {"a link: its target keeps its mode", "[union]\npassword=secreta\n", 0644, false, 0644, true, true},
    };
    for (const CasoClaves& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Both names are reused by every case, so both are removed first. That also removes the
        // previous case's link.
        const QString nombre = root + "/norvalia.ini", destino = root + "/destino.ini";
        QFile::remove(nombre);
        QFile::remove(destino);
        // ini is the real file that is written and checked. nombre is what protegerArchivo is
        // given, and it is a link only in the link case.
        const QString ini = c.enlace ? destino : nombre;
        if (c.enlace) {
            // QFile::link(target, linkName) makes nombre point at destino.
            ASSERT_TRUE(QFile::link(destino, nombre));
        }
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.contenido);
        }
        // chmod sets the exact starting mode, regardless of the process umask that applied when
        // the file was created.
        ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), c.modoInicial), 0);
        if (c.ajeno) {
            // Only root can give a file to another owner. Otherwise the case is skipped, before
            // protegerArchivo runs.
            if (::geteuid() != 0) {
                std::printf("skipped: another owner's file needs root to be made\n");
                continue;
            }
            // Ownership is moved to a user and group other than the one running the test.
            ASSERT_EQ(::chown(QFile::encodeName(ini).constData(), 65534, 65534), 0);
        }
        // The return value is the warning text, empty when there is nothing to report.
        const QString aviso = Settings::protegerArchivo(nombre);
        EXPECT_EQ(modo(ini), c.modoFinal);
        EXPECT_EQ(!aviso.isEmpty(), c.aviso) << aviso.toStdString();
        if (c.aviso) {
            EXPECT_TRUE(aviso.contains(nombre)) << aviso.toStdString();
        }
    }
    // A missing file gives no warning.
    EXPECT_TRUE(Settings::protegerArchivo(root + "/no-existe.ini").isEmpty());
}

}  // namespace
