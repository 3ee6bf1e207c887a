#include "data/embedded.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "plataforma/archivo_privado.h"
#include "plataforma/carpeta_motor.h"

namespace db {
namespace {

EmbeddedEngine& prepared() {
    static EmbeddedEngine e;
    return e;
}

const char* const kSystemIntl[] = {
    "/usr/lib/x86_64-linux-gnu/firebird/3.0/intl/libfbintl.so",
    "/etc/firebird/3.0/fbintl.conf",
};

// Readable by all, written by the owner only, whatever the umask: the folder check refuses more.
constexpr QFileDevice::Permissions kLectura =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Writes a file of the engine folder through the safe write (a new file renamed over the
// name: never through a link at it), then opens it to reading, as the engine's own files are.
// A failure leaves what was there; the engine then reports what it misses.
void writeEngineFile(const QString& path, const QByteArray& content) {
    try {
        privado::escribirArchivo(path, content);
        QFile::setPermissions(path, kLectura);
    } catch (const std::exception&) {
    }
}

void copyIfMissing(const QString& from, const QString& to) {
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) return;
    // A copy, not a link: the engine resolves links to the system root.
    QFile source(from);
    if (source.open(QIODevice::ReadOnly)) writeEngineFile(to, source.readAll());
}

}  // namespace

EmbeddedEngine chooseEmbeddedRoot(const QString& rootFolder, const QString& privateFolder) {
    EmbeddedEngine e;
    QString root = QDir(rootFolder).absolutePath();
    CarpetaInsegura fallo = revisarCarpetaMotor(root);
    if (!fallo.vacio() && !privateFolder.isEmpty()) {
        // What the engine needs is copied into the user's own folder instead.
        root = QDir(privateFolder).absolutePath();
        if (privado::crearCarpeta(root)) fallo = revisarCarpetaMotor(root);
    }
    if (!fallo.vacio()) {
        e.problem = mensajeCarpetaInsegura(fallo);
        return e;
    }
    e.rootFolder = root;
    e.lockFolder = root + "/lock";
    return e;
}

EmbeddedEngine prepareEmbeddedEngine(const QString& rootFolder, const QString& privateFolder) {
    if (!prepared().rootFolder.isEmpty()) return prepared();
    EmbeddedEngine e = chooseEmbeddedRoot(rootFolder, privateFolder);
    if (!e.problem.isEmpty()) return e;
    privado::crearCarpeta(e.rootFolder + "/intl");
    privado::crearCarpeta(e.lockFolder);
    QFile conf(e.rootFolder + "/firebird.conf");
    const QByteArray wanted =
        "# Written by the program: share database files between processes.\nServerMode = SuperClassic\n";
    if (!conf.open(QIODevice::ReadOnly) || conf.readAll() != wanted) writeEngineFile(conf.fileName(), wanted);
    conf.close();
    copyIfMissing(kSystemIntl[0], e.rootFolder + "/intl/libfbintl.so");
    copyIfMissing(kSystemIntl[1], e.rootFolder + "/intl/fbintl.conf");
    setenv("FIREBIRD", e.rootFolder.toLocal8Bit().constData(), 1);
    setenv("FIREBIRD_LOCK", e.lockFolder.toLocal8Bit().constData(), 1);
    prepared() = e;
    return e;
}

EmbeddedEngine currentEmbeddedEngine() { return prepared(); }

QProcessEnvironment embeddedEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!prepared().rootFolder.isEmpty()) {
        env.insert("FIREBIRD", prepared().rootFolder);
        env.insert("FIREBIRD_LOCK", prepared().lockFolder);
    }
    return env;
}

}  // namespace db
