#include "tablas/tasa_interes.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace tasa_interes {

std::vector<Fila> leerTodas(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"tasa_interes\" order by \"desde\""));
    st.execute();
    std::vector<Fila> filas;
    for (; !st.eof(); st.next())
        filas.push_back({st.field(QStringLiteral("desde")).asDate(), st.field(QStringLiteral("tasa")).asMoney(),
                         st.field(QStringLiteral("fuente")).asString()});
    st.close();
    return filas;
}

void grabar(db::Transaction& tr, const Fila& fila) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("update or insert into \"tasa_interes\" values (:d,:t,:f)"));
    st.setDate(QStringLiteral("d"), fila.desde);
    st.setMoney(QStringLiteral("t"), fila.tasa);
    st.setString(QStringLiteral("f"), fila.fuente);
    st.execute();
}

void borrar(db::Transaction& tr, const QDate& desde) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("delete from \"tasa_interes\" where \"desde\" = :d"));
    st.setDate(QStringLiteral("d"), desde);
    st.execute();
}

}  // namespace tasa_interes
