/*
 * Wraps the "historial_boletas" table in an insert and two ordered reads, all through one column
 * binding. Each statement runs in the caller's transaction. Nothing here updates or deletes a slip
 * row.
 */
#include "tablas/historial_boletas.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace historial_boletas {
namespace {
// Key and date columns are bound plainly; only the amount and the complementary flag carry
// db::kNullReadsEmpty.
const db::RowBinding<HistorialBoleta> kColumnas{
    {"periodo", &HistorialBoleta::periodo},
    {"numero", &HistorialBoleta::numero},
    {"fecha", &HistorialBoleta::fecha},
    {"importe", &HistorialBoleta::importe, db::kNullReadsEmpty},
    {"complementaria", &HistorialBoleta::complementaria, db::kNullReadsEmpty}};
}  // namespace

void agregar(db::Transaction& tr, const HistorialBoleta& f) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("insert into \"historial_boletas\" values(:p,:n,:f,:i,:c)"));
    kColumnas.bind(st, f);
    st.execute();
}

std::vector<HistorialBoleta> delPeriodo(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    // Sorted by time, then by sending number, so two slips saved at the same instant still come in
    // a fixed order.
    st.setSql(
        QStringLiteral("select * from \"historial_boletas\" where \"periodo\" = :p order by \"fecha\", \"numero\""));
    st.setString(QStringLiteral("p"), periodo);
    return kColumnas.readAll(st);
}

std::vector<HistorialBoleta> todas(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    // Sorted across all periods by time alone, so the slips of different periods are interleaved,
    // not grouped.
    st.setSql(QStringLiteral("select * from \"historial_boletas\" order by \"fecha\", \"numero\""));
    return kColumnas.readAll(st);
}

}  // namespace historial_boletas
