/*
 * Builds one column binding for "historial_envios" when the program starts, with one sum column
 * per entry of reglas::kImportes. Every insert and full-row read below goes through it.
 * siguienteNumero gives a period's next sending number from its existing rows. resumenPorPeriodo
 * reads its grouped columns by hand, since they are not table columns.
 */
#include "tablas/historial_envios.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace historial_envios {

namespace {

// Column order: the five fixed columns, then one sum per amount in kImportes order, then the file
// name and digest. The positional insert in agregar assumes this same order.
db::RowBinding<HistorialEnvio> columnas() {
    std::vector<db::RowBinding<HistorialEnvio>::Column> c{{"periodo", &HistorialEnvio::periodo},
                                                          {"numero", &HistorialEnvio::numero},
                                                          {"fecha", &HistorialEnvio::fecha},
                                                          {"legajos", &HistorialEnvio::legajos, db::kNullReadsEmpty},
                                                          {"lineas", &HistorialEnvio::lineas, db::kNullReadsEmpty}};
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
        c.push_back(
            {QLatin1String(reglas::kImportes[i].columnaEnvio),
             db::RowBinding<HistorialEnvio>::Via<db::Money>([i](HistorialEnvio & f) -> auto& { return f.sumas[i]; }),
             db::kNullReadsEmpty});
    c.push_back({"archivo", &HistorialEnvio::archivo});
    c.push_back({"sha256", &HistorialEnvio::sha256});
    return db::RowBinding<HistorialEnvio>(std::move(c));
}
// Built once at namespace scope and shared, read-only, by every function below.
const db::RowBinding<HistorialEnvio> kColumnas = columnas();

}  // namespace

int siguienteNumero(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    // With no row for the period, max is null and coalesce turns it into 0, so the first sending
    // is 1. With sendings 1 and 2 already saved, the result is 3.
    st.setSql(QStringLiteral(
        "select coalesce(max(\"numero\"), 0) + 1 as \"n\" from \"historial_envios\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    return int(st.field(QStringLiteral("n")).asInteger());
}

void agregar(db::Transaction& tr, const HistorialEnvio& f) {
    db::Statement st(tr.database(), tr);
    // The sums' parameters are named as the union's log row names them.
    QString sumas;
    // Adds ",:x" for each amount in kImportes order. With two amounts A and B, the text ends
    // "…:lin,:A,:B,:arch,:sha)".
    for (const reglas::NombreImporte& n : reglas::kImportes) sumas += QStringLiteral(",:") + QLatin1String(n.registro);
    st.setSql(QStringLiteral("insert into \"historial_envios\" values(:p,:n,:f,:leg,:lin") + sumas +
              QStringLiteral(",:arch,:sha)"));
    kColumnas.bind(st, f);
    st.execute();
}

std::vector<HistorialEnvio> delPeriodo(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    // Sorted by number, which is the order the sendings were saved in.
    st.setSql(QStringLiteral("select * from \"historial_envios\" where \"periodo\" = :p order by \"numero\""));
    st.setString(QStringLiteral("p"), periodo);
    return kColumnas.readAll(st);
}

std::vector<HistorialEnvio> todos(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    // Sorted by the period as text, then by sending number.
    st.setSql(QStringLiteral("select * from \"historial_envios\" order by \"periodo\", \"numero\""));
    return kColumnas.readAll(st);
}

std::optional<HistorialEnvio> buscar(db::Transaction& tr, const QString& periodo, int numero) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"historial_envios\" where \"periodo\" = :p and \"numero\" = :n"));
    st.setString(QStringLiteral("p"), periodo);
    st.setInteger(QStringLiteral("n"), numero);
    st.execute();
    // No row right after execute means no sending has that period and number.
    if (st.eof()) return std::nullopt;
    return kColumnas.read(st);
}

std::vector<Resumen> resumenPorPeriodo(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    // Gives one row per period with at least one sending; a period without sendings is absent.
    // With no order by, the periods come in no fixed order.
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
