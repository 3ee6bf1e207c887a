#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// gbak reading a company on the office's server carries the personal data of all its employees
// over the network. Like the program's own connection to that server, it goes encrypted, with
// the Srp login only and compressed, and it starts only after a connection of the program's
// own, with those rules, has shown the link encrypted.
namespace backup_servidor {

// Whether the database is reached through a server rather than opened as a local file.
bool esDeServidor(const QString& databaseName);

struct Enlace {
    QString raiz;   // the Firebird root gbak runs with (FIREBIRD): its firebird.conf holds the rules
    QString causa;  // why the backup must not start, for the user; empty when it may
};

// Opens and closes a connection to `databaseName` with that login and the office link's rules,
// which refuse a clear link and any login but Srp and prove the encryption on the connection
// itself; then writes gbak's root with the same rules (escribirRaiz).
Enlace preparar(const QString& databaseName, const QString& user, const QString& password, const QString& carpeta);

// Writes, in a new folder "firebird" inside `carpeta` (a private folder of the backup, removed
// with it), a Firebird root whose firebird.conf gives every connection of gbak the per-connection
// settings `reglas`. Only the client's configuration: reading a database on a server loads no
// engine and no character set module in gbak.
Enlace escribirRaiz(const QString& carpeta, const QStringList& reglas);

// The firebird.conf text of those settings.
QByteArray configuracionCliente(const QStringList& reglas);

}  // namespace backup_servidor
