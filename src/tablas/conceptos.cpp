/*
 * Reads and writes rows of "conceptos" in the caller's transaction through one column binding.
 * Each function uses a statement of its own and leaves committing to the caller.
 */
#include "tablas/conceptos.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/listado.h"

namespace tablas::conceptos {
namespace {

// The entries follow the table's column order, because grabar's insert has no column list. Null
// valor and afiliados read as empty values.
const db::RowBinding<Concepto> kColumnas{{"codigo", &Concepto::codigo},
                                         {"nombre", &Concepto::nombre},
                                         {"valor", &Concepto::valor, db::kNullReadsEmpty},
                                         {"afiliados", &Concepto::afiliados, db::kNullReadsEmpty}};

}  // namespace

std::optional<Concepto> leer(db::Transaction& tx, const QString& codigo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"conceptos\" where \"codigo\" = :c"));
    st.setString(QStringLiteral("c"), codigo);
    st.execute();
    // With several rows only the first is read; with none the result is nothing.
    if (st.recordCount() == 0) return std::nullopt;
    Concepto c = kColumnas.read(st);
    st.close();
    return c;
}

std::vector<Concepto> todos(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"conceptos\" order by \"codigo\""));
    return kColumnas.readAll(st);
}

void grabar(db::Transaction& tx, const Concepto& c) {
    db::Statement st(tx.database(), tx);
    // Values go in by position; update or insert without matching keys on the table's primary key,
    // so an existing code is overwritten.
    st.setSql(QStringLiteral("update or insert into \"conceptos\" values(:c,:n,:i,:a)"));
    kColumnas.bind(st, c);
    st.execute();
    st.close();
}

void borrar(db::Transaction& tx, const QString& codigo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("delete from \"conceptos\" where \"codigo\" = :c"));
    st.setString(QStringLiteral("c"), codigo);
    st.execute();
    st.close();
}

}  // namespace tablas::conceptos

// The search dialog's list of concepts.

namespace tablas::conceptos {

Listado buscarPorNombre(db::Transaction& tx, const QString& patron) {
    db::Statement st(tx.database(), tx);
    // patron is used as given: only its upper-case letters can match the upper-cased name, and any
    // wildcards must come from the caller.
    st.setSql(QStringLiteral("select * from \"conceptos\" where upper(\"nombre\") like :nomm order by \"nombre\""));
    st.setString(QStringLiteral("nomm"), patron);
    return leerListado(st);
}

}  // namespace tablas::conceptos
