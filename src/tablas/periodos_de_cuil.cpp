/*
 * Lists each period in which the CUIL has a line, along with that period's sent flag. The left
 * join keeps periods missing from "enviado", and coalesce turns their flag into 0. Only a stored
 * value of exactly 1 counts as sent. Rows come in the order the database returns them.
 */
#include "tablas/periodos_de_cuil.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace periodos_de_cuil {

std::vector<Fila> leer(db::Transaction& tr, const QString& cuil) {
    db::Statement st(tr.database(), tr);
    st.setSql(
        QStringLiteral("select lq.\"periodo\", coalesce(e.\"enviado\", 0) as \"enviado\" from \"liquidacion\" lq "
                       "left join \"enviado\" e on e.\"periodo\" = lq.\"periodo\" where lq.\"cuil\" = :c"));
    st.setString(QStringLiteral("c"), cuil);
    st.execute();
    std::vector<Fila> out;
    for (; !st.eof(); st.next())
        out.push_back(
            {st.field(QStringLiteral("periodo")).asString(), st.field(QStringLiteral("enviado")).asInteger() == 1});
    return out;
}

}  // namespace periodos_de_cuil
