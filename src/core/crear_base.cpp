#include "core/crear_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/archivo_privado.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/script.h"

void crearBaseDesdeScripts(const QString& path, const QStringList& scripts) {
    for (const QString& s : scripts)
        if (!QFileInfo(s).isFile()) throw db::DbError(QStringLiteral("No se encontro el archivo %1.").arg(s));
    const QFileInfo destino(path);
    // The database holds personal data: a folder made for it and the file itself are the owner's alone.
    if (!privado::crearCarpeta(destino.absolutePath()))
        throw db::DbError(QStringLiteral("No se pudo crear la carpeta %1.").arg(destino.absolutePath()));
    const QString parcial = destino.absoluteFilePath() + QStringLiteral(".nueva");
    QFile::remove(parcial);  // the leftover of an interrupted creation
    const QStringList params{"user_name=sysdba"};
    try {
        db::Database::createDatabase(parcial, params);
        // The engine creates its files readable by the group; narrowed before anything is written.
        if (!privado::restringir(parcial))
            throw db::DbError(QStringLiteral("No se pudo restringir el acceso al archivo %1.").arg(parcial));
        db::Database database;
        database.setDatabaseName(parcial);
        database.setParams(params);
        database.open();
        for (const QString& s : scripts) db::runSqlScriptFile(database, s);
        database.close();
    } catch (const db::DbError&) {
        QFile::remove(parcial);
        throw;
    }
    if (!QFile::rename(parcial, destino.absoluteFilePath())) {
        QFile::remove(parcial);
        throw db::DbError(QStringLiteral("No se pudo crear el archivo %1.").arg(destino.absoluteFilePath()));
    }
}
