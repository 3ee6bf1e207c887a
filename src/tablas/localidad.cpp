/*
 * Reads and updates "localidad" on the caller's transaction. It supports a lookup by code, the
 * full list through kColumnas, an update of the non-key columns, and a name search returned as a
 * Listado. The list and update texts are passed to the statement one line per add call, from
 * kTodas and kModificar.
 */
#include "tablas/localidad.h"

#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/listado.h"

namespace tablas::localidad {

namespace {
// The texts go to the engine one line a string, as the localities window has always sent them.
const char* const kTodas[] = {"select * from \"localidad\"", "order by \"codigo\""};
const char* const kModificar[] = {
    "UPDATE \"localidad\"",
    "SET",
    "  \"localidad\".\"nombre\" = :nombre,",
    "  \"localidad\".\"codpostal\" = :codpostal,",
    "  \"localidad\".\"provincia\" = :provincia",
    "WHERE",
    "  \"localidad\".\"codigo\" = :OLD_codigo",
};

const db::RowBinding<Localidad> kColumnas{{"codigo", &Localidad::codigo},
                                          {"nombre", &Localidad::nombre},
                                          {"codpostal", &Localidad::codpostal},
                                          {"provincia", &Localidad::provincia}};
}  // namespace

std::optional<QString> nombre(db::Transaction& tx, const QString& codigo) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select \"nombre\" from \"localidad\" where \"codigo\" = :co"));
    st.setString(QStringLiteral("co"), codigo);
    st.execute();
    std::optional<QString> out;
    // When any row matches, the name is taken from the first row read.
    if (st.recordCount() > 0) out = st.field(QStringLiteral("nombre")).asString();
    st.close();
    return out;
}

std::vector<Localidad> todas(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    for (const char* line : kTodas) st.add(QString::fromUtf8(line));
    return kColumnas.readAll(st);
}

void modificar(db::Transaction& tx, const QString& codigoAnterior, const Localidad& nueva) {
    db::Statement st(tx.database(), tx);
    // The SET list leaves "codigo" out. The row is found by OLD_codigo, so a locality's code
    // cannot change here.
    for (const char* line : kModificar) st.add(QString::fromUtf8(line));
    st.setString(QStringLiteral("nombre"), nueva.nombre);
    st.setString(QStringLiteral("codpostal"), nueva.codpostal);
    st.setString(QStringLiteral("provincia"), nueva.provincia);
    st.setString(QStringLiteral("OLD_codigo"), codigoAnterior);
    st.execute();
    st.close();
}

Listado buscarPorNombre(db::Transaction& tx, const QString& patron) {
    db::Statement st(tx.database(), tx);
    // Only the column is upper-cased. The caller must pass `patron` already in upper case and with
    // its own wildcards: "SAN%" matches "San Luis", while "San%" matches nothing.
    st.setSql(QStringLiteral("select * from \"localidad\" where upper(\"nombre\") like :nommm order by \"nombre\""));
    st.setString(QStringLiteral("nommm"), patron);
    return leerListado(st);
}

}  // namespace tablas::localidad
