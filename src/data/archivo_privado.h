#pragma once
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QFile;

// Files that hold personal data (backups, export files, temporary copies) are readable by
// their owner only, and the folders made for them are closed to other users.
namespace privado {

// Creates the folder and any missing parent, each new one with mode 0700; folders that
// already exist keep their mode. False when the folder cannot exist.
bool crearCarpeta(const QString& carpeta);

// Opens (creating when missing) a file with mode 0600; an existing file is narrowed to 0600.
bool abrir(QFile& archivo, QIODevice::OpenMode modo);

// Narrows an existing file to mode 0600.
bool restringir(const QString& archivo);

// What a child process that writes such files runs before it starts: its new files are
// created without any permission for the group and the others.
void umaskPrivada();

// Whether a process with this pid is running (one of another user counts too).
bool procesoVivo(qint64 pid);

// The files of `carpeta` whose names match `patron` (a wildcard) and carry, as `pidDe` reads
// it from the name, the pid of a process that is gone: the copies with personal data that an
// interrupted program left behind.
QStringList dejadosPorMuertos(const QString& carpeta, const QString& patron,
                              const std::function<std::optional<qint64>(const QString&)>& pidDe,
                              const std::function<bool(qint64)>& vivo = procesoVivo);

}  // namespace privado
