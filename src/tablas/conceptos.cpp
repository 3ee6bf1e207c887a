#include "tablas/conceptos.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace tablas::conceptos {

std::optional<Concepto> leer(db::Transaction& tx, const QString& codigo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"conceptos\" where \"codigo\" = :c"));
    st.setString(QStringLiteral("c"), codigo);
    st.execute();
    if (st.recordCount() == 0) return std::nullopt;
    Concepto c{st.field(QStringLiteral("codigo")).asString(), st.field(QStringLiteral("nombre")).asString(),
               st.field(QStringLiteral("valor")).asMoney(), st.field(QStringLiteral("afiliados")).asInteger() != 0};
    st.close();
    return c;
}

void grabar(db::Transaction& tx, const Concepto& c) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("update or insert into \"conceptos\" values(:c,:n,:i,:a)"));
    st.setString(QStringLiteral("c"), c.codigo);
    st.setString(QStringLiteral("n"), c.nombre);
    st.setMoney(QStringLiteral("i"), c.valor);
    st.setInteger(QStringLiteral("a"), c.afiliados ? 1 : 0);
    st.execute();
    st.close();
}

void borrar(db::Transaction& tx, const QString& codigo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("delete from \"conceptos\" where \"codigo\" = :c"));
    st.setString(QStringLiteral("c"), codigo);
    st.execute();
    st.close();
}

}  // namespace tablas::conceptos

// The search dialog's list of concepts.
#include "tablas/listado.h"

namespace tablas::conceptos {

Listado buscarPorNombre(db::Transaction& tx, const QString& patron) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"conceptos\" where upper(\"nombre\") like :nomm order by \"nombre\""));
    st.setString(QStringLiteral("nomm"), patron);
    return leerListado(st);
}

}  // namespace tablas::conceptos
