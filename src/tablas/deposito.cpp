#include "tablas/deposito.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace deposito {

namespace {
Fila filaActual(db::Statement& st) {
    return {st.field(QStringLiteral("periodo")).asString(), st.field(QStringLiteral("fecha")).asDate()};
}
}  // namespace

std::vector<Fila> leerTodas(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"deposito\" order by \"periodo\""));
    st.execute();
    std::vector<Fila> filas;
    for (; !st.eof(); st.next()) filas.push_back(filaActual(st));
    st.close();
    return filas;
}

std::optional<QDate> fechaDe(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"deposito\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    std::optional<QDate> fecha;
    if (st.recordCount() > 0) fecha = filaActual(st).fecha;
    st.close();
    return fecha;
}

void registrar(db::Transaction& tr, const Fila& fila) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("update or insert into \"deposito\" values (:p,:f)"));
    st.setString(QStringLiteral("p"), fila.periodo);
    st.setDate(QStringLiteral("f"), fila.fecha);
    st.execute();
}

void anular(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("delete from \"deposito\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
}

}  // namespace deposito
