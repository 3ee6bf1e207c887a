#include "tablas/historial_envios.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace historial_envios {

namespace {

db::RowBinding<Fila> columnas() {
    std::vector<db::RowBinding<Fila>::Column> c{{"periodo", &Fila::periodo},
                                                {"numero", &Fila::numero},
                                                {"fecha", &Fila::fecha},
                                                {"legajos", &Fila::legajos, db::kNullReadsEmpty},
                                                {"lineas", &Fila::lineas, db::kNullReadsEmpty}};
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
        c.push_back({QLatin1String(reglas::kImportes[i].columnaEnvio),
                     db::RowBinding<Fila>::Via<db::Money>([i](Fila & f) -> auto& { return f.sumas[i]; }),
                     db::kNullReadsEmpty});
    c.push_back({"archivo", &Fila::archivo});
    c.push_back({"sha256", &Fila::sha256});
    return db::RowBinding<Fila>(std::move(c));
}
const db::RowBinding<Fila> kColumnas = columnas();

}  // namespace

int siguienteNumero(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral(
        "select coalesce(max(\"numero\"), 0) + 1 as \"n\" from \"historial_envios\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    return int(st.field(QStringLiteral("n")).asInteger());
}

void agregar(db::Transaction& tr, const Fila& f) {
    db::Statement st(tr.database(), tr);
    // The sums' parameters are named as the union's log row names them.
    QString sumas;
    for (const reglas::NombreImporte& n : reglas::kImportes) sumas += QStringLiteral(",:") + QLatin1String(n.registro);
    st.setSql(QStringLiteral("insert into \"historial_envios\" values(:p,:n,:f,:leg,:lin") + sumas +
              QStringLiteral(",:arch,:sha)"));
    kColumnas.bind(st, f);
    st.execute();
}

std::vector<Fila> delPeriodo(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"historial_envios\" where \"periodo\" = :p order by \"numero\""));
    st.setString(QStringLiteral("p"), periodo);
    return kColumnas.readAll(st);
}

std::vector<Fila> todos(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"historial_envios\" order by \"periodo\", \"numero\""));
    return kColumnas.readAll(st);
}

std::optional<Fila> buscar(db::Transaction& tr, const QString& periodo, int numero) {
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
