#include "tablas/enviado.h"

#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/fila.h"

namespace tablas::enviado {
namespace {

Enviado deLaFila(const db::Statement& st) {
    using namespace fila;
    Enviado e;
    e.periodo = texto(st, "periodo");
    e.fecha_liq = fecha(st, "fecha_liq");
    e.importe = importe(st, "importe");
    e.enviado = entero(st, "enviado");
    e.fecha_envio = fecha(st, "fecha_envio");
    e.impresion = entero(st, "impresion");
    e.depositado = entero(st, "depositado");
    return e;
}

}  // namespace

std::optional<Enviado> leer(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"enviado\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    if (st.recordCount() == 0) return std::nullopt;
    const Enviado e = deLaFila(st);
    st.close();
    return e;
}

std::vector<Enviado> todosPorTextoDescendente(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"enviado\" order by \"periodo\" DESC"));
    std::vector<Enviado> out;
    for (st.execute(); !st.eof(); st.next()) out.push_back(deLaFila(st));
    st.close();
    return out;
}

void marcarImpresa(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("update \"enviado\" set \"impresion\" = 1 where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    st.close();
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

// The search dialog's list of unsent periods.
#include "tablas/listado.h"

namespace tablas::enviado {

Listado sinEnviar(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral(
        "select \"periodo\",\"fecha_liq\",\"importe\" from \"enviado\" where \"enviado\" = 0 order by \"fecha_liq\""));
    return leerListado(st);
}

}  // namespace tablas::enviado
