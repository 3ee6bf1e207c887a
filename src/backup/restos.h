#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "plataforma/archivo_privado.h"

// What an interrupted backup or restore leaves behind, and the swap of a database file.
namespace backup {

// The pid in the name of a temporary file of an interrupted backup or restore
// ("<base>.<tag>-<pid>[-n]<suffix>"), nothing for any other name.
std::optional<qint64> pidDeResto(const QString& fileName, const QString& base, const QString& tag,
                                 const QString& suffix);
// The pid in the name of a private folder a backup or restore writes into
// ("<base>.<tag>-<pid>-XXXXXX"), nothing for any other name.
std::optional<qint64> pidDeCarpetaTemporal(const QString& folderName, const QString& base, const QString& tag);
using privado::procesoVivo;

// Removes what an interrupted backup or restore left behind, only where the process that
// wrote it is gone: the private folders of partial backups in the backup folder and of
// restored copies beside the database (and the partial files of older versions), and the
// old database set aside by a swap (which takes its place again when the database file is
// missing). Returns the removed files and folders.
QStringList limpiarRestos(const QString& databaseFile, const QString& backupFolder,
                          const std::function<bool(qint64)>& vivo = procesoVivo);

// Moves `desde` onto `hacia`, replacing it; false (and nothing changed) on failure.
bool reemplazarArchivo(const QString& desde, const QString& hacia);

}  // namespace backup
