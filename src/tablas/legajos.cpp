/*
 * Reads and writes "legajos" through one column binding listed in the table's column order. grabar
 * binds that same row to short parameter names through kParametrosGrabar, with company and
 * destination written as literals. Searches by name return a Listado built by leerListado. Member
 * flags are read as a plain list and changed in batched updates. Most functions close their
 * statement before returning.
 */
#include "tablas/legajos.h"

#include "data/batch.h"
#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/listado.h"

namespace tablas::legajos {
namespace {

// The dates of birth, leave and start carry db::kNullReadsEmpty; every other column is bound
// plainly.
const db::RowBinding<Legajo> kColumnas{
    {"cuil", &Legajo::cuil},
    {"nombre", &Legajo::nombre},
    {"empresa", &Legajo::empresa},
    {"tipo_dni", &Legajo::tipo_dni},
    {"nro_dni", &Legajo::nro_dni},
    {"nacimiento", &Legajo::nacimiento, db::kNullReadsEmpty},
    {"localidad", &Legajo::localidad},
    {"destino", &Legajo::destino},
    {"categoria", &Legajo::categoria},
    {"afiliado", &Legajo::afiliado},
    {"nro_afiliado", &Legajo::nro_afiliado},
    {"domicilio", &Legajo::domicilio},
    {"telefono", &Legajo::telefono},
    {"fecha_baja", &Legajo::fecha_baja, db::kNullReadsEmpty},
    {"fecha_inicio", &Legajo::fecha_inicio, db::kNullReadsEmpty},
    {"motivo_baja", &Legajo::motivo_baja},
    {"mail", &Legajo::mail},
    {"cbu", &Legajo::cbu},
    {"celular", &Legajo::celular},
    {"convenio", &Legajo::convenio},
    {"edificio", &Legajo::edificio},
    {"domicilio_laboral", &Legajo::domicilio_laboral},
    {"localidad_laboral", &Legajo::localidad_laboral},
    {"telefono_laboral", &Legajo::telefono_laboral},
    {"mail_laboral", &Legajo::mail_laboral},
};

// The save's parameters and their columns: company and destination are constants in its text.
const db::ParamMap kParametrosGrabar{
    {"cuil", "cuil"},
    {"n", "nombre"},
    {"td", "tipo_dni"},
    {"nd", "nro_dni"},
    {"nac", "nacimiento"},
    {"loc", "localidad"},
    {"cat", "categoria"},
    {"af", "afiliado"},
    {"naf", "nro_afiliado"},
    {"dom", "domicilio"},
    {"tel", "telefono"},
    {"fb", "fecha_baja"},
    {"fi", "fecha_inicio"},
    {"mtb", "motivo_baja"},
    {"email", "mail"},
    {"cbu", "cbu"},
    {"cel", "celular"},
    {"conv", "convenio"},
    {"edif", "edificio"},
    {"domlab", "domicilio_laboral"},
    {"loclab", "localidad_laboral"},
    {"tellab", "telefono_laboral"},
    {"maillab", "mail_laboral"},
};

}  // namespace

std::vector<Legajo> todos(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"legajos\""));
    return kColumnas.readAll(st);
}

std::optional<LegajoConCiudad> conCiudad(db::Transaction& tx, const QString& cuil) {
    db::Statement st(tx.database(), tx);
    // The query is built in pieces. The left join keeps a record whose locality code matches no
    // row of "localidad"; its "city" is then null.
    st.add(QStringLiteral("select \"lg\".*,\"l\".\"nombre\" as \"city\" "));
    st.add(QStringLiteral("from \"legajos\" \"lg\" "));
    st.add(QStringLiteral("left join \"localidad\" \"l\" on \"l\".\"codigo\" = \"lg\".\"localidad\" "));
    st.add(QStringLiteral("where \"lg\".\"cuil\" = :kod"));
    st.setString(QStringLiteral("kod"), cuil);
    st.execute();
    std::optional<LegajoConCiudad> out;
    // Only the first row is read. No row leaves the result empty.
    if (st.recordCount() > 0) out = LegajoConCiudad{kColumnas.read(st), st.field(QStringLiteral("city")).asString()};
    st.close();
    return out;
}

void grabar(db::Transaction& tx, const Legajo& l) {
    db::Statement st(tx.database(), tx);
    // Firebird's update or insert without a matching clause matches on the primary key. Its values
    // are positional: 25 columns, with the third (company) and eighth (destination) given as
    // literal 0s and the other 23 as parameters.
    st.setSql(QStringLiteral(
        "update or insert into \"legajos\" values (:cuil,:n,0,:td,:nd,:nac,:loc,0,:cat,:af,:naf,:dom,:tel,:fb,:fi,"
        ":mtb,:email,:cbu,:cel,:conv,:edif,:domlab,:loclab,:tellab,:maillab)"));
    // The map names the 23 parameters; empresa and destino have no entry, so they are never bound
    // from `l`.
    kColumnas.bind(st, l, kParametrosGrabar);
    st.execute();
    st.close();
}

void borrar(db::Transaction& tx, const QString& cuil) {
    db::Statement st(tx.database(), tx);
    // Deletes by exact key; a CUIL with no record deletes nothing.
    st.setSql(QStringLiteral("delete from \"legajos\" where \"cuil\" = :kk"));
    st.setString(QStringLiteral("kk"), cuil);
    st.execute();
    st.close();
}

Listado buscarPorNombre(db::Transaction& tx, const QString& patron) {
    db::Statement st(tx.database(), tx);
    // `patron` is used as given, wildcards included. Because the name is upper-cased first, "%JU%"
    // can match a name, while "%ju%" matches no name containing letters.
    st.setSql(QStringLiteral(
        "select \"cuil\",\"nombre\",\"nro_afiliado\" from \"legajos\" where upper(\"nombre\") like :nomm order by "
        "\"nombre\""));
    st.setString(QStringLiteral("nomm"), patron);
    return leerListado(st);
}

std::vector<LegajoEnHoja> activosEnHoja(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    // A null motivo_baja is not equal to -1 in SQL, so records without a leave reason are left out
    // as well.
    st.setSql(QStringLiteral("select * from \"legajos\" where \"motivo_baja\" = -1 order by \"cuil\""));
    // A local binding that reads only three of the selected columns.
    const db::RowBinding<LegajoEnHoja> columnas{
        {"cuil", &LegajoEnHoja::cuil}, {"nombre", &LegajoEnHoja::nombre}, {"afiliado", &LegajoEnHoja::afiliado}};
    return columnas.readAll(st);
}

std::vector<std::pair<QString, std::optional<qint64>>> afiliaciones(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select \"cuil\", \"afiliado\" from \"legajos\""));
    std::vector<std::pair<QString, std::optional<qint64>>> out;
    // Fields are read by position: 0 is the CUIL and 1 the flag, as in the select. A null flag
    // becomes nothing rather than 0.
    for (st.execute(); !st.eof(); st.next())
        out.emplace_back(st.field(0).asString(),
                         st.field(1).isNull() ? std::nullopt : std::optional<qint64>(st.field(1).asInteger()));
    st.close();
    return out;
}

void cambiarAfiliaciones(db::Transaction& tx, const std::vector<std::pair<QString, qint64>>& afiliacion) {
    db::Statement st(tx.database(), tx);
    // Parameter order is a, then c. "is distinct from" treats null as a value, so a null flag set
    // to 0 is still updated, where "<>" would skip it; a row already holding the value is not
    // rewritten.
    db::Batch lote(
        st, {{QStringLiteral("a"), QStringLiteral("integer")}, {QStringLiteral("c"), QStringLiteral("varchar(11)")}},
        QStringLiteral(
            "update \"legajos\" set \"afiliado\" = :a where \"cuil\" = :c and \"afiliado\" is distinct from :a"),
        db::Batch::kRowsPerBlock, 2);
    // Each row is given as {flag, CUIL} to match the parameter order a, c.
    for (const auto& [cuil, a] : afiliacion) lote.add({a, cuil});
    lote.finish();
}

}  // namespace tablas::legajos
