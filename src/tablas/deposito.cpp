/*
 * Reads and writes the deposit day of each period in "deposito" within the caller's transaction.
 * All four functions share one binding of the two columns.
 */
#include "tablas/deposito.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace deposito {

namespace {
// The order matters: registrar inserts by position, period first.
const db::RowBinding<Deposito> kColumnas{{"periodo", &Deposito::periodo}, {"fecha", &Deposito::fecha}};
}  // namespace

std::vector<Deposito> leerTodas(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"deposito\" order by \"periodo\""));
    return kColumnas.readAll(st);
}

std::optional<QDate> fechaDe(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"deposito\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    std::optional<QDate> fecha;
    // A period with no row yields nothing rather than a null date.
    if (st.recordCount() > 0) fecha = kColumnas.read(st).fecha;
    st.close();
    return fecha;
}

void registrar(db::Transaction& tr, const Deposito& fila) {
    db::Statement st(tr.database(), tr);
    // Keyed on the primary key, so a second call for the same period replaces its day.
    st.setSql(QStringLiteral("update or insert into \"deposito\" values (:p,:f)"));
    kColumnas.bind(st, fila);
    st.execute();
}

void anular(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("delete from \"deposito\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
}

}  // namespace deposito
