#include "tablas/liquidacion.h"

#include "data/batch.h"
#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace tablas::liquidacion {
namespace {

using L = LineaLiquidacion;
const db::RowBinding<L> kColumnas{{"periodo", &L::periodo},
                                  {"cuil", &L::cuil},
                                  {"sueldo", &L::sueldo},
                                  {"cuota_sindical", &L::cuota_sindical},
                                  {"contribucion_solidaria", &L::contribucion_solidaria},
                                  {"servicios", &L::servicios},
                                  {"ajustes", &L::ajustes},
                                  {"enviado", &L::enviado}};

using S = PeriodoSumado;
const db::RowBinding<S> kSumas{{"periodo", &S::periodo},
                               {"importe", &S::importe},
                               {"cs", &S::cuota_sindical, db::kNullReadsEmpty},
                               {"csol", &S::contribucion_solidaria, db::kNullReadsEmpty},
                               {"serv", &S::servicios, db::kNullReadsEmpty},
                               {"aj", &S::ajustes, db::kNullReadsEmpty}};
const db::RowBinding<S> kResumen{{"periodo", &S::periodo},     {"importe", &S::importe},
                                 {"cs", &S::cuota_sindical},   {"csol", &S::contribucion_solidaria},
                                 {"serv", &S::servicios},      {"aj", &S::ajustes},
                                 {"enviado", &S::enviado},     {"fecha_envio", &S::fecha_envio, db::kNullReadsEmpty},
                                 {"impresion", &S::impresion}, {"n", &S::lineas}};

}  // namespace

std::vector<LineaLiquidacion> delPeriodo(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"liquidacion\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    return kColumnas.readAll(st);
}

std::vector<LineaConLegajo> delPeriodoConLegajo(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.add(QStringLiteral("select lq.*,l.\"nombre\",l.\"afiliado\" "));
    st.add(QStringLiteral("from \"liquidacion\" lq "));
    st.add(QStringLiteral("left join \"legajos\" l on l.\"cuil\" = lq.\"cuil\" "));
    st.add(QStringLiteral("where lq.\"periodo\" = :p "));
    st.add(QStringLiteral("order by lq.\"cuil\""));
    st.setString(QStringLiteral("p"), periodo);
    std::vector<LineaConLegajo> out;
    for (st.execute(); !st.eof(); st.next()) {
        const db::Field afiliado = st.field(QStringLiteral("afiliado"));
        out.push_back({kColumnas.read(st), st.field(QStringLiteral("nombre")).asString(),
                       afiliado.isNull() ? std::nullopt : std::optional<qint64>(afiliado.asInteger())});
    }
    st.close();
    return out;
}

void borrarPeriodo(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("delete from \"liquidacion\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
}

void agregar(db::Transaction& tx, const std::vector<LineaLiquidacion>& lineas) {
    db::Statement st(tx.database(), tx);
    db::Batch insertar(st,
                       {{QStringLiteral("p"), QStringLiteral("varchar(4)")},
                        {QStringLiteral("c"), QStringLiteral("varchar(11)")},
                        {QStringLiteral("s"), QStringLiteral("numeric(18,4)")},
                        {QStringLiteral("cs"), QStringLiteral("numeric(18,4)")},
                        {QStringLiteral("csol"), QStringLiteral("numeric(18,4)")},
                        {QStringLiteral("serv"), QStringLiteral("numeric(18,4)")},
                        {QStringLiteral("aj"), QStringLiteral("numeric(18,4)")}},
                       QStringLiteral("insert into \"liquidacion\" values(:p,:c,:s,:cs,:csol,:serv,:aj,0)"));
    const QStringList columnas{QStringLiteral("periodo"),
                               QStringLiteral("cuil"),
                               QStringLiteral("sueldo"),
                               QStringLiteral("cuota_sindical"),
                               QStringLiteral("contribucion_solidaria"),
                               QStringLiteral("servicios"),
                               QStringLiteral("ajustes")};
    for (const LineaLiquidacion& l : lineas) insertar.add(kColumnas.batchRow(l, columnas));
    insertar.finish();
}

std::vector<PeriodoSumado> periodosConSumas(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(
        QStringLiteral("select e.\"periodo\", e.\"importe\", e.\"enviado\", e.\"fecha_envio\", e.\"impresion\", "
                       "(select coalesce(sum(l.\"cuota_sindical\"), 0) from \"liquidacion\" l where l.\"periodo\" = "
                       "e.\"periodo\") as \"cs\", "
                       "(select coalesce(sum(l.\"contribucion_solidaria\"), 0) from \"liquidacion\" l where "
                       "l.\"periodo\" = e.\"periodo\") as \"csol\", "
                       "(select coalesce(sum(l.\"servicios\"), 0) from \"liquidacion\" l where l.\"periodo\" = "
                       "e.\"periodo\") as \"serv\", "
                       "(select coalesce(sum(l.\"ajustes\"), 0) from \"liquidacion\" l where l.\"periodo\" = "
                       "e.\"periodo\") as \"aj\", "
                       "(select count(*) from \"liquidacion\" l where l.\"periodo\" = e.\"periodo\") as \"n\" "
                       "from \"enviado\" e"));
    return kResumen.readAll(st);
}

std::vector<PeriodoSumado> sumasPorPeriodo(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral(
        "select e.\"periodo\", e.\"importe\", sum(l.\"cuota_sindical\") as \"cs\", "
        "sum(l.\"contribucion_solidaria\") as \"csol\", sum(l.\"servicios\") as \"serv\", "
        "sum(l.\"ajustes\") as \"aj\" from \"enviado\" e join \"liquidacion\" l on l.\"periodo\" = e.\"periodo\" "
        "group by e.\"periodo\", e.\"importe\""));
    return kSumas.readAll(st);
}

}  // namespace tablas::liquidacion
