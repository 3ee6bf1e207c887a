#include "tablas/localidad.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace tablas::localidad {

std::optional<QString> nombre(db::Transaction& tx, const QString& codigo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select \"nombre\" from \"localidad\" where \"codigo\" = :co"));
    st.setString(QStringLiteral("co"), codigo);
    st.execute();
    std::optional<QString> out;
    if (st.recordCount() > 0) out = st.field(QStringLiteral("nombre")).asString();
    st.close();
    return out;
}

}  // namespace tablas::localidad
