#include "app/startup_checks.h"

#include <QFileInfo>

#include "core/modulo_database.h"
#include "data/dberror.h"

QString abrirBaseLocal(TDataModule1& dm, const QString& path) {
    const QString tail = QStringLiteral("\n\nEl programa se cerrara.");
    dm.ibd1.close();
    dm.ibd1.setDatabaseName(QString());
    dm.ibd1.setDatabaseName(path);
    // Never let the engine create or guess a file: the database is delivered with the program.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("No se encontro la base de datos local:\n%1").arg(path) + tail;
    try {
        dm.ibd1.open();
    } catch (const db::DbError& e) {
        return QStringLiteral("No se pudo abrir la base de datos local:\n%1\n\nMotivo: %2").arg(path, e.message()) + tail;
    }
    return QString();
}
