// What an interrupted backup, restore or sending leaves behind, and the modes of files with personal data.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backup/restos.h"
#include "plataforma/archivo_privado.h"
#include "envio/exportfile.h"

using namespace backup;
using envio::limpiarProvisoriosExporta;

namespace {

// Writes body to path, creating or emptying the file; the QFile closes when it goes out of scope,
// so the bytes are on disk once this returns. An ASSERT here only leaves this helper, not the
// calling test.
void touch(const QString& path, const QByteArray& body = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
}

// A file that cannot be opened reads as an empty array, so a missing database fails the comparison
// with "base" instead of crashing.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps only the permission bits, so file type, setuid and sticky bits never disturb a 0600 or
// 0700 comparison. A failed stat returns 0, which matches none of the expected modes; stat follows
// a symlink to its target.
unsigned mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

}  // namespace

// A pid is expected only when the name is exactly base, dot, tag, dash, digits, optionally dash
// and a counter, then the suffix. The nullopt rows each break one part: no pid, non-digit pid,
// empty pid, text after the suffix, another base, or another tag.
TEST(RestosBackup, PidInTheNameOfATemporaryFile) {
    struct Case {
        const char* name;
        const char* tag;
        const char* suffix;
        std::optional<qint64> pid;
    };
    const Case cases[] = {
        {"norvalia.nuevo-1234.fbk", "nuevo", ".fbk", 1234},
        {"norvalia.nuevo-1234-2.fbk", "nuevo", ".fbk", 1234},
        {"norvalia.restaurada-77.fdb", "restaurada", ".fdb", 77},
        {"norvalia.anterior-9-1.fdb", "anterior", ".fdb", 9},
        {"norvalia.fbk", "nuevo", ".fbk", std::nullopt},
        {"norvalia.nuevo-12a.fbk", "nuevo", ".fbk", std::nullopt},
        {"norvalia.nuevo-.fbk", "nuevo", ".fbk", std::nullopt},
        {"norvalia.nuevo-12.fbk.bak", "nuevo", ".fbk", std::nullopt},
        {"otra.nuevo-12.fbk", "nuevo", ".fbk", std::nullopt},
        {"norvalia.restaurada-12.fdb", "nuevo", ".fdb", std::nullopt},
    };
    // Streaming the name labels the failing row, since the loop would otherwise report every row
    // the same way.
    for (const Case& c : cases) EXPECT_EQ(pidDeResto(c.name, "norvalia", c.tag, c.suffix), c.pid) << c.name;
}

// A reaped child gives a pid known to have ended, without guessing a free number.
TEST(RestosBackup, ThisProcessIsAliveAndAReapedChildIsNot) {
    EXPECT_TRUE(procesoVivo(QCoreApplication::applicationPid()));
    const pid_t child = ::fork();
    // The child uses _exit so it runs no exit handlers or test teardown of its own.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    // Reaping matters: before waitpid the ended child still exists as a zombie and could still
    // count as alive.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(procesoVivo(child));
    // Zero and negative values name no single process and must read as dead.
    EXPECT_FALSE(procesoVivo(0));
    EXPECT_FALSE(procesoVivo(-5));
}

// Only files whose writer is gone go; the database, the backup and unrelated files stay.
TEST(RestosBackup, RemovesOnlyLeftoversOfDeadProcesses) {
    // The database sits at the top of the temporary folder and backups go into bkp; each kind of
    // leftover is only recognised in its own folder.
    QTemporaryDir dir;
    const QString bkp = dir.filePath("bkp");
    ASSERT_TRUE(QDir().mkpath(bkp));
    const QString db = dir.filePath("norvalia.fdb");
    touch(db, "base");
    touch(bkp + "/norvalia.fbk");
    // Pids 100, 101 and 102 are dead. New backups are expected inside bkp with .fbk, with or
    // without a counter; restored and set-aside databases are expected beside the database with
    // .fdb.
    const QStringList dead = {bkp + "/norvalia.nuevo-100.fbk", bkp + "/norvalia.nuevo-100-1.fbk",
                              dir.filePath("norvalia.restaurada-101.fdb"), dir.filePath("norvalia.anterior-102.fdb")};
    // These stay for one reason each: pid 200 is alive, .txt is the wrong suffix, a nuevo .fbk
    // next to the database is in the wrong folder, norvalia.fbk is the real backup, and otro is
    // another base name.
    const QStringList kept = {bkp + "/norvalia.nuevo-200.fbk",           dir.filePath("norvalia.restaurada-200.fdb"),
                              dir.filePath("norvalia.anterior-200.fdb"), dir.filePath("norvalia.restaurada-100.txt"),
                              dir.filePath("norvalia.nuevo-100.fbk"),    bkp + "/norvalia.fbk",
                              dir.filePath("otro.restaurada-100.fdb")};
    for (const QString& f : dead + kept) touch(f);

    // The injected predicate settles liveness, so the outcome does not depend on which pids are
    // really running.
    const auto vivo = [](qint64 pid) { return pid == 200; };
    // The list of removed paths has no set order, so both sides are sorted before comparing.
    QStringList removed = limpiarRestos(db, bkp, vivo);
    removed.sort();
    QStringList expected = dead;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& f : dead) EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    for (const QString& f : kept) EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_EQ(contents(db), QByteArray("base"));
    // A second pass finds nothing, so a run only touches leftovers.
    EXPECT_TRUE(limpiarRestos(db, bkp, vivo).isEmpty());  // nothing more the second time
}

// The private folders the tool writes into: those of dead processes go with what they hold;
// a running one's, another name's, and a link that looks like one stay.
TEST(RestosBackup, RemovesThePrivateFoldersOfDeadProcesses) {
    QTemporaryDir dir;
    const QString bkp = dir.filePath("bkp");
    ASSERT_TRUE(QDir().mkpath(bkp));
    const QString db = dir.filePath("norvalia.fdb");
    touch(db, "base");
    const QString aut = bkp + "/automaticos";
    // A leftover folder is named like a leftover file followed by a dash and six characters. It is
    // also recognised inside automaticos, whose base carries the company number and a timestamp.
    const QStringList dead = {bkp + "/norvalia.nuevo-100-aB3xYz", dir.filePath("norvalia.restaurada-101-Q9w8e7"),
                              aut + "/norvalia-30712345678-20261213-101010.nuevo-100-aB3xYz"};
    // These stay: pid 200 is alive, "abc" is three characters rather than six, otra is another
    // base, one name has no trailing part, one automatic folder belongs to pid 200, and the .fbk.d
    // name has no pid.
    const QStringList kept = {bkp + "/norvalia.nuevo-200-aB3xYz",
                              bkp + "/norvalia.nuevo-100-abc",
                              dir.filePath("otra.restaurada-101-Q9w8e7"),
                              bkp + "/norvalia.nuevo-100",
                              aut + "/norvalia-30712345678-20261213-101011.nuevo-200-aB3xYz",
                              aut + "/norvalia-30712345678-20261213-101012.fbk.d"};
    // Each folder gets a subfolder and a file, so removing a dead one has to be recursive.
    for (const QString& d : dead + kept) {
        ASSERT_TRUE(QDir().mkpath(d + "/sub"));
        touch(d + "/norvalia.fbk");
    }
    const QString ajena = dir.filePath("ajena");
    ASSERT_TRUE(QDir().mkpath(ajena));
    touch(ajena + "/no-tocar");
    // A symlink named like a dead folder points at an unrelated folder. It is absent from the
    // expected list, and the check on no-tocar shows its target was not emptied.
    ASSERT_EQ(::symlink(QFile::encodeName(ajena).constData(),
                        QFile::encodeName(bkp + "/norvalia.nuevo-102-zzzzzz").constData()),
              0);

    // The suffix must be exactly six characters (five is refused), and the tag must match.
    EXPECT_EQ(pidDeCarpetaTemporal("norvalia.nuevo-100-aB3xYz", "norvalia", "nuevo"), 100);
    EXPECT_EQ(pidDeCarpetaTemporal("norvalia.nuevo-100-aB3xY", "norvalia", "nuevo"), std::nullopt);
    EXPECT_EQ(pidDeCarpetaTemporal("norvalia.restaurada-7-aaaaaa", "norvalia", "nuevo"), std::nullopt);

    QStringList removed = limpiarRestos(db, bkp, [](qint64 pid) { return pid == 200; });
    removed.sort();
    QStringList expected = dead;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& d : dead) EXPECT_FALSE(QFileInfo::exists(d)) << d.toStdString();
    // The check is on the file inside, which shows kept folders were not emptied either.
    for (const QString& d : kept) EXPECT_TRUE(QFileInfo::exists(d + "/norvalia.fbk")) << d.toStdString();
    EXPECT_TRUE(QFileInfo::exists(ajena + "/no-tocar"));
    EXPECT_EQ(contents(db), QByteArray("base"));
}

// Killed between setting the old database aside and putting the new one in its place: the
// old one is the only copy left and comes back.
TEST(RestosBackup, AnInterruptedSwapGivesTheOldDatabaseBack) {
    QTemporaryDir dir;
    const QString db = dir.filePath("norvalia.fdb");
    touch(dir.filePath("norvalia.anterior-100.fdb"), "vieja");
    touch(dir.filePath("norvalia.restaurada-100.fdb"), "nueva sin verificar");
    // Every pid is dead and the backup folder does not exist. The set-aside copy must be renamed
    // back to the database name, and the unverified restore must be deleted.
    limpiarRestos(db, dir.filePath("no-existe"), [](qint64) { return false; });
    EXPECT_EQ(contents(db), QByteArray("vieja"));
    // Only norvalia.fdb may remain: the anterior copy was moved, not copied, and the restaurada
    // file is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"norvalia.fdb"}));
}

TEST(RestosExporta, PidInTheNameOfAProvisionalExportFile) {
    // A provisional name is a non-empty export name ending in .nrv, then a dot, pid, dash, counter
    // and .tmp. A missing counter, a non-digit pid, trailing text, an empty pid, another extension
    // or an empty export name gives no pid.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"30712345678p0324.nrv.1234-1.tmp", 1234},
        {"30712345678p0324.nrv.77-15.tmp", 77},
        {"30712345678p0324.nrv", std::nullopt},
        {"30712345678p0324.nrv.1234.tmp", std::nullopt},
        {"30712345678p0324.nrv.12a-1.tmp", std::nullopt},
        {"30712345678p0324.nrv.1234-1.tmp.bak", std::nullopt},
        {"30712345678p0324.nrv.-1.tmp", std::nullopt},
        {"informe.txt.1234-1.tmp", std::nullopt},  // not an export file: someone else's
        {".nrv.1234-1.tmp", std::nullopt},
    };
    for (const auto& [name, pid] : cases) EXPECT_EQ(envio::pidDeProvisorio(name), pid) << name;

    // The name the sending really writes under reads back as this process.
    QTemporaryDir dir;
    // This ties the parser to the real writer: whatever name crearProvisorio picks must parse back
    // to this process's pid.
    envio::ArchivoExporta archivo("clave");
    archivo.crearProvisorio(dir.filePath("30712345678p0324.nrv"));
    EXPECT_EQ(envio::pidDeProvisorio(QFileInfo(archivo.ruta()).fileName()), QCoreApplication::applicationPid());
}

// A sending killed outright leaves its provisional file; the next start removes it when its
// writer is gone, and leaves a running sending's file, the export files and anything else.
TEST(RestosExporta, RemovesOnlyProvisionalFilesOfDeadSendings) {
    QTemporaryDir dir;
    const QString f = dir.filePath("30712345678p0324.nrv");
    touch(f, "enviado");
    // The provisional file of another period goes too, so removal does not depend on a matching
    // export file existing.
    const QStringList dead = {f + ".100-1.tmp", f + ".100-2.tmp", dir.filePath("30712345678p0224.nrv.101-7.tmp")};
    // These stay: pid 200 is alive, otro.txt is not an export name, notas.tmp has no pid, and the
    // last one lacks a counter.
    const QStringList kept = {f + ".200-1.tmp", dir.filePath("otro.txt.100-1.tmp"), dir.filePath("notas.tmp"),
                              dir.filePath("30712345678p0324.nrv.100.tmp")};
    for (const QString& p : dead + kept) touch(p);
    // This process's own provisional file exists during the cleanup; the predicate below counts
    // applicationPid as alive so it must survive.
    envio::ArchivoExporta enCurso("clave");  // a sending of this very process, still writing
    enCurso.crearProvisorio(dir.filePath("30712345678p0424.nrv"));

    const auto vivo = [](qint64 pid) { return pid == 200 || pid == QCoreApplication::applicationPid(); };
    QStringList removed = limpiarProvisoriosExporta(dir.path(), vivo);
    removed.sort();
    QStringList expected = dead;
    expected.sort();
    EXPECT_EQ(removed, expected);
    for (const QString& p : dead) EXPECT_FALSE(QFileInfo::exists(p)) << p.toStdString();
    for (const QString& p : kept + QStringList{f, enCurso.ruta()}) EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    EXPECT_EQ(contents(f), QByteArray("enviado"));
    EXPECT_TRUE(limpiarProvisoriosExporta(dir.path(), vivo).isEmpty());
    // With an empty folder and the default predicate, nothing is scanned and nothing is returned.
    EXPECT_TRUE(limpiarProvisoriosExporta(QString()).isEmpty());  // no export folder: nothing to do
}

TEST(ArchivoPrivado, FoldersAndFilesForPersonalData) {
    QTemporaryDir dir;
    // The existing parent is set to 0755, so the later check shows crearCarpeta leaves it alone
    // and only sets modes on folders it creates.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther));
    const QString nested = dir.filePath("a/b/c");
    // Every missing level is created, and each must end at 0700, not just the last one.
    ASSERT_TRUE(privado::crearCarpeta(nested));
    for (const QString& d : {dir.filePath("a"), dir.filePath("a/b"), nested})
        EXPECT_EQ(mode(d), 0700u) << d.toStdString();
    EXPECT_EQ(mode(dir.path()), 0755u);  // a folder that already existed keeps its mode
    // A folder that already exists counts as success, an empty path as failure, and a path under a
    // regular file cannot be created.
    EXPECT_TRUE(privado::crearCarpeta(nested));
    EXPECT_FALSE(privado::crearCarpeta(QString()));
    touch(dir.filePath("archivo"));
    EXPECT_FALSE(privado::crearCarpeta(dir.filePath("archivo/debajo")));

    const QString nuevo = nested + "/nuevo.txt";
    {
        QFile f(nuevo);
        // A new file opened through privado::abrir ends at 0600, whatever the umask.
        ASSERT_TRUE(privado::abrir(f, QIODevice::WriteOnly));
        f.write("datos");
    }
    EXPECT_EQ(mode(nuevo), 0600u);
    const QString viejo = dir.filePath("viejo.txt");
    touch(viejo);
    // The existing file is set to 0604 first, so the check after opening shows privado::abrir
    // narrows an existing file, not only new ones.
    ASSERT_TRUE(QFile::setPermissions(viejo, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    {
        QFile f(viejo);
        ASSERT_TRUE(privado::abrir(f, QIODevice::WriteOnly | QIODevice::Truncate));
    }
    EXPECT_EQ(mode(viejo), 0600u);
}

// The export file holds every employee's data: the owner's alone, also when it replaces an
// older one that others could read.
TEST(ArchivoPrivado, ExportFileIsTheOwnersOnly) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("20123456789p0324.nrv");
    // On the first pass the export file is new. The second pass widens the file left by the first
    // to 0604 before writing again, and expects 0600 both times.
    for (bool existed : {false, true}) {
        if (existed) {
            ASSERT_TRUE(QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        }
        envio::ArchivoExporta archivo("clave");
        archivo.crear(ruta);
        archivo.escribirLinea("linea");
        archivo.cerrar();
        EXPECT_EQ(mode(ruta), 0600u) << (existed ? "replaced" : "new");
    }
}
