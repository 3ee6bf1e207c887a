#include "tablas/empresa.h"

#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/fila.h"

namespace tablas::empresa {

std::optional<Empresa> leer(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"empresa\""));
    st.execute();
    if (st.recordCount() == 0) return std::nullopt;
    using namespace fila;
    Empresa e{texto(st, "cuit"),      texto(st, "nombre"),   texto(st, "domicilio"),
              texto(st, "localidad"), texto(st, "telefono"), texto(st, "email")};
    st.close();
    return e;
}

QStringList cuits(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select \"cuit\" from \"empresa\""));
    QStringList out;
    for (st.execute(); !st.eof(); st.next()) out << st.field(QStringLiteral("cuit")).asString();
    st.close();
    return out;
}

void reemplazar(db::Transaction& tx, const Empresa& e) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("delete from \"empresa\""));
    st.execute();
    st.close();
    st.setSql(QStringLiteral("insert into \"empresa\" values(:c,:n,:d,:l,:t,:m)"));
    st.setString(QStringLiteral("c"), e.cuit);
    st.setString(QStringLiteral("n"), e.nombre);
    st.setString(QStringLiteral("d"), e.domicilio);
    st.setString(QStringLiteral("l"), e.localidad);
    st.setString(QStringLiteral("t"), e.telefono);
    st.setString(QStringLiteral("m"), e.email);
    st.execute();
    st.close();
}

}  // namespace tablas::empresa
