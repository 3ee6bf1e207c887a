#include "tablas/enviado.h"

#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/fila.h"

namespace tablas::enviado {

std::optional<Enviado> leer(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"enviado\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    if (st.recordCount() == 0) return std::nullopt;
    using namespace fila;
    Enviado e;
    e.periodo = texto(st, "periodo");
    e.fecha_liq = fecha(st, "fecha_liq");
    e.importe = importe(st, "importe");
    e.enviado = entero(st, "enviado");
    e.fecha_envio = fecha(st, "fecha_envio");
    e.impresion = entero(st, "impresion");
    e.depositado = entero(st, "depositado");
    st.close();
    return e;
}

void marcarEnviado(db::Transaction& tx, const QString& periodo, const QDate& fecha) {
    db::Statement st(tx.database(), tx);
    st.add(QStringLiteral("update \"enviado\" set \"enviado\" = 1,\"fecha_envio\" = :fe "));
    st.add(QStringLiteral("where \"periodo\" = :p"));
    st.setDate(QStringLiteral("fe"), fecha);
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    st.close();
}

}  // namespace tablas::enviado
