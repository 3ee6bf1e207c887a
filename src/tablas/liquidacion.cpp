/*
 * Reads and writes the rows of "liquidacion" and sums them for each saved period of "enviado". The
 * amount columns, parameter names and sum expressions are all generated from reglas::kImportes, so
 * the bindings kColumnas, kSumas and kResumen and the texts in sql stay in step with that table.
 * Every function runs a statement on the caller's transaction and none of them commits. agregar
 * inserts lines in batches through sql::insertar, and the readers map result columns to fields by
 * name.
 */
#include "tablas/liquidacion.h"

#include "data/batch.h"
#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace tablas::liquidacion {
namespace {

using reglas::kCantidadImportes;
using reglas::kImportes;

// The rule table's column names and aliases are plain C strings, taken here as Latin-1.
QString nombre(const char* n) { return QString::fromLatin1(n); }

using L = LineaLiquidacion;
// Binds the table's columns in order: periodo, cuil, one column per amount under its column name,
// then enviado. Each lambda captures its index by value, so amount i always reads into and writes
// from importes[i].
db::RowBinding<L> columnasLinea() {
    std::vector<db::RowBinding<L>::Column> c{{"periodo", &L::periodo}, {"cuil", &L::cuil}};
    for (std::size_t i = 0; i < kCantidadImportes; ++i)
        c.push_back({nombre(kImportes[i].columna),
                     db::RowBinding<L>::Via<std::optional<db::Money>>([i](L & l) -> auto& { return l.importes[i]; })});
    c.push_back({"enviado", &L::enviado});
    return db::RowBinding<L>(std::move(c));
}
// Built once and shared by delPeriodo, delPeriodoConLegajo and agregar.
const db::RowBinding<L> kColumnas = columnasLinea();

// The period's sums, each under its amount's alias, then the columns given.
using S = PeriodoSumado;
// Only amounts with deposita set get a column, so the other entries of sumas are left as
// default-constructed. The same nulos rule applies to every sum column.
db::RowBinding<S> columnasSumas(db::Null nulos, std::vector<db::RowBinding<S>::Column> despues) {
    std::vector<db::RowBinding<S>::Column> c{{"periodo", &S::periodo}, {"importe", &S::importe}};
    for (std::size_t i = 0; i < kCantidadImportes; ++i)
        if (kImportes[i].deposita)
            c.push_back({nombre(kImportes[i].alias),
                         db::RowBinding<S>::Via<db::Money>([i](S & p) -> auto& { return p.sumas[i]; }), nulos});
    c.insert(c.end(), despues.begin(), despues.end());
    return db::RowBinding<S>(std::move(c));
}
// kSumas serves sumasPorPeriodo. kResumen adds the extra columns of periodosConSumas, where the
// count aliased "n" fills lineas.
const db::RowBinding<S> kSumas = columnasSumas(db::kNullReadsEmpty, {});
const db::RowBinding<S> kResumen =
    columnasSumas(db::kNullReadsEmpty, {{"enviado", &S::enviado},
                                        {"fecha_envio", &S::fecha_envio, db::kNullReadsEmpty},
                                        {"impresion", &S::impresion},
                                        {"n", &S::lineas}});

}  // namespace

namespace sql {

// Placeholders follow the table's column order: periodo, cuil, one per amount alias, then a
// literal 0 for enviado, so every inserted line is stored as not sent. With two amounts aliased a
// and b this gives `insert into "liquidacion" values(:p,:c,:a,:b,0)`.
QString insertar() {
    QString valores = QStringLiteral(":p,:c");
    for (const reglas::NombreImporte& n : kImportes) valores += QStringLiteral(",:") + nombre(n.alias);
    return QStringLiteral("insert into \"liquidacion\" values(") + valores + QStringLiteral(",0)");
}

// Correlated subqueries run once per row of "enviado", so a period with no lines still appears,
// with coalesce giving 0 for each sum and count giving 0.
QString periodosConSumas() {
    QString texto =
        QStringLiteral("select e.\"periodo\", e.\"importe\", e.\"enviado\", e.\"fecha_envio\", e.\"impresion\", ");
    for (const reglas::NombreImporte& n : kImportes)
        if (n.deposita)
            texto +=
                QStringLiteral(
                    "(select coalesce(sum(l.\"%1\"), 0) from \"liquidacion\" l where l.\"periodo\" = e.\"periodo\") "
                    "as \"%2\", ")
                    .arg(nombre(n.columna), nombre(n.alias));
    return texto + QStringLiteral(
                       "(select count(*) from \"liquidacion\" l where l.\"periodo\" = e.\"periodo\") as \"n\" "
                       "from \"enviado\" e");
}

// The inner join drops periods without lines. A sum over values that are all null comes back null,
// which kSumas reads as empty.
QString sumasPorPeriodo() {
    QStringList sumas{QStringLiteral("select e.\"periodo\""), QStringLiteral("e.\"importe\"")};
    for (const reglas::NombreImporte& n : kImportes)
        if (n.deposita) sumas << QStringLiteral("sum(l.\"%1\") as \"%2\"").arg(nombre(n.columna), nombre(n.alias));
    return sumas.join(QStringLiteral(", ")) +
           QStringLiteral(
               " from \"enviado\" e join \"liquidacion\" l on l.\"periodo\" = e.\"periodo\" "
               "group by e.\"periodo\", e.\"importe\"");
}

}  // namespace sql

std::vector<LineaLiquidacion> delPeriodo(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"liquidacion\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    // `select *` is mapped by column name through kColumnas.
    return kColumnas.readAll(st);
}

std::vector<LineaConLegajo> delPeriodoConLegajo(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.add(QStringLiteral("select lq.*,l.\"nombre\",l.\"afiliado\" "));
    st.add(QStringLiteral("from \"liquidacion\" lq "));
    // The left join keeps a line whose CUIL has no row in "legajos". Its nombre and afiliado then
    // come back null, and afiliado becomes nullopt.
    st.add(QStringLiteral("left join \"legajos\" l on l.\"cuil\" = lq.\"cuil\" "));
    st.add(QStringLiteral("where lq.\"periodo\" = :p "));
    st.add(QStringLiteral("order by lq.\"cuil\""));
    st.setString(QStringLiteral("p"), periodo);
    std::vector<LineaConLegajo> out;
    for (st.execute(); !st.eof(); st.next()) {
        const db::Field afiliado = st.field(QStringLiteral("afiliado"));
        // Each row's line part is read with the shared binding, the joined columns separately.
        out.push_back({kColumnas.read(st), st.field(QStringLiteral("nombre")).asString(),
                       afiliado.isNull() ? std::nullopt : std::optional<qint64>(afiliado.asInteger())});
    }
    st.close();
    return out;
}

void borrarPeriodo(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    // Removes every line of the period. A period with no lines deletes nothing.
    st.setSql(QStringLiteral("delete from \"liquidacion\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
}

void agregar(db::Transaction& tx, const std::vector<LineaLiquidacion>& lineas) {
    // The parameter list and the column list are built in the same order as the placeholders of
    // sql::insertar. batchRow takes the line's values for exactly these columns, so enviado comes
    // only from the literal 0.
    std::vector<db::BatchColumn> parametros{{QStringLiteral("p"), QStringLiteral("varchar(4)")},
                                            {QStringLiteral("c"), QStringLiteral("varchar(11)")}};
    QStringList columnas{QStringLiteral("periodo"), QStringLiteral("cuil")};
    for (const reglas::NombreImporte& n : kImportes) {
        // Amounts are sent with the table's numeric(18,4) type.
        parametros.push_back({nombre(n.alias), QStringLiteral("numeric(18,4)")});
        columnas << nombre(n.columna);
    }
    db::Statement st(tx.database(), tx);
    db::Batch insertar(st, parametros, sql::insertar());
    for (const LineaLiquidacion& l : lineas) insertar.add(kColumnas.batchRow(l, columnas));
    insertar.finish();
}

std::vector<PeriodoSumado> periodosConSumas(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(sql::periodosConSumas());
    return kResumen.readAll(st);
}

std::vector<PeriodoSumado> sumasPorPeriodo(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(sql::sumasPorPeriodo());
    return kSumas.readAll(st);
}

}  // namespace tablas::liquidacion
