#include "tablas/historial_boletas.h"

#include "data/statement.h"
#include "data/transaction.h"

namespace historial_boletas {

void agregar(db::Transaction& tr, const Fila& f) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("insert into \"historial_boletas\" values(:p,:n,:f,:i,:c)"));
    st.setString(QStringLiteral("p"), f.periodo);
    st.setInteger(QStringLiteral("n"), f.numero);
    st.setDateTime(QStringLiteral("f"), f.fecha);
    st.setMoney(QStringLiteral("i"), f.importe);
    st.setInteger(QStringLiteral("c"), f.complementaria ? 1 : 0);
    st.execute();
}

namespace {

std::vector<Fila> leer(db::Statement& st) {
    st.execute();
    std::vector<Fila> out;
    for (; !st.eof(); st.next())
        out.push_back({st.field(QStringLiteral("periodo")).asString(),
                       int(st.field(QStringLiteral("numero")).asInteger()),
                       st.field(QStringLiteral("fecha")).asDateTime(), st.field(QStringLiteral("importe")).asMoney(),
                       st.field(QStringLiteral("complementaria")).asInteger() != 0});
    return out;
}

}  // namespace

std::vector<Fila> delPeriodo(db::Transaction& tr, const QString& periodo) {
    db::Statement st(tr.database(), tr);
    st.setSql(
        QStringLiteral("select * from \"historial_boletas\" where \"periodo\" = :p order by \"fecha\", \"numero\""));
    st.setString(QStringLiteral("p"), periodo);
    return leer(st);
}

std::vector<Fila> todas(db::Transaction& tr) {
    db::Statement st(tr.database(), tr);
    st.setSql(QStringLiteral("select * from \"historial_boletas\" order by \"fecha\", \"numero\""));
    return leer(st);
}

}  // namespace historial_boletas
