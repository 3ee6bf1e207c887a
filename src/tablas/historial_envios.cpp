#include "tablas/historial_envios.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace historial_envios {

namespace {

const db::RowBinding<HistorialEnvio> kColumnas{
    {"periodo", &HistorialEnvio::periodo},     {"numero", &HistorialEnvio::numero},
    {"fecha", &HistorialEnvio::fecha},         {"legajos", &HistorialEnvio::legajos},
    {"lineas", &HistorialEnvio::lineas},       {"sueldos", &HistorialEnvio::sueldos},
    {"cuotas", &HistorialEnvio::cuotas},       {"contribuciones", &HistorialEnvio::contribuciones},
    {"servicios", &HistorialEnvio::servicios}, {"ajustes", &HistorialEnvio::ajustes},
    {"archivo", &HistorialEnvio::archivo},     {"sha256", &HistorialEnvio::sha256}};

}  // namespace

int siguienteNumero(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "select coalesce(max(\"numero\"), 0) + 1 as \"n\" from \"historial_envios\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    return int(st.field(QStringLiteral("n")).asInteger());
}

void agregar(db::Transaction& tr, const HistorialEnvio& f) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "insert into \"historial_envios\" values(:p,:n,:f,:leg,:lin,:sdo,:cta,:con,:serv,:aj,:arch,:sha)"));
    kColumnas.bind(st, f);
    st.execute();
}

std::vector<HistorialEnvio> delPeriodo(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"historial_envios\" where \"periodo\" = :p order by \"numero\""));
    st.setString(QStringLiteral("p"), periodo);
    return kColumnas.readAll(st);
}

std::vector<HistorialEnvio> todos(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"historial_envios\" order by \"periodo\", \"numero\""));
    return kColumnas.readAll(st);
}

std::optional<HistorialEnvio> buscar(db::Transaction& tr, const QString& periodo, int numero) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"historial_envios\" where \"periodo\" = :p and \"numero\" = :n"));
    st.setString(QStringLiteral("p"), periodo);
    st.setInteger(QStringLiteral("n"), numero);
    st.execute();
    if (st.eof()) return std::nullopt;
    return kColumnas.read(st);
}

std::vector<Resumen> resumenPorPeriodo(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "select \"periodo\", count(*) as \"envios\", max(\"fecha\") as \"ultimo\" from \"historial_envios\" "
        "group by \"periodo\""));
    st.execute();
    std::vector<Resumen> out;
    for (; !st.eof(); st.next())
        out.push_back({st.field(QStringLiteral("periodo")).asString(),
                       int(st.field(QStringLiteral("envios")).asInteger()),
                       st.field(QStringLiteral("ultimo")).asDateTime()});
    return out;
}

}  // namespace historial_envios
