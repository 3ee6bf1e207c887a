/*
 * Reads and replaces the single company row of "empresa" in the caller's transaction, through one
 * binding of its six columns.
 */
#include "tablas/empresa.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace tablas::empresa {
namespace {

const db::RowBinding<Empresa> kColumnas{{"cuit", &Empresa::cuit},           {"nombre", &Empresa::nombre},
                                        {"domicilio", &Empresa::domicilio}, {"localidad", &Empresa::localidad},
                                        {"telefono", &Empresa::telefono},   {"email", &Empresa::email}};

}  // namespace

std::optional<Empresa> leer(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"empresa\""));
    st.execute();
    // Only the first row is read, even when several exist.
    if (st.recordCount() == 0) return std::nullopt;
    Empresa e = kColumnas.read(st);
    st.close();
    return e;
}

QStringList cuits(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select \"cuit\" from \"empresa\""));
    QStringList out;
    // Every row is collected, unlike leer.
    for (st.execute(); !st.eof(); st.next()) out << st.field(QStringLiteral("cuit")).asString();
    st.close();
    return out;
}

void reemplazar(db::Transaction& tx, const Empresa& e) {
    db::Statement st(tx.database(), tx);
    // Delete and insert share tx: a rollback keeps the old row, and a commit brings the new one in
    // its place.
    st.setSql(QStringLiteral("delete from \"empresa\""));
    st.execute();
    st.close();
    st.setSql(QStringLiteral("insert into \"empresa\" values(:c,:n,:d,:l,:t,:m)"));
    // Bound by position, so kColumnas must follow the table's order.
    kColumnas.bind(st, e);
    st.execute();
    st.close();
}

}  // namespace tablas::empresa
