/*
 * Reads and updates "enviado", one row per liquidated period with its amount and send, print and
 * deposit flags. Every function runs in the caller's transaction. Readers share one binding and
 * primera, which returns the first row or nothing. agregarLiquidado inserts a period as unsent;
 * marcarImpresa, marcarEnviado and cambiarImportes then update existing rows by period, changing
 * nothing where the period is absent.
 */
#include "tablas/enviado.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/listado.h"

namespace tablas::enviado {
namespace {

// Null liquidation and send dates read as empty values. The order follows the columns that
// agregarLiquidado fills by position.
const db::RowBinding<Enviado> kColumnas{{"periodo", &Enviado::periodo},
                                        {"fecha_liq", &Enviado::fecha_liq, db::kNullReadsEmpty},
                                        {"importe", &Enviado::importe},
                                        {"enviado", &Enviado::enviado},
                                        {"fecha_envio", &Enviado::fecha_envio, db::kNullReadsEmpty},
                                        {"impresion", &Enviado::impresion},
                                        {"depositado", &Enviado::depositado}};

std::optional<Enviado> primera(db::Statement& st) {
    st.execute();
    if (st.recordCount() == 0) return std::nullopt;
    // Reads only the first row; the ordering of the caller's query chooses which.
    const Enviado e = kColumnas.read(st);
    st.close();
    return e;
}

}  // namespace

std::optional<Enviado> leer(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"enviado\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    return primera(st);
}

std::vector<Enviado> todosPorTextoDescendente(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    // A text ordering compares character by character, so "9" sorts above "10".
    st.setSql(QStringLiteral("select * from \"enviado\" order by \"periodo\" DESC"));
    return kColumnas.readAll(st);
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
    // The statement text is built in two pieces that form one update.
    st.add(QStringLiteral("update \"enviado\" set \"enviado\" = 1,\"fecha_envio\" = :fe "));
    st.add(QStringLiteral("where \"periodo\" = :p"));
    st.setDate(QStringLiteral("fe"), fecha);
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    st.close();
}

std::optional<Enviado> ultimoPorNumero(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    // The cast orders numerically, so 10 comes before 9 here, and primera takes the largest.
    st.setSql(QStringLiteral("select * from \"enviado\" order by cast(\"periodo\" as integer) DESC"));
    return primera(st);
}

std::vector<Enviado> porEnvioDescendente(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    // By send date, then by characters 3–4, then by 1–2 of the period, all descending: for equal
    // dates, "0124" comes before "1223" because "24" is greater than "23".
    st.setSql(
        QStringLiteral("select * from \"enviado\" order by \"fecha_envio\" DESC , "
                       "substring(\"periodo\" from 3 for 2) DESC, substring(\"periodo\" from 1 for 2) DESC"));
    return kColumnas.readAll(st);
}

void agregarLiquidado(db::Transaction& tx, const QString& periodo, const QDate& fechaLiq, db::Money importe) {
    db::Statement st(tx.database(), tx);
    // Positional: the period enters unsent, with no send date, not printed and not deposited.
    st.setSql(QStringLiteral("insert into \"enviado\" values(:p,:fl,:ip,:e,:fe,:i,:d)"));
    st.setString(QStringLiteral("p"), periodo);
    st.setDate(QStringLiteral("fl"), fechaLiq);
    st.setMoney(QStringLiteral("ip"), importe);
    st.setInteger(QStringLiteral("e"), 0);
    st.setNull(QStringLiteral("fe"));
    st.setInteger(QStringLiteral("i"), 0);
    st.setInteger(QStringLiteral("d"), 0);
    st.execute();
}

void borrar(db::Transaction& tx, const QString& periodo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("delete from \"enviado\" where \"periodo\" = :p"));
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
}

void cambiarImportes(db::Transaction& tx, const std::vector<std::pair<QString, db::Money>>& importes) {
    db::Statement st(tx.database(), tx);
    // One statement is run once per pair; an empty list executes nothing, and a period with no row
    // changes nothing.
    st.setSql(QStringLiteral("update \"enviado\" set \"importe\" = :i where \"periodo\" = :p"));
    for (const auto& [periodo, importe] : importes) {
        st.setMoney(QStringLiteral("i"), importe);
        st.setString(QStringLiteral("p"), periodo);
        st.execute();
    }
    st.close();
}

}  // namespace tablas::enviado

// The search dialog's list of unsent periods.

namespace tablas::enviado {

Listado sinEnviar(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    // Only unsent periods, three columns, oldest liquidation first.
    st.setSql(QStringLiteral(
        "select \"periodo\",\"fecha_liq\",\"importe\" from \"enviado\" where \"enviado\" = 0 order by \"fecha_liq\""));
    return leerListado(st);
}

}  // namespace tablas::enviado
