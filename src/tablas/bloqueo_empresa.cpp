/*
 * Prepares and uses the server table that records which workstation holds a company open.
 * crearSiFalta must succeed first: it loops, creating the table or its missing columns and
 * inserting both rows, each step through intentar in a committed transaction of its own. It
 * retries every 150 ms until completa sees the result or the deadline passes. The other functions
 * work inside the caller's transaction. bloquear locks row kFilaBloqueo, anotarDueno and renovar
 * write row kFilaDueno, and leerDueno reads it. marcarConexion tags the connection with a session
 * variable, which cerrarConexiones matches in the server's monitoring tables.
 */
#include "tablas/bloqueo_empresa.h"

#include <thread>

#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace tablas::bloqueo_empresa {

namespace {

// The lengths 60, 60 and 40 match the cuts that anotarDueno applies with left().
const char* const kCrearTabla =
    "create table \"bloqueo_empresa\" (\n"
    "  \"fila\"     integer not null primary key,\n"
    "  \"usuario\"  varchar(60) default '' not null,\n"
    "  \"equipo\"   varchar(60) default '' not null,\n"
    "  \"desde\"    timestamp,\n"
    "  \"puesto\"   varchar(40) default '' not null,\n"
    "  \"renovado\" timestamp\n"
    ")";

// The columns a table made by an earlier version lacks, with their definitions.
struct Columna {
    const char* nombre;
    const char* definicion;
};
// Added by alter table only when tieneColumna does not find them.
constexpr Columna kColumnasNuevas[] = {{"puesto", "varchar(40) default '' not null"}, {"renovado", "timestamp"}};

// Another workstation may be making the same thing at the same moment: its step conflicts
// with this one or finds it made. Both are checked afterwards, not here.
void intentar(db::Database& base, const QString& sql) {
    try {
        // Each attempt commits at once, so a conflict in one step leaves the earlier steps
        // standing.
        db::UnitOfWork tr(base);
        db::Statement st(base, tr);
        st.setSql(sql);
        st.execute();
        tr.commit();
    } catch (const db::DbError& e) {
        // A lost connection or a request with no answer is rethrown. Any other database error,
        // such as a conflict or something already made, is swallowed and left for completa to
        // judge.
        if (db::causaDe(e) == db::CausaError::ConexionPerdida || db::causaDe(e) == db::CausaError::PedidoSinRespuesta)
            throw;
    }
}

// Returns the first column of the first row, read in a fresh unit of work.
qint64 contar(db::Database& base, const QString& sql) {
    db::UnitOfWork tr(base);
    db::Statement st(base, tr);
    st.setSql(sql);
    st.execute();
    return st.field(0).asInteger();
}

bool existeTabla(db::Database& base) {
    // The name is compared in lower case, as the quoted identifier in kCrearTabla is stored.
    return contar(base, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = "
                                       "'bloqueo_empresa'")) > 0;
}

bool tieneColumna(db::Database& base, const char* nombre) {
    return contar(base, QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = "
                                       "'bloqueo_empresa' and rdb$field_name = '%1'")
                            .arg(QLatin1String(nombre))) > 0;
}

// The table with every column and both rows, as committed and seen by this connection.
bool completa(db::Database& base) {
    try {
        for (const Columna& c : kColumnasNuevas)
            if (!tieneColumna(base, c.nombre)) return false;
        // Both rows must be there: a count of 1 means another insert is still pending.
        return contar(base, QStringLiteral("select count(*) from \"bloqueo_empresa\" where \"fila\" in (%1, %2)")
                                .arg(kFilaBloqueo)
                                .arg(kFilaDueno)) == 2;
    } catch (const db::DbError& e) {
        // Still being made by another workstation (its table not yet committed).
        if (db::causaDe(e) == db::CausaError::ConexionPerdida || db::causaDe(e) == db::CausaError::PedidoSinRespuesta)
            throw;
        // Any other error reads as not complete yet, so crearSiFalta tries again.
        return false;
    }
}

}  // namespace

void crearSiFalta(db::Database& base, std::chrono::milliseconds espera) {
    // The deadline uses the steady clock, so changes to the wall clock do not stretch or cut the
    // wait.
    const auto limite = std::chrono::steady_clock::now() + espera;
    for (;;) {
        if (!existeTabla(base)) {
            intentar(base, QString::fromLatin1(kCrearTabla));
        } else {
            for (const Columna& c : kColumnasNuevas)
                if (!tieneColumna(base, c.nombre))
                    intentar(base, QStringLiteral("alter table \"bloqueo_empresa\" add \"%1\" %2")
                                       .arg(QLatin1String(c.nombre), QLatin1String(c.definicion)));
        }
        // Each insert adds its row only when absent, so repeated runs keep the holder data already
        // in row 2. Two workstations racing leave one duplicate-key error, which intentar
        // swallows.
        for (int fila : {kFilaBloqueo, kFilaDueno})
            intentar(base,
                     QStringLiteral("insert into \"bloqueo_empresa\" (\"fila\") select %1 from rdb$database where "
                                    "not exists (select 1 from \"bloqueo_empresa\" where \"fila\" = %1)")
                         .arg(fila));
        if (completa(base)) return;
        // With the default 15 s, the steps repeat about every 150 ms plus their own time; after
        // that, the error is thrown.
        if (std::chrono::steady_clock::now() >= limite)
            throw db::DbError(QStringLiteral("No se pudo preparar la tabla \"bloqueo_empresa\" en el servidor."));
        // The other workstation's step is committing: a moment before looking again.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
}

void bloquear(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    // The row stays locked in tr until tr ends.
    st.setSql(QStringLiteral("select \"fila\" from \"bloqueo_empresa\" where \"fila\" = :fila with lock"));
    st.setInteger(QStringLiteral("fila"), kFilaBloqueo);
    st.execute();
    // No row 1 means crearSiFalta has not prepared this database.
    if (st.eof()) throw db::DbError(QStringLiteral("Falta la fila de bloqueo de la empresa en el servidor."));
}

void anotarDueno(db::Transaction& tr, const BloqueoEmpresa& dueno) {
    db::Statement st(tr.database(), tr);
    // Update or insert on fila writes row 2 whether or not it exists; renovado takes the server's
    // clock, against which leerDueno measures silence.
    st.setSql(QStringLiteral(
        "update or insert into \"bloqueo_empresa\" (\"fila\", \"usuario\", \"equipo\", \"desde\", \"puesto\", "
        "\"renovado\") values (:fila, :usuario, :equipo, :desde, :puesto, current_timestamp) matching (\"fila\")"));
    st.setInteger(QStringLiteral("fila"), kFilaDueno);
    // Cut to the column lengths, so long names are stored shortened rather than refused.
    st.setString(QStringLiteral("usuario"), dueno.usuario.left(60));
    st.setString(QStringLiteral("equipo"), dueno.equipo.left(60));
    st.setDateTime(QStringLiteral("desde"), dueno.desde);
    st.setString(QStringLiteral("puesto"), dueno.puesto.left(40));
    st.execute();
}

std::optional<BloqueoEmpresa> leerDueno(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"bloqueo_empresa\" where \"fila\" = :fila"));
    st.setInteger(QStringLiteral("fila"), kFilaDueno);
    st.execute();
    // crearSiFalta inserts row 2 with only fila, so desde stays null, and the row reads as
    // nothing, until someone calls anotarDueno.
    if (st.eof() || st.field(QStringLiteral("desde")).isNull()) return std::nullopt;
    BloqueoEmpresa f;
    f.fila = int(st.field(QStringLiteral("fila")).asInteger());
    f.usuario = st.field(QStringLiteral("usuario")).asString().trimmed();
    f.equipo = st.field(QStringLiteral("equipo")).asString().trimmed();
    f.desde = st.field(QStringLiteral("desde")).asDateTime();
    // A holder of an earlier version has neither column.
    if (!st.hasField(QStringLiteral("puesto")) || !st.hasField(QStringLiteral("renovado"))) return f;
    f.puesto = st.field(QStringLiteral("puesto")).asString().trimmed();
    if (st.field(QStringLiteral("renovado")).isNull()) return f;
    // The difference is computed on the server, so the workstation's clock plays no part: a
    // renovado of 10:00:00.000 read at 10:00:02.500 gives 2500.
    st.setSql(
        QStringLiteral("select datediff(millisecond from \"renovado\" to current_timestamp) from "
                       "\"bloqueo_empresa\" where \"fila\" = :fila"));
    st.setInteger(QStringLiteral("fila"), kFilaDueno);
    st.execute();
    if (!st.eof() && !st.field(0).isNull()) f.silencioMs = st.field(0).asInteger();
    return f;
}

bool renovar(db::Transaction& tr, const QString& puesto) {
    db::Statement st(tr.database(), tr);
    st.setSql(
        QStringLiteral("update \"bloqueo_empresa\" set \"renovado\" = current_timestamp where \"fila\" = :fila "
                       "and \"puesto\" = :puesto"));
    st.setInteger(QStringLiteral("fila"), kFilaDueno);
    st.setString(QStringLiteral("puesto"), puesto);
    st.execute();
    return st.rowsAffected() == 1;
}

void marcarConexion(db::Transaction& tr, const QString& puesto) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "select rdb$set_context('USER_SESSION', 'NORVALIA_PUESTO', cast(:puesto as varchar(40))) from rdb$database"));
    st.setString(QStringLiteral("puesto"), puesto);
    st.execute();
}

int cerrarConexiones(db::Transaction& tr, const QString& puesto, std::optional<qint64> silencioMinimoMs) {
    db::Statement st(tr.database(), tr);
    // current_connection is excluded, so the caller's own connection survives.
    QString sql = QStringLiteral(
        "delete from mon$attachments where mon$attachment_id <> current_connection and mon$attachment_id in "
        "(select v.mon$attachment_id from mon$context_variables v where v.mon$variable_name = 'NORVALIA_PUESTO' "
        "and v.mon$variable_value = cast(:puesto as varchar(40)))");
    // With a threshold of 30000 and a last renewal 12000 ms ago, the extra condition fails,
    // nothing is deleted and 0 is returned; the same happens when row 2 names another mark.
    if (silencioMinimoMs)
        sql += QStringLiteral(
            " and exists (select 1 from \"bloqueo_empresa\" b where b.\"fila\" = :fila and b.\"puesto\" = "
            ":puesto and datediff(millisecond from b.\"renovado\" to current_timestamp) >= :silencio)");
    st.setSql(sql);
    st.setString(QStringLiteral("puesto"), puesto);
    if (silencioMinimoMs) {
        st.setInteger(QStringLiteral("fila"), kFilaDueno);
        st.setInteger(QStringLiteral("silencio"), *silencioMinimoMs);
    }
    st.execute();
    return st.rowsAffected();
}

}  // namespace tablas::bloqueo_empresa
