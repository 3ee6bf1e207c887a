/*
 * Gives files and folders that hold personal data owner-only modes, and finds files that dead
 * processes left behind. crearCarpeta walks up to the first existing ancestor and creates each
 * missing folder on the way back down. dejadosPorMuertos reads a pid from each matching name and
 * asks `vivo` whether that process still runs.
 */
#include "data/archivo_privado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <signal.h>
#include <sys/stat.h>

namespace privado {

namespace {
constexpr QFileDevice::Permissions kSoloDueno = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kCarpetaDueno = kSoloDueno | QFileDevice::ExeOwner;
}  // namespace

bool crearCarpeta(const QString& carpeta) {
    if (carpeta.isEmpty()) return false;
    const QString absoluta = QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath());
    if (QFileInfo(absoluta).isDir()) return true;
    const QString padre = QFileInfo(absoluta).path();
    if (padre != absoluta && !crearCarpeta(padre)) return false;
    // A failed mkdir still counts as success when the folder is there, for example when another
    // process made it after the isDir check.
    if (!QDir().mkdir(absoluta, kCarpetaDueno)) return QFileInfo(absoluta).isDir();
    return true;
}

bool abrir(QFile& archivo, QIODevice::OpenMode modo) {
    if (!archivo.open(modo, kSoloDueno)) return false;
    // open() applies the permissions only to a file it creates; setPermissions also narrows a file
    // that already existed.
    return archivo.setPermissions(kSoloDueno);
}

bool restringir(const QString& archivo) { return QFile::setPermissions(archivo, kSoloDueno); }

void umaskPrivada() { ::umask(077); }

bool procesoVivo(qint64 pid) {
    if (pid <= 0) return false;
    // Signal 0 is never delivered and only checks the pid; EPERM means the process exists but
    // belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QStringList dejadosPorMuertos(const QString& carpeta, const QString& patron,
                              const std::function<std::optional<qint64>(const QString&)>& pidDe,
                              const std::function<bool(qint64)>& vivo) {
    QStringList out;
    if (carpeta.isEmpty()) return out;
    const QDir dir(carpeta);
    for (const QString& name : dir.entryList({patron}, QDir::Files)) {
        const std::optional<qint64> pid = pidDe(name);
        // A name from which pidDe reads no pid is never listed.
        if (pid && !vivo(*pid)) out << dir.filePath(name);
    }
    return out;
}

}  // namespace privado
