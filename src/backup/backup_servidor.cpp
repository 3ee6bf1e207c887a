/*
 * Prepares gbak's client side for a database on a server. preparar first opens and closes a real
 * connection configured by empresa_servidor::configurar, so a refused login or link stops the
 * backup with that error's text. Only then does escribirRaiz write a private "firebird" folder
 * whose firebird.conf carries the connection's rules, one per line.
 */
#include "backup/backup_servidor.h"

#include <QDir>

#include "core/empresa_servidor.h"
#include "core/empresas.h"
#include "plataforma/archivo_privado.h"
#include "data/database.h"
#include "data/dberror.h"

namespace backup_servidor {

bool esDeServidor(const QString& databaseName) { return empresas::esRutaDeServidor(databaseName); }

QByteArray configuracionCliente(const QStringList& reglas) {
    // A comment line followed by each rule as UTF-8 on its own line; an empty list leaves only the
    // comment.
    QByteArray out = "# Written by the program: the link rules of a backup read from a server.\n";
    for (const QString& r : reglas) out += r.toUtf8() + '\n';
    return out;
}

Enlace escribirRaiz(const QString& carpeta, const QStringList& reglas) {
    Enlace e;
    const QString raiz = QDir(carpeta).filePath(QStringLiteral("firebird"));
    // raiz is set only when both the folder and the file were written; otherwise causa holds the
    // reason.
    if (!privado::crearCarpeta(raiz)) {
        e.causa = db::textoParaUsuario(db::CausaError::SinPermiso, QDir::toNativeSeparators(raiz));
        return e;
    }
    try {
        privado::escribirArchivo(QDir(raiz).filePath(QStringLiteral("firebird.conf")), configuracionCliente(reglas));
    } catch (const privado::ErrorDeEscritura& err) {
        e.causa = db::textoParaUsuario(err);
        return e;
    }
    e.raiz = raiz;
    return e;
}

Enlace preparar(const QString& databaseName, const QString& user, const QString& password, const QString& carpeta) {
    db::Database base;
    empresa_servidor::configurar(base, empresas::Empresa{databaseName, QString(), QString(), user, password});
    try {
        base.open();
        base.close();
    } catch (const db::DbError& err) {
        return Enlace{QString(), db::textoParaUsuario(err)};
    }
    // The rules written are those the proven connection used, read back from it after closing.
    return escribirRaiz(carpeta, base.config());
}

}  // namespace backup_servidor
