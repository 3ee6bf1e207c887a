/*
 * Handles the deposit slip's data on the caller's statement and its transaction. leerPeriodos
 * activates and ends its own transaction. leerEmpresa activates the transaction and leaves it
 * open. importeDelPeriodo runs on whatever transaction is active, and marcarImpresa updates the
 * mark and commits. A slip is therefore expected to call leerEmpresa first, then importeDelPeriodo
 * if needed, then marcarImpresa.
 */
#include "union/boleta_datos.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace boleta_datos {

std::vector<Periodo> leerPeriodos(db::Statement& st) {
    db::Transaction& tr = st.transaction();
    db::RollbackOnExit fin(tr);
    tr.setActive(true);
    st.setSql(QStringLiteral("select * from \"enviado\" order by \"periodo\" DESC"));
    st.execute();
    std::vector<Periodo> rows;
    while (!st.eof()) {
        // Helpers that read a named column of the current row. The flag columns count as true for
        // any nonzero value.
        auto i = [&st](const char* column) { return st.field(QString::fromLatin1(column)).asInteger(); };
        auto d = [&st](const char* column) { return st.field(QString::fromLatin1(column)).asDate(); };
        rows.push_back({st.field(QStringLiteral("periodo")).asString(), d("fecha_liq"),
                        st.field(QStringLiteral("importe")).asMoney(), i("enviado") != 0, d("fecha_envio"),
                        i("impresion") != 0, i("depositado") != 0});
        st.next();
    }
    st.close();
    // Ends the transaction on the normal path, after the statement is closed.
    tr.setActive(false);
    return rows;
}

std::optional<Empresa> leerEmpresa(db::Statement& st) {
    st.transaction().setActive(true);
    st.setSql(QStringLiteral("select * from \"empresa\""));
    st.execute();
    std::optional<Empresa> e;
    // Only the first row is read. With no row the result stays empty and the transaction is still
    // left active.
    if (st.recordCount() > 0)
        e = Empresa{st.field(QStringLiteral("nombre")).asString(), st.field(QStringLiteral("cuit")).asString()};
    st.close();
    return e;
}

std::optional<db::Money> importeDelPeriodo(db::Statement& st, const QString& periodo) {
    st.setSql(QStringLiteral("select \"importe\" from \"enviado\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    std::optional<db::Money> importe;
    // A period missing from "enviado" leaves the result empty.
    if (st.recordCount() > 0) importe = st.field(QStringLiteral("importe")).asMoney();
    st.close();
    return importe;
}

void marcarImpresa(db::Statement& st, const QString& periodo) {
    st.setSql(QStringLiteral("update \"enviado\" set \"impresion\" = 1 where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    st.close();
    // Commits after closing the statement, ending the transaction the slip has kept open since
    // leerEmpresa.
    st.transaction().commit();
}

}  // namespace boleta_datos
