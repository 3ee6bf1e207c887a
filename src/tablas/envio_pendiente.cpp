#include "tablas/envio_pendiente.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace envio_pendiente {

namespace {

const db::RowBinding<EnvioPendiente> kColumnas{{"periodo", &EnvioPendiente::periodo},
                                               {"numero", &EnvioPendiente::numero},
                                               {"transaccion", &EnvioPendiente::transaccion},
                                               {"cuit", &EnvioPendiente::cuit},
                                               {"fecha", &EnvioPendiente::fecha},
                                               {"sha256", &EnvioPendiente::sha256}};

}  // namespace

void agregar(db::Transaction& tr, const EnvioPendiente& f) {
    db::Statement st(tr.database(), tr);
    // The insert names no columns, so its six parameters must follow the table's own column order,
    // which is the order kColumnas lists them in.
    st.setSql(QStringLiteral("insert into \"envio_pendiente\" values(:p,:n,:t,:c,:f,:sha)"));
    kColumnas.bind(st, f);
    st.execute();
}

void quitar(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    // Deletes every pending row of the period; a period with no pending row deletes nothing and
    // raises nothing here.
    st.setSql(QStringLiteral("delete from \"envio_pendiente\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
}

std::vector<EnvioPendiente> todos(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    // Ordered by the sending's time only, so the oldest cut-off sending comes first; rows with the
    // same time come in no fixed order.
    st.setSql(QStringLiteral("select * from \"envio_pendiente\" order by \"fecha\""));
    return kColumnas.readAll(st);
}

}  // namespace envio_pendiente
