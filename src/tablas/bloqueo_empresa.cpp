#include "tablas/bloqueo_empresa.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace tablas::bloqueo_empresa {

namespace {
void enTransaccionPropia(db::Database& base, const QString& sql) {
    try {
        db::Transaction tr(base, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
        db::Statement st(base, tr);
        st.setSql(sql);
        st.execute();
        tr.commit();
    } catch (const db::DbError&) {
        // Made meanwhile by another workstation, or the row is locked by the holder: both mean it exists.
    }
}

bool existeTabla(db::Database& base) {
    db::Transaction tr(base, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
    db::Statement st(base, tr);
    st.setSql(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = 'bloqueo_empresa'"));
    st.execute();
    return !st.eof();
}
}  // namespace

void crearSiFalta(db::Database& base) {
    if (!existeTabla(base))
        enTransaccionPropia(base, QStringLiteral("create table \"bloqueo_empresa\" (\n"
                                                 "  \"fila\"     integer not null primary key,\n"
                                                 "  \"usuario\"  varchar(60) default '' not null,\n"
                                                 "  \"equipo\"   varchar(60) default '' not null,\n"
                                                 "  \"desde\"    timestamp\n"
                                                 ")"));
    for (int fila : {kFilaBloqueo, kFilaDueno})
        enTransaccionPropia(
            base, QStringLiteral("insert into \"bloqueo_empresa\" (\"fila\") select %1 from rdb$database where not "
                                 "exists (select 1 from \"bloqueo_empresa\" where \"fila\" = %1)")
                      .arg(fila));
}

void bloquear(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select \"fila\" from \"bloqueo_empresa\" where \"fila\" = :fila with lock"));
    st.setInteger(QStringLiteral("fila"), kFilaBloqueo);
    st.execute();
    if (st.eof()) throw db::DbError(QStringLiteral("Falta la fila de bloqueo de la empresa en el servidor."));
}

void anotarDueno(db::Transaction& tr, const Fila& dueno) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("update or insert into \"bloqueo_empresa\" values (:fila, :usuario, :equipo, :desde)"));
    st.setInteger(QStringLiteral("fila"), kFilaDueno);
    st.setString(QStringLiteral("usuario"), dueno.usuario.left(60));
    st.setString(QStringLiteral("equipo"), dueno.equipo.left(60));
    st.setDateTime(QStringLiteral("desde"), dueno.desde);
    st.execute();
}

std::optional<Fila> leerDueno(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"bloqueo_empresa\" where \"fila\" = :fila"));
    st.setInteger(QStringLiteral("fila"), kFilaDueno);
    st.execute();
    if (st.eof() || st.field(QStringLiteral("desde")).isNull()) return std::nullopt;
    Fila f;
    f.fila = int(st.field(QStringLiteral("fila")).asInteger());
    f.usuario = st.field(QStringLiteral("usuario")).asString().trimmed();
    f.equipo = st.field(QStringLiteral("equipo")).asString().trimmed();
    f.desde = st.field(QStringLiteral("desde")).asDateTime();
    return f;
}

}  // namespace tablas::bloqueo_empresa
