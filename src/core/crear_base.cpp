#include "core/crear_base.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "plataforma/archivo_privado.h"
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
    // The engine builds it in a new folder only this user can enter, beside the final name, and
    // the complete file is renamed out: a link planted at a fixed name beside the database is
    // never opened.
    int numero = 0;
    const QString carpeta =
        privado::carpetaTemporal(destino.absolutePath(), QStringLiteral(".%1.nueva-").arg(destino.fileName()), &numero);
    if (carpeta.isEmpty())
        throw db::DbError(QStringLiteral("No se pudo crear el archivo %1.").arg(destino.absoluteFilePath()), {},
                          numero);
    const QString parcial = QDir(carpeta).filePath(destino.fileName());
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
        privado::quitarCarpeta(carpeta);
        throw;
    }
    // QFile::rename replaces nothing: a file or link already at the final name makes it fail.
    const bool movida = QFile::rename(parcial, destino.absoluteFilePath());
    privado::quitarCarpeta(carpeta);
    if (!movida) throw db::DbError(QStringLiteral("No se pudo crear el archivo %1.").arg(destino.absoluteFilePath()));
}
