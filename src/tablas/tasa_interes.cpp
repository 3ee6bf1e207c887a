/*
 * Reads, upserts and deletes rows of "tasa_interes", each keyed by its "desde" date, on the
 * caller's transaction. kColumnas binds desde, tasa and fuente, which is the order of the
 * positional values in grabar. Nothing here commits.
 */
#include "tablas/tasa_interes.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace tasa_interes {
namespace {
const db::RowBinding<TasaInteres> kColumnas{
    {"desde", &TasaInteres::desde}, {"tasa", &TasaInteres::tasa}, {"fuente", &TasaInteres::fuente}};
}  // namespace

std::vector<TasaInteres> leerTodas(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"tasa_interes\" order by \"desde\""));
    return kColumnas.readAll(st);
}

void grabar(db::Transaction& tr, const TasaInteres& fila) {
    db::Statement st(tr.database(), tr);
    // Without a `matching` clause, Firebird's update or insert matches on the primary key, so a
    // row with the same key is overwritten.
    st.setSql(QStringLiteral("update or insert into \"tasa_interes\" values (:d,:t,:f)"));
    kColumnas.bind(st, fila);
    st.execute();
}

void borrar(db::Transaction& tr, const QDate& desde) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("delete from \"tasa_interes\" where \"desde\" = :d"));
    // A date with no row deletes nothing.
    st.setDate(QStringLiteral("d"), desde);
    st.execute();
}

}  // namespace tasa_interes
