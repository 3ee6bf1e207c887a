#include "app/startup_checks.h"

#include <QFileInfo>

#include "core/modulo_database.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/empresa.h"

namespace {
const QString kCierre = QStringLiteral("\n\nEl programa se cerrara.");
}  // namespace

QString mensajeBaseLocalNoAbre(const QString& path, const db::DbError& e) {
    // A file that cannot be opened for writing is refused with "no permission for read-write
    // access to database" (isc_no_priv) and no system error; while a database is being
    // opened that code can mean nothing else.
    constexpr long kNoPriv = 335544352;
    db::CausaError causa = db::causaDe(e);
    if (causa == db::CausaError::Otra && e.hasCode(kNoPriv)) causa = db::CausaError::SinPermiso;
    // Firebird's English text stays for support, under the Spanish sentence when there is one.
    const QString motivo = causa == db::CausaError::Otra ? QStringLiteral("Motivo: ") + e.message()
                                                         : db::textoParaUsuario(causa, e.message());
    return QStringLiteral("No se pudo abrir la base de datos local:\n") + path + QStringLiteral("\n\n") + motivo +
           kCierre;
}

QString abrirBaseLocal(TDataModule1& dm, const QString& path) {
    dm.ibd1.close();
    dm.ibd1.setDatabaseName(QString());
    dm.ibd1.setDatabaseName(path);
    // Never let the engine create or guess a file: the database is delivered with the program.
    if (!QFileInfo(path).isFile())
        return QStringLiteral("No se encontro la base de datos local:\n%1").arg(path) + kCierre;
    try {
        dm.ibd1.open();
    } catch (const db::DbError& e) {
        return mensajeBaseLocalNoAbre(path, e);
    }
    return QString();
}

bool hayEmpresa(db::Statement& sqldm) {
    sqldm.close();
    return tablas::empresa::leer(sqldm.transaction()).has_value();
}

namespace {
// The version question holds the union connection only while it is asked.
class CerrarAlSalir {
public:
    CerrarAlSalir(db::Database& base, db::Transaction& tr) : base_(base), tr_(tr) {}
    ~CerrarAlSalir() {
        try {
            tr_.rollback();
        } catch (const db::DbError&) {
        }
        try {
            base_.close();
        } catch (const db::DbError&) {
        }
    }
    CerrarAlSalir(const CerrarAlSalir&) = delete;
    CerrarAlSalir& operator=(const CerrarAlSalir&) = delete;

private:
    db::Database& base_;
    db::Transaction& tr_;
};
}  // namespace

std::optional<int> versionDelServidor(db::Database& base, db::Transaction& tr, db::Statement& sql) {
    CerrarAlSalir cerrar(base, tr);
    base.open();
    const db::UnitOfWork pregunta(tr);
    sql.close();
    sql.clear();
    sql.add(QStringLiteral("select * from \"kernel\" where \"codigo\" = 'VER' "));
    sql.execute();
    std::optional<int> version;
    if (sql.recordCount() > 0) version = sql.field(QStringLiteral("valor")).asInteger();
    sql.close();
    return version;
}
