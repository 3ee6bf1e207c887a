#include "core/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char kCarpeta[] = "norvalia";

QString limpio(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// An installed program lives in <prefix>/bin and its files in <prefix>/share/norvalia; the
// build folder and a portable copy hold them beside the executable.
QString carpetaCompartida(const QString& programDir) {
    const QString instalada = limpio(programDir + QStringLiteral("/../share/") + QLatin1String(kCarpeta));
    return QFileInfo(instalada).isDir() ? instalada : programDir;
}

QString carpetaUsuario(QStandardPaths::StandardLocation where) {
    // Generic location plus our own folder: the same as the application's location for this
    // program, and independent of the process name (tools and tests resolve the same folders).
    return limpio(QStandardPaths::writableLocation(where) + QLatin1Char('/') + QLatin1String(kCarpeta));
}

QString raizFirebirdDelUsuario() {
    return carpetaUsuario(QStandardPaths::GenericCacheLocation) + QStringLiteral("/firebird");
}

}  // namespace

QString raizFirebirdPrivada() { return raizFirebirdDelUsuario(); }

QString Ubicaciones::localDatabase() const { return dataDir + QStringLiteral("/norvalia.fdb"); }
QString Ubicaciones::demoUnionDatabase() const { return dataDir + QStringLiteral("/union_demo.fdb"); }

Ubicaciones ubicacionesJuntoAlPrograma(const QString& programDir) {
    Ubicaciones u;
    u.portable = true;
    u.programDir = limpio(programDir);
    u.sharedDir = carpetaCompartida(u.programDir);
    u.settingsFile = u.programDir + QStringLiteral("/norvalia.ini");
    u.dataDir = u.programDir;
    u.firebirdRoot = u.programDir + QStringLiteral("/firebird");
    u.exportFolder = u.programDir;
    return u;
}

Ubicaciones resolverUbicaciones(const QString& programDir) {
    return resolverUbicaciones(programDir, QFileInfo(programDir).isWritable());
}

Ubicaciones resolverUbicaciones(const QString& programDir, bool programDirWritable) {
    Ubicaciones u = ubicacionesJuntoAlPrograma(programDir);
    const bool junto = QFileInfo::exists(u.settingsFile) || QFileInfo::exists(u.localDatabase());
    if (junto) {
        if (!programDirWritable) u.firebirdRoot = raizFirebirdDelUsuario();
        return u;
    }
    u.portable = false;
    u.settingsFile = carpetaUsuario(QStandardPaths::GenericConfigLocation) + QStringLiteral("/norvalia.ini");
    u.dataDir = carpetaUsuario(QStandardPaths::GenericDataLocation);
    // Every process that opens the user's database must use the same lock folder, wherever
    // it was started from: the engine's folder follows the user, not the executable.
    u.firebirdRoot = raizFirebirdDelUsuario();
    u.exportFolder =
        limpio(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/NORVALIA"));
    return u;
}
