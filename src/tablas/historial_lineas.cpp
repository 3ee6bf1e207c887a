#include "tablas/historial_lineas.h"

#include "data/batch.h"
#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace historial_lineas {

namespace {

const db::RowBinding<HistorialLinea> kColumnas{{"periodo", &HistorialLinea::periodo},
                                               {"numero", &HistorialLinea::numero},
                                               {"cuil", &HistorialLinea::cuil},
                                               {"nombre", &HistorialLinea::nombre},
                                               {"afiliado", &HistorialLinea::afiliado},
                                               {"sueldo", &HistorialLinea::sueldo},
                                               {"cuota_sindical", &HistorialLinea::cuota_sindical},
                                               {"contribucion_solidaria", &HistorialLinea::contribucion_solidaria},
                                               {"servicios", &HistorialLinea::servicios},
                                               {"ajustes", &HistorialLinea::ajustes}};

}  // namespace

void agregar(db::Transaction& tr, const std::vector<HistorialLinea>& filas) {
    // A block of rows a request: one request per row costs more than the whole sending's mark.
    db::Statement st(tr.database(), tr);
    db::Batch lote(st,
                   {{"p", "varchar(4)"},
                    {"n", "integer"},
                    {"c", "varchar(11)"},
                    {"nom", "varchar(40)"},
                    {"af", "integer"},
                    {"s", "numeric(18,4)"},
                    {"cs", "numeric(18,4)"},
                    {"csol", "numeric(18,4)"},
                    {"serv", "numeric(18,4)"},
                    {"aj", "numeric(18,4)"}},
                   QStringLiteral("insert into \"historial_lineas\" values(:p,:n,:c,:nom,:af,:s,:cs,:csol,:serv,:aj)"));
    QStringList columnas;
    for (const auto& c : kColumnas.columns()) columnas << c.name;
    for (const HistorialLinea& f : filas) lote.add(kColumnas.batchRow(f, columnas));
    lote.finish();
}

void copiarDeLiquidacion(db::Transaction& tr, const QString& periodo, int numero) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "insert into \"historial_lineas\" select :p, :n, trim(lq.\"cuil\"), coalesce(trim(l.\"nombre\"), ''), "
        "coalesce(l.\"afiliado\", 0), coalesce(lq.\"sueldo\", 0), coalesce(lq.\"cuota_sindical\", 0), "
        "coalesce(lq.\"contribucion_solidaria\", 0), coalesce(lq.\"servicios\", 0), coalesce(lq.\"ajustes\", 0) "
        "from \"liquidacion\" lq left join \"legajos\" l on l.\"cuil\" = lq.\"cuil\" where lq.\"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.setInteger(QStringLiteral("n"), numero);
    st.execute();
}

Suma sumar(db::Transaction& tr, const QString& periodo, int numero) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "select count(*) as \"n\", coalesce(sum(\"afiliado\"), 0) as \"af\", coalesce(sum(\"sueldo\"), 0) as \"s\", "
        "coalesce(sum(\"cuota_sindical\"), 0) as \"cs\", coalesce(sum(\"contribucion_solidaria\"), 0) as \"csol\", "
        "coalesce(sum(\"servicios\"), 0) as \"serv\", coalesce(sum(\"ajustes\"), 0) as \"aj\" "
        "from \"historial_lineas\" where \"periodo\" = :p and \"numero\" = :n"));
    st.setString(QStringLiteral("p"), periodo);
    st.setInteger(QStringLiteral("n"), numero);
    st.execute();
    const auto campo = [&st](const char* n) { return st.field(QLatin1String(n)); };
    return {int(campo("n").asInteger()), int(campo("af").asInteger()), campo("s").asMoney(), campo("cs").asMoney(),
            campo("csol").asMoney(),     campo("serv").asMoney(),      campo("aj").asMoney()};
}

void descartarSinConfirmar(db::Transaction& tr, const QString& periodo, int numero) {
    db::Statement st(tr.database(), tr);
    st.setSql(
        QStringLiteral("delete from \"historial_lineas\" where \"periodo\" = :p and \"numero\" = :n and "
                       "rdb$record_version = current_transaction"));
    st.setString(QStringLiteral("p"), periodo);
    st.setInteger(QStringLiteral("n"), numero);
    st.execute();
}

std::vector<HistorialLinea> delEnvio(db::Transaction& tr, const QString& periodo, int numero) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "select * from \"historial_lineas\" where \"periodo\" = :p and \"numero\" = :n order by \"cuil\""));
    st.setString(QStringLiteral("p"), periodo);
    st.setInteger(QStringLiteral("n"), numero);
    return kColumnas.readAll(st);
}

std::vector<HistorialLinea> deCuil(db::Transaction& tr, const QString& cuil) {
    db::Statement st(tr.database(), tr);
    st.setSql(
        QStringLiteral("select * from \"historial_lineas\" where \"cuil\" = :c order by \"periodo\", \"numero\""));
    st.setString(QStringLiteral("c"), cuil);
    return kColumnas.readAll(st);
}

}  // namespace historial_lineas
