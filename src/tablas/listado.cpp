/*
 * Executes the statement, takes its column names, copies every row's values by column index into
 * filas until eof, then closes the statement.
 */
#include "tablas/listado.h"

#include "data/statement.h"

namespace tablas {

Listado leerListado(db::Statement& st) {
    Listado r;
    st.execute();
    r.nombres = st.fieldNames();
    while (!st.eof()) {
        std::vector<QVariant> row;
        row.reserve(r.nombres.size());
        // Values are taken by position, so each row has as many entries as nombres.
        for (int i = 0; i < r.nombres.size(); ++i) row.push_back(st.field(i).value());
        r.filas.push_back(std::move(row));
        st.next();
    }
    st.close();
    return r;
}

}  // namespace tablas
