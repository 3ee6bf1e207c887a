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

}  // namespace tablas::empresa
