// The embedded engine's folders are used only when no other user can put code or links in
// them: foreign owners, group- or world-writable folders and planted links, made here with
// chown and chmod (as root), and the fall-back to the user's private folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>
#include <pwd.h>
#include <unistd.h>

#include "plataforma/carpeta_motor.h"
#include "data/embedded.h"
#include "support/modo.h"

namespace {

// Owner given to files and folders in the root-only cases. It only has to differ from the uid
// running the tests.
constexpr uid_t kOtro = 65534;  // nobody

// lchown changes the link itself, not what it points to, so a planted link can be made foreign as
// well. The same number is used for both owner and group.
bool cambiarDueno(const QString& path, uid_t uid) {
    return ::lchown(QFile::encodeName(path).constData(), uid, uid) == 0;
}
// Unlike lchown, chmod follows a link. Both helpers report only whether the call succeeded.
bool cambiarModo(const QString& path, unsigned m) { return ::chmod(QFile::encodeName(path).constData(), m) == 0; }
// A file of this user, mode 0644, with its folder (0755) when missing.
bool crear(const QString& path, const QByteArray& texto) {
    const QString carpeta = QFileInfo(path).path();
    // Only the innermost missing folder is set to 0755. Any parents that mkpath creates keep the
    // modes it gives them.
    if (!QFileInfo(carpeta).isDir() && !(QDir().mkpath(carpeta) && cambiarModo(carpeta, 0755))) return false;
    QFile f(path);
    // A short write counts as a failure. The explicit 0644 keeps a permissive umask from leaving
    // the new file group-writable and failing a case that expects a usable folder.
    return f.open(QIODevice::WriteOnly) && f.write(texto) == texto.size() && cambiarModo(path, 0644);
}

// Builds programa/firebird with intl and lock inside: folders 0755 and empty files 0644. The first
// table case shows this tree is accepted as it stands.
class CarpetaMotor : public ::testing::Test {
protected:
    // The XXXXXX is filled in by QTemporaryDir. The folder and everything in it are removed when
    // the fixture is destroyed, so each test starts from an empty folder.
    QTemporaryDir tmp{QDir::tempPath() + "/norvalia-motor-XXXXXX"};
    QString programa, raiz;

    // gtest calls this once before each test, and the table tests call it again before every case.
    // mkpath on an existing folder succeeds, and opening with WriteOnly truncates, so a rerun
    // restores the clean tree.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        programa = tmp.filePath("programa");
        raiz = programa + "/firebird";
        // Modes are set explicitly so the result does not depend on the umask of the machine
        // running the tests.
        for (const QString& d : {programa, raiz, raiz + "/intl", raiz + "/lock"}) {
            ASSERT_TRUE(QDir().mkpath(d));
            ASSERT_TRUE(cambiarModo(d, 0755));
        }
        for (const QString& f : {raiz + "/firebird.conf", raiz + "/intl/libfbintl.so", raiz + "/intl/fbintl.conf",
                                 raiz + "/lock/fb_init"}) {
            QFile file(f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(cambiarModo(f, 0644));
        }
    }
};

TEST_F(CarpetaMotor, OnlyFoldersNoOtherUserCanWriteAreUsed) {
    // Only root can chown a file to another user. Cases flagged necesitaRoot are skipped without
    // it.
    const bool root = ::geteuid() == 0;
    // preparar damages the fresh tree. causa is a word the reported reason must contain.
    struct Caso {
        const char* nombre;
        bool necesitaRoot;
        std::function<bool(const QString& programa, const QString& raiz)> preparar;
        const char* falla;  // the path that fails, relative to the temporary folder; nullptr: usable
        const char* causa;
    };
    const Caso casos[] = {
        {"as the program makes it", false, [](auto&, auto&) { return true; }, nullptr, nullptr},
        {"not there yet", false, [](auto&, const QString& r) { return QDir(r).removeRecursively(); }, nullptr, nullptr},
        {"root folder writable by the group", false, [](auto&, const QString& r) { return cambiarModo(r, 0775); },
         "programa/firebird", "escribir"},
        {"root folder of another user", true, [](auto&, const QString& r) { return cambiarDueno(r, kOtro); },
         "programa/firebird", "otro usuario"},
        {"intl module planted by another user", true,
         [](auto&, const QString& r) { return cambiarDueno(r + "/intl/libfbintl.so", kOtro); },
         "programa/firebird/intl/libfbintl.so", "otro usuario"},
        {"intl module writable by all", false,
         [](auto&, const QString& r) { return cambiarModo(r + "/intl/libfbintl.so", 0666); },
         "programa/firebird/intl/libfbintl.so", "escribir"},
        {"firebird.conf is a link", false,
         [](auto&, const QString& r) {
             // The link points at a file outside the folder. The case expects the link itself to
             // be refused, whatever its target.
             return QFile::remove(r + "/firebird.conf") && QFile::link("/etc/passwd", r + "/firebird.conf");
         },
         "programa/firebird/firebird.conf", "enlace"},
        {"plugins folder of another user", true,
         [](auto&, const QString& r) { return QDir().mkdir(r + "/plugins") && cambiarDueno(r + "/plugins", kOtro); },
         "programa/firebird/plugins", "otro usuario"},
        {"plugin writable by the group", false,
         [](auto&, const QString& r) {
             QFile f(r + "/plugins/libEngine12.so");
             // SetUp makes no plugins folder, so the case creates it. Mode 0664 makes the plugin
             // group-writable.
             return QDir().mkdir(r + "/plugins") && f.open(QIODevice::WriteOnly) && cambiarModo(f.fileName(), 0664);
         },
         "programa/firebird/plugins/libEngine12.so", "escribir"},
        {"lock file is a link", false,
         [](auto&, const QString& r) {
             // A lock file turned into a link could lead the engine to write wherever the link
             // points, here beside the temporary folder.
             return QFile::remove(r + "/lock/fb_init") && QFile::link(r + "/../victima.fdb", r + "/lock/fb_init");
         },
         "programa/firebird/lock/fb_init", "enlace"},
        {"lock folder is a link", false,
         [](auto&, const QString& r) {
             return QDir(r + "/lock").removeRecursively() && QFile::link("/tmp", r + "/lock");
         },
         "programa/firebird/lock", "enlace"},
        {"lock file of another user", true,
         [](auto&, const QString& r) { return cambiarDueno(r + "/lock/fb_init", kOtro); },
         "programa/firebird/lock/fb_init", "otro usuario"},
        {"the engine's own lock file: 0660", false,
         [](auto&, const QString& r) { return cambiarModo(r + "/lock/fb_init", 0660); }, nullptr, nullptr},
        {"program folder writable by all", false, [](const QString& p, auto&) { return cambiarModo(p, 0777); },
         "programa", "escribir"},
        {"program folder writable by all but sticky", false,
         [](const QString& p, auto&) { return cambiarModo(p, 01777); }, nullptr, nullptr},
        {"program folder of another user", true, [](const QString& p, auto&) { return cambiarDueno(p, kOtro); },
         "programa", "otro usuario"},
    };
    // The fixed cases are copied into a vector so the generated per-file cases can be appended
    // after them.
    std::vector<Caso> todos(std::begin(casos), std::end(casos));
    // Every file the engine may read from its folder, in turn made foreign or writable by others.
    static const char* const kArchivos[] = {
        "firebird.conf",     "plugins.conf",      "databases.conf",         "fbtrace.conf",
        "otro.conf",         "firebird.msg",      "icudt63l.dat",           "libicuuc.so.63",
        "intl/fbintl.conf",  "intl/libfbintl.so", "plugins/libEngine12.so", "plugins/udr_engine.conf",
        "lib/libib_util.so",
    };
    // The vector is static, so clear() is needed if the test is repeated within one run.
    static std::vector<std::string> nombres;  // the cases keep pointers into it
    nombres.clear();
    // Room for 13 files × 3 variants × 2 strings = 78. Without it, push_back could reallocate and
    // move the strings, leaving earlier c_str() pointers dangling.
    nombres.reserve(std::size(kArchivos) * 3 * 2);
    for (const char* archivo : kArchivos) {
        struct Variante {
            const char* como;
            bool necesitaRoot;
            std::function<bool(const QString&)> hacer;
            const char* causa;
        };
        const Variante variantes[] = {
            {"of another user", true, [](const QString& f) { return cambiarDueno(f, kOtro); }, "otro usuario"},
            {"writable by the group", false, [](const QString& f) { return cambiarModo(f, 0664); }, "escribir"},
            {"writable by all", false, [](const QString& f) { return cambiarModo(f, 0666); }, "escribir"},
        };
        for (const Variante& v : variantes) {
            nombres.push_back(std::string(archivo) + " " + v.como);
            // Each variant pushes two strings: the case name and the path expected to fail.
            nombres.push_back(std::string("programa/firebird/") + archivo);
            const std::string relativo = archivo;
            // Copying the function by value lets the lambda outlive the variantes array, which
            // ends with each pass of the loop.
            const auto hacer = v.hacer;
            // After the two pushes, size() - 2 is the case name and back() is the failing path.
            todos.push_back({nombres[nombres.size() - 2].c_str(), v.necesitaRoot,
                             [relativo, hacer](auto&, const QString& r) {
                                 const QString f = r + "/" + QString::fromStdString(relativo);
                                 // crear makes the file empty with mode 0644, along with a missing
                                 // subfolder such as lib, and then the variant makes it foreign or
                                 // writable.
                                 return crear(f, "") && hacer(f);
                             },
                             nombres.back().c_str(), v.causa});
        }
    }
    // This private folder is not created in advance. The fallback check expects chooseEmbeddedRoot
    // to return it when the program's folder is refused.
    const QString privada = tmp.filePath("home/.cache/norvalia/firebird");
    for (const Caso& c : todos) {
        SCOPED_TRACE(c.nombre);
        // Rebuilds the tree, because the previous case removed raiz during its cleanup.
        SetUp();
        if (c.necesitaRoot && !root) {
            std::printf("skipped \"%s\": a folder of another user needs root to be made\n", c.nombre);
            continue;
        }
        ASSERT_TRUE(c.preparar(programa, raiz));
        // vacio() means the folder is usable. Otherwise ruta is the first offending path and causa
        // the reason.
        const db::CarpetaInsegura r = db::revisarCarpetaMotor(raiz);
        if (!c.falla) {
            EXPECT_TRUE(r.vacio()) << r.ruta.toStdString() << ": " << r.causa.toStdString();
        } else {
            // Only the temporary folder's prefix is made canonical, in case the temp path runs
            // through a link. Canonicalizing the whole path would follow the planted link in the
            // lock cases and change the path expected.
            EXPECT_EQ(r.ruta, QFileInfo(tmp.filePath(c.falla))
                                  .absoluteFilePath()
                                  .replace(tmp.path(), QFileInfo(tmp.path()).canonicalFilePath()));
            EXPECT_TRUE(r.causa.contains(c.causa)) << r.causa.toStdString();
            const QString mensaje = db::mensajeCarpetaInsegura(r);
            // The message shown to the user must name both the offending path and its fix.
            EXPECT_TRUE(mensaje.contains(r.ruta) && mensaje.contains(r.arreglo)) << mensaje.toStdString();
            // The engine then runs from the user's private copy.
            EXPECT_EQ(db::chooseEmbeddedRoot(raiz, privada).rootFolder, privada);
        }
        // Undo what a case changed for the next one.
        cambiarDueno(programa, ::geteuid());
        // Undoes the chmod and chown cases on the program folder, which SetUp does not reset.
        cambiarModo(programa, 0755);
        QDir(raiz).removeRecursively();
        // removeRecursively clears the tree. QFile::remove covers raiz when it is not a folder, so
        // SetUp starts without it.
        QFile::remove(raiz);
    }
}

// A module that a configuration names is loaded as the clerk: it must lie inside the folder.
// Names are resolved as the engine does: $(root) is the folder, $(this) the file's own folder,
// $(dir_plugins) and the like the system's folders, a bare name the system's library search.
TEST_F(CarpetaMotor, ModulesNamedByTheConfigurationLieInsideTheFolder) {
    const QString fuera = tmp.filePath("fuera");
    // The outside module belongs to this user and has a safe mode, so only its location can make a
    // case fail.
    ASSERT_TRUE(crear(fuera + "/libEngine12.so", "codigo ajeno"));
    struct Caso {
        const char* nombre;
        const char* archivo;  // relative to the engine folder
        QString texto;
        const char* falla;  // the file named in the failure, relative to the engine folder; nullptr: usable
    };
    const Caso casos[] = {
        {"plugin in the plugins folder", "plugins.conf",
         "Plugin = Engine12 {\n\tModule = $(root)/plugins/Engine12\n}\n", nullptr},
        {"plugin beside the file", "plugins.conf", "Plugin = Engine12 {\n  Module = \"$(this)/plugins/Engine12\"\n}\n",
         nullptr},
        {"plugin outside, by its full name", "plugins.conf",
         "Plugin = Engine12 {\n\tModule = " + fuera + "/libEngine12\n}\n", "plugins.conf"},
        {"plugin outside, on the closing line", "plugins.conf",
         "Plugin = Engine12 {\nModule = " + fuera + "/libEngine12 }\n", "plugins.conf"},
        {"plugin outside through ..", "plugins.conf",
         "Plugin = Engine12 {\n\tmodule = $(root)/plugins/../../../fuera/libEngine12\n}\n", "plugins.conf"},
        {"plugin in the system's plugins folder", "plugins.conf",
         "Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n}\n", "plugins.conf"},
        {"plugin by a bare name: the library search", "plugins.conf", "Plugin = Engine12 {\n\tModule = Engine12\n}\n",
         "plugins.conf"},
        {"plugin through an unknown macro", "plugins.conf", "Plugin = X {\n\tModule = $(HOME)/x\n}\n", "plugins.conf"},
        {"a commented line names nothing", "plugins.conf", "# Module = /usr/lib/libEngine12\n", nullptr},
        {"character sets from the folder", "intl/fbintl.conf",
         "intl_module = fbintl {\n    filename = $(root)/intl/fbintl\n}\n", nullptr},
        {"character sets from outside", "intl/fbintl.conf",
         "intl_module = fbintl {\n    filename = " + fuera + "/fbintl\n}\n", "intl/fbintl.conf"},
        {"UDR libraries from the system", "plugins/udr_engine.conf", "path = $(dir_plugins)/udr\n",
         "plugins/udr_engine.conf"},
        {"any other .conf", "fbtrace.conf", "Module = " + fuera + "/libEngine12\n", "fbtrace.conf"},
        {"include from outside", "databases.conf", "include " + fuera + "/*.conf\n", "databases.conf"},
        {"include inside, of a file that names a module outside", "plugins.conf", "include $(this)/extra/*.cfg\n",
         "extra/mas.cfg"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        SetUp();
        ASSERT_TRUE(crear(raiz + "/" + c.archivo, c.texto.toUtf8()));
        // Every case also writes extra/mas.cfg, which names the outside module. The usable cases
        // still pass, so that file counts only when a configuration includes it, as the last case
        // does.
        ASSERT_TRUE(crear(raiz + "/extra/mas.cfg", ("Module = " + fuera + "/libEngine12\n").toUtf8()));
        const db::CarpetaInsegura r = db::revisarCarpetaMotor(raiz);
        if (!c.falla) {
            EXPECT_TRUE(r.vacio()) << r.ruta.toStdString() << ": " << r.causa.toStdString();
        } else {
            // The failure names the configuration file that points outside, not the module. It is
            // given under the canonical engine folder.
            EXPECT_EQ(r.ruta, QFileInfo(raiz).canonicalFilePath() + "/" + c.falla) << r.causa.toStdString();
            // "fuera" is the outside folder's name, so the reason must show where the module lies.
            EXPECT_TRUE(r.causa.contains("fuera")) << r.causa.toStdString();
            EXPECT_EQ(db::chooseEmbeddedRoot(raiz, tmp.filePath("privada")).rootFolder, tmp.filePath("privada"));
        }
        // fuera is kept for the next case, and SetUp rebuilds the engine folder.
        QDir(raiz).removeRecursively();
    }
}

// A link in the folder is refused even when it leads to a module the configuration names
// by a name inside.
TEST_F(CarpetaMotor, LinkToAModuleOutsideIsRefused) {
    ASSERT_TRUE(crear(tmp.filePath("fuera/libEngine12.so"), "codigo ajeno"));
    ASSERT_TRUE(crear(raiz + "/plugins.conf", "Plugin = Engine12 {\n\tModule = $(root)/plugins/Engine12\n}\n"));
    ASSERT_TRUE(QDir().mkdir(raiz + "/plugins"));
    // The configuration names a module inside the folder. Only the link at that path leads
    // outside.
    ASSERT_TRUE(QFile::link(tmp.filePath("fuera/libEngine12.so"), raiz + "/plugins/libEngine12.so"));
    const db::CarpetaInsegura r = db::revisarCarpetaMotor(raiz);
    // The link's own path is reported, not its target.
    EXPECT_EQ(r.ruta, QFileInfo(raiz).canonicalFilePath() + "/plugins/libEngine12.so");
    EXPECT_TRUE(r.causa.contains("enlace")) << r.causa.toStdString();
}

// An unusable folder gives way to the user's private one, made 0700; when that one is
// unusable too, nothing is chosen and the message names it with its fix.
TEST_F(CarpetaMotor, UnusableFolderGivesWayToThePrivateOne) {
    // A world-writable engine folder is refused, so the engine must fall back to the private one.
    ASSERT_TRUE(cambiarModo(raiz, 0777));
    const QString privada = tmp.filePath("home/.cache/norvalia/firebird");
    // The private folder and its parents do not exist yet. The expectations show they are created,
    // with the private folder at 0700 and a lock folder inside it.
    const db::EmbeddedEngine e = db::chooseEmbeddedRoot(raiz, privada);
    EXPECT_TRUE(e.problem.isEmpty()) << e.problem.toStdString();
    EXPECT_EQ(e.rootFolder, privada);
    EXPECT_EQ(e.lockFolder, privada + "/lock");
    EXPECT_EQ(modo(privada), 0700u);

    // A world-writable parent makes the private folder unusable as well. The problem then names
    // that parent, canonical, with a chmod go-w fix.
    ASSERT_TRUE(cambiarModo(tmp.filePath("home/.cache"), 0777));
    const db::EmbeddedEngine ninguna = db::chooseEmbeddedRoot(raiz, privada);
    EXPECT_TRUE(ninguna.rootFolder.isEmpty());
    EXPECT_TRUE(ninguna.problem.contains(QFileInfo(tmp.filePath("home/.cache")).canonicalFilePath()))
        << ninguna.problem.toStdString();
    EXPECT_TRUE(ninguna.problem.contains("chmod go-w")) << ninguna.problem.toStdString();

    // Without a private folder the program's own is named.
    const db::EmbeddedEngine sinPrivada = db::chooseEmbeddedRoot(raiz, QString());
    EXPECT_TRUE(sinPrivada.problem.contains(QFileInfo(raiz).canonicalFilePath())) << sinPrivada.problem.toStdString();
}

}  // namespace
