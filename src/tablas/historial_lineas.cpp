/*
 * Wraps "historial_lineas" with a column binding whose amount columns come from reglas::kImportes.
 * Lines enter in one of two ways: agregar sends given rows in blocks, and copiarDeLiquidacion
 * copies a period's settlement lines in a single statement. sumar totals a sending's lines so a
 * copy can be checked, and descartarSinConfirmar removes the lines this same transaction wrote.
 * delEnvio and deCuil read lines back.
 */
#include "tablas/historial_lineas.h"

#include "data/batch.h"
#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace historial_lineas {

namespace {

// Amount columns here take their names from kImportes[i].columna, after the five fixed columns and
// in kImportes order.
db::RowBinding<HistorialLinea> columnas() {
    std::vector<db::RowBinding<HistorialLinea>::Column> c{{"periodo", &HistorialLinea::periodo},
                                                          {"numero", &HistorialLinea::numero},
                                                          {"cuil", &HistorialLinea::cuil},
                                                          {"nombre", &HistorialLinea::nombre},
                                                          {"afiliado", &HistorialLinea::afiliado, db::kNullReadsEmpty}};
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
        c.push_back(
            {QLatin1String(reglas::kImportes[i].columna),
             db::RowBinding<HistorialLinea>::Via<db::Money>([i](HistorialLinea & f) -> auto& { return f.importes[i]; }),
             db::kNullReadsEmpty});
    return db::RowBinding<HistorialLinea>(std::move(c));
}
const db::RowBinding<HistorialLinea> kColumnas = columnas();

}  // namespace

void agregar(db::Transaction& tr, const std::vector<HistorialLinea>& filas) {
    // A block of rows a request: one request per row costs more than the whole sending's mark.
    db::Statement st(tr.database(), tr);
    // The parameter list must match the insert's positional values: five fixed columns, then each
    // amount's alias as numeric(18,4), in kImportes order.
    std::vector<db::BatchColumn> parametros{
        {"p", "varchar(4)"}, {"n", "integer"}, {"c", "varchar(11)"}, {"nom", "varchar(40)"}, {"af", "integer"}};
    QString valores = QStringLiteral(":p,:n,:c,:nom,:af");
    for (const reglas::NombreImporte& n : reglas::kImportes) {
        parametros.push_back({n.alias, "numeric(18,4)"});
        valores += QStringLiteral(",:") + QLatin1String(n.alias);
    }
    db::Batch lote(st, parametros, QStringLiteral("insert into \"historial_lineas\" values(") + valores + u')');
    QStringList columnas;
    // The batch row takes its values in the binding's column order, which is the same order as the
    // parameters above.
    for (const auto& c : kColumnas.columns()) columnas << c.name;
    for (const HistorialLinea& f : filas) lote.add(kColumnas.batchRow(f, columnas));
    lote.finish();
}

void copiarDeLiquidacion(db::Transaction& tr, const QString& periodo, int numero) {
    db::Statement st(tr.database(), tr);
    QString importes;
    for (const reglas::NombreImporte& n : reglas::kImportes)
        importes += QStringLiteral(", coalesce(lq.\"%1\", 0)").arg(QLatin1String(n.columna));
    // The left join keeps a settlement line whose CUIL has no employee record; that line is copied
    // with name '' and member flag 0. The CUIL is stored trimmed.
    st.setSql(
        QStringLiteral(
            "insert into \"historial_lineas\" select :p, :n, trim(lq.\"cuil\"), coalesce(trim(l.\"nombre\"), ''), "
            "coalesce(l.\"afiliado\", 0)") +
        importes +
        QStringLiteral(" from \"liquidacion\" lq left join \"legajos\" l on l.\"cuil\" = lq.\"cuil\" "
                       "where lq.\"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.setInteger(QStringLiteral("n"), numero);
    st.execute();
}

// Totals one sending with a single aggregate query. Every sum is wrapped in coalesce, so a sending
// with no lines gives 0 lines, 0 flags and zero sums rather than nulls.
Suma sumar(db::Transaction& tr, const QString& periodo, int numero) {
    db::Statement st(tr.database(), tr);
    QString sumas;
    for (const reglas::NombreImporte& n : reglas::kImportes)
        sumas += QStringLiteral(", coalesce(sum(\"%1\"), 0) as \"%2\"")
                     .arg(QLatin1String(n.columna), QLatin1String(n.alias));
    st.setSql(QStringLiteral("select count(*) as \"n\", coalesce(sum(\"afiliado\"), 0) as \"af\"") + sumas +
              QStringLiteral(" from \"historial_lineas\" where \"periodo\" = :p and \"numero\" = :n"));
    st.setString(QStringLiteral("p"), periodo);
    st.setInteger(QStringLiteral("n"), numero);
    st.execute();
    const auto campo = [&st](const char* n) { return st.field(QLatin1String(n)); };
    // afiliados is the sum of the stored member flags, not a count of rows.
    Suma suma{int(campo("n").asInteger()), int(campo("af").asInteger()), {}};
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
        suma.sumas[i] = campo(reglas::kImportes[i].alias).asMoney();
    return suma;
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
