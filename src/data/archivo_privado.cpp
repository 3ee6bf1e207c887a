#include "data/archivo_privado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    if (!QDir().mkdir(absoluta, kCarpetaDueno)) return QFileInfo(absoluta).isDir();
    return true;
}

bool abrir(QFile& archivo, QIODevice::OpenMode modo) {
    if (!archivo.open(modo, kSoloDueno)) return false;
    return archivo.setPermissions(kSoloDueno);
}

bool restringir(const QString& archivo) { return QFile::setPermissions(archivo, kSoloDueno); }

void umaskPrivada() { ::umask(077); }

}  // namespace privado
