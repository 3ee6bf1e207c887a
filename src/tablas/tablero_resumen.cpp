/*
 * Reads and writes rows of "tablero_resumen" through one fixed column list, kColumnas, shared by
 * both selects and the upsert. Because of that, the positions read in fila match the order
 * written. Flags are stored as smallint 0/1, and a null importe, vence or leido becomes an empty
 * optional or an invalid date. Texts are cut to their column widths on writing. tablero_cuentas
 * counts rows in a company database.
 */
#include "tablas/tablero_resumen.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace tablero_resumen {

namespace {
// fila reads these by index and grabar lists its values in the same order, so the list, fila and
// grabar must change together.
const char kColumnas[] =
    "\"base\", \"periodo\", \"cuit\", \"nombre\", \"empleados\", \"liquidado\", \"enviado\", \"pendiente\", "
    "\"impresa\", \"correo\", \"depositado\", \"importe\", \"vence\", \"aviso\", \"problema\", \"leido\"";

// Every flag column reads as true for any nonzero value. periodo and cuit are trimmed because a
// char(4) column can come back padded.
Fila fila(const db::Statement& st) {
    Fila f;
    f.base = st.field(0).asString();
    f.periodo = st.field(1).asString().trimmed();
    f.cuit = st.field(2).asString().trimmed();
    f.nombre = st.field(3).asString();
    f.empleados = st.field(4).asInteger();
    f.liquidado = st.field(5).asInteger() != 0;
    f.enviado = st.field(6).asInteger() != 0;
    f.pendiente = st.field(7).asInteger() != 0;
    f.impresa = st.field(8).asInteger() != 0;
    f.correo = st.field(9).asInteger() != 0;
    f.depositado = st.field(10).asInteger() != 0;
    if (!st.field(11).isNull()) f.importe = st.field(11).asMoney();
    if (!st.field(12).isNull()) f.vence = st.field(12).asDate();
    f.aviso = st.field(13).asString();
    f.problema = st.field(14).asString();
    if (!st.field(15).isNull()) f.leido = st.field(15).asDateTime();
    return f;
}
}  // namespace

// The primary key on base and periodo is the pair that grabar's `matching` clause uses.
QString esquema() {
    return QStringLiteral(
        "create table \"tablero_resumen\" (\n"
        "  \"base\" varchar(400) character set UTF8 not null,\n"
        "  \"periodo\" char(4) not null,\n"
        "  \"cuit\" varchar(11),\n"
        "  \"nombre\" varchar(200) character set UTF8,\n"
        "  \"empleados\" integer default 0,\n"
        "  \"liquidado\" smallint default 0,\n"
        "  \"enviado\" smallint default 0,\n"
        "  \"pendiente\" smallint default 0,\n"
        "  \"impresa\" smallint default 0,\n"
        "  \"correo\" smallint default 0,\n"
        "  \"depositado\" smallint default 0,\n"
        "  \"importe\" numeric(18,4),\n"
        "  \"vence\" date,\n"
        "  \"aviso\" varchar(1000) character set UTF8,\n"
        "  \"problema\" varchar(1000) character set UTF8,\n"
        "  \"leido\" timestamp,\n"
        "  primary key (\"base\", \"periodo\"))");
}

// Returns the rows of every base for the period, in the order the database returns them.
std::vector<Fila> delPeriodo(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select %1 from \"tablero_resumen\" where \"periodo\" = :p").arg(kColumnas));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    std::vector<Fila> out;
    for (; !st.eof(); st.next()) out.push_back(fila(st));
    st.close();
    return out;
}

// The primary key allows at most one row, so only the first is read.
std::optional<Fila> leer(db::Transaction& tr, const QString& base, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(
        QStringLiteral("select %1 from \"tablero_resumen\" where \"base\" = :b and \"periodo\" = :p").arg(kColumnas));
    st.setString(QStringLiteral("b"), base);
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    std::optional<Fila> out;
    if (!st.eof()) out = fila(st);
    st.close();
    return out;
}

void grabar(db::Transaction& tr, const Fila& f) {
    db::Statement st(tr.database(), tr);
    // `update or insert ... matching` replaces the row with the same base and periodo, or adds one
    // when there is none. Nothing is committed here.
    st.setSql(QStringLiteral("update or insert into \"tablero_resumen\" (%1) values (:base, :periodo, :cuit, "
                             ":nombre, :empleados, :liquidado, :enviado, :pendiente, :impresa, :correo, "
                             ":depositado, :importe, :vence, :aviso, :problema, :leido) matching (\"base\", "
                             "\"periodo\")")
                  .arg(kColumnas));
    st.setString(QStringLiteral("base"), f.base);
    st.setString(QStringLiteral("periodo"), f.periodo);
    st.setString(QStringLiteral("cuit"), f.cuit);
    // The cuts match the column widths in esquema: nombre 200, aviso and problema 1000.
    st.setString(QStringLiteral("nombre"), f.nombre.left(200));
    st.setInteger(QStringLiteral("empleados"), f.empleados);
    st.setInteger(QStringLiteral("liquidado"), f.liquidado ? 1 : 0);
    st.setInteger(QStringLiteral("enviado"), f.enviado ? 1 : 0);
    st.setInteger(QStringLiteral("pendiente"), f.pendiente ? 1 : 0);
    st.setInteger(QStringLiteral("impresa"), f.impresa ? 1 : 0);
    st.setInteger(QStringLiteral("correo"), f.correo ? 1 : 0);
    st.setInteger(QStringLiteral("depositado"), f.depositado ? 1 : 0);
    if (f.importe)
        st.setMoney(QStringLiteral("importe"), *f.importe);
    else
        st.setNull(QStringLiteral("importe"));
    // An invalid date or time is stored as null, which fila reads back as invalid.
    if (f.vence.isValid())
        st.setDate(QStringLiteral("vence"), f.vence);
    else
        st.setNull(QStringLiteral("vence"));
    st.setString(QStringLiteral("aviso"), f.aviso.left(1000));
    st.setString(QStringLiteral("problema"), f.problema.left(1000));
    if (f.leido.isValid())
        st.setDateTime(QStringLiteral("leido"), f.leido);
    else
        st.setNull(QStringLiteral("leido"));
    st.execute();
}

}  // namespace tablero_resumen

namespace tablero_cuentas {

qint64 legajos(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select count(*) from \"legajos\""));
    st.execute();
    // count(*) always returns exactly one row, so field 0 is always present.
    const qint64 n = st.field(0).asInteger();
    st.close();
    return n;
}

qint64 lineasDelPeriodo(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select count(*) from \"liquidacion\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    const qint64 n = st.field(0).asInteger();
    st.close();
    return n;
}

}  // namespace tablero_cuentas
