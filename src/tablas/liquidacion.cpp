#include "tablas/liquidacion.h"

#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/fila.h"

namespace tablas::liquidacion {

std::vector<LineaLiquidacion> delPeriodo(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"liquidacion\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    std::vector<LineaLiquidacion> out;
    using namespace fila;
    for (st.execute(); !st.eof(); st.next())
        out.push_back({texto(st, "periodo"), texto(st, "cuil"), importe(st, "sueldo"), importe(st, "cuota_sindical"),
                       importe(st, "contribucion_solidaria"), importe(st, "servicios"), importe(st, "ajustes"),
                       entero(st, "enviado")});
    st.close();
    return out;
}

}  // namespace tablas::liquidacion
