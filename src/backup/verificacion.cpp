#include "backup/verificacion.h"

#include <QFileInfo>
#include <QStringList>

#include "backup/objetos_base.h"
#include "core/esquema_local.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "reglas/cuil.h"
#include "tablas/empresa.h"

namespace backup {

namespace {

// The company's CUIT becomes part of file names (export file, slips): every stored one must
// be eleven digits, or the restored database is refused like a foreign one.
QString cuitsQueNoSirven(db::Database& base) {
    const db::UnitOfWork lectura(base);
    QStringList out;
    for (const QString& cuit : tablas::empresa::cuits(lectura)) {
        if (!cuil::esClaveCompleta(cuit))
            out << QStringLiteral("el CUIT de la empresa (\"%1\") no tiene 11 digitos").arg(cuit.trimmed());
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace

namespace {

// A restored file is opened by nothing else before it is checked, and without its database
// triggers: an ON CONNECT trigger would run as it opens.
void abrirRestaurada(db::Database& base, const QString& file) {
    base.setDatabaseName(file);
    base.setParams({QStringLiteral("user_name=sysdba")});
    base.setDatabaseTriggers(false);
    base.open();
}

// The tables and columns first, as they read best, then every other object.
QString noDelPrograma(db::Database& base, const QString& file) {
    const esquema::Esquema leido = esquema::leerBase(base);
    QStringList lineas = esquema::diferencias(esquema::delProgramaPara(leido), leido).split(QLatin1Char('\n'));
    lineas += objetos::ajenos(base, QFileInfo(file).absolutePath()).split(QLatin1Char('\n'));
    lineas.removeAll(QString());
    lineas.removeDuplicates();
    return lineas.join(QLatin1Char('\n'));
}

}  // namespace

bool checkRestoredObjects(const QString& file, QString* reason) {
    try {
        db::Database check;
        abrirRestaurada(check, file);
        const QString diferencia = noDelPrograma(check, file);
        check.close();
        if (reason) *reason = diferencia;
        return diferencia.isEmpty();
    } catch (const db::DbError& e) {
        if (reason) *reason = e.message();
        return false;
    }
}

bool checkRestoredDatabase(const QString& file, QString* reason) {
    try {
        db::Database check;
        abrirRestaurada(check, file);
        {
            const db::UnitOfWork lectura(check);
            db::Statement sql(check, lectura);

            // gbak can end a restore with the database shut down (an index it could not
            // activate): such a file must not replace a working one.
            sql.setSql(QStringLiteral("select mon$shutdown_mode from mon$database"));
            sql.execute();
            if (sql.recordCount() == 0 || sql.field(QStringLiteral("mon$shutdown_mode")).asInteger() != 0) {
                if (reason) *reason = QStringLiteral("la base restaurada no esta en linea");
                return false;
            }

            sql.setSql(
                QStringLiteral("select trim(rdb$relation_name) as nombre from rdb$relations "
                               "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null "
                               "order by rdb$relation_name"));
            sql.execute();
            QStringList tables;
            for (; !sql.eof(); sql.next()) tables << sql.field(QStringLiteral("nombre")).asString();
            for (const QString& table : tables) {
                QString ident = table;
                ident.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                sql.setSql(QStringLiteral("select count(*) from \"%1\"").arg(ident));
                sql.execute();
            }
        }
        // Only a backup of this program's own database may replace it, and only with data
        // that cannot steer where files are written.
        QString diferencia = noDelPrograma(check, file);
        if (diferencia.isEmpty()) diferencia = cuitsQueNoSirven(check);
        // A backup made before the newer tables is completed here, once it is known to be ours.
        if (diferencia.isEmpty()) esquema::agregarTablasFaltantes(check);
        check.close();
        if (!diferencia.isEmpty()) {
            if (reason) *reason = diferencia;
            return false;
        }
        return true;
    } catch (const db::DbError& e) {
        if (reason) *reason = e.message();
        return false;
    }
}

}  // namespace backup
