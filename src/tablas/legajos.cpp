#include "tablas/legajos.h"

#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/fila.h"
#include "tablas/listado.h"

namespace tablas::legajos {
namespace {

Legajo deLaFila(const db::Statement& st) {
    using namespace fila;
    Legajo l;
    l.cuil = texto(st, "cuil");
    l.nombre = texto(st, "nombre");
    l.empresa = entero(st, "empresa");
    l.tipo_dni = texto(st, "tipo_dni");
    l.nro_dni = texto(st, "nro_dni");
    l.nacimiento = fecha(st, "nacimiento");
    l.localidad = texto(st, "localidad");
    l.destino = entero(st, "destino");
    l.categoria = entero(st, "categoria");
    l.afiliado = entero(st, "afiliado");
    l.nro_afiliado = entero(st, "nro_afiliado");
    l.domicilio = texto(st, "domicilio");
    l.telefono = texto(st, "telefono");
    l.fecha_baja = fecha(st, "fecha_baja");
    l.fecha_inicio = fecha(st, "fecha_inicio");
    l.motivo_baja = entero(st, "motivo_baja");
    l.mail = texto(st, "mail");
    l.cbu = texto(st, "cbu");
    l.celular = texto(st, "celular");
    l.convenio = texto(st, "convenio");
    l.edificio = texto(st, "edificio");
    l.domicilio_laboral = texto(st, "domicilio_laboral");
    l.localidad_laboral = texto(st, "localidad_laboral");
    l.telefono_laboral = texto(st, "telefono_laboral");
    l.mail_laboral = texto(st, "mail_laboral");
    return l;
}

// A value for an integer column: none is written as null.
void enlazar(db::Statement& st, const char* parametro, const std::optional<qint64>& v) {
    if (v)
        st.setInteger(QLatin1String(parametro), *v);
    else
        st.setNull(QLatin1String(parametro));
}

}  // namespace

std::vector<Legajo> todos(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"legajos\""));
    std::vector<Legajo> out;
    for (st.execute(); !st.eof(); st.next()) out.push_back(deLaFila(st));
    st.close();
    return out;
}

std::optional<LegajoConCiudad> conCiudad(db::Transaction& tx, const QString& cuil) {
    db::Statement st(tx.database(), tx);
    st.add(QStringLiteral("select \"lg\".*,\"l\".\"nombre\" as \"city\" "));
    st.add(QStringLiteral("from \"legajos\" \"lg\" "));
    st.add(QStringLiteral("left join \"localidad\" \"l\" on \"l\".\"codigo\" = \"lg\".\"localidad\" "));
    st.add(QStringLiteral("where \"lg\".\"cuil\" = :kod"));
    st.setString(QStringLiteral("kod"), cuil);
    st.execute();
    std::optional<LegajoConCiudad> out;
    if (st.recordCount() > 0) out = LegajoConCiudad{deLaFila(st), fila::texto(st, "city")};
    st.close();
    return out;
}

void grabar(db::Transaction& tx, const Legajo& l) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral(
        "update or insert into \"legajos\" values (:cuil,:n,0,:td,:nd,:nac,:loc,0,:cat,:af,:naf,:dom,:tel,:fb,:fi,"
        ":mtb,:email,:cbu,:cel,:conv,:edif,:domlab,:loclab,:tellab,:maillab)"));
    st.setString(QStringLiteral("cuil"), l.cuil);
    st.setString(QStringLiteral("n"), l.nombre);
    st.setString(QStringLiteral("td"), l.tipo_dni);
    st.setString(QStringLiteral("nd"), l.nro_dni);
    st.setDate(QStringLiteral("nac"), l.nacimiento);
    st.setString(QStringLiteral("loc"), l.localidad);
    enlazar(st, "cat", l.categoria);
    enlazar(st, "af", l.afiliado);
    enlazar(st, "naf", l.nro_afiliado);
    st.setString(QStringLiteral("dom"), l.domicilio);
    st.setString(QStringLiteral("tel"), l.telefono);
    st.setDate(QStringLiteral("fb"), l.fecha_baja);
    st.setDate(QStringLiteral("fi"), l.fecha_inicio);
    enlazar(st, "mtb", l.motivo_baja);
    st.setString(QStringLiteral("email"), l.mail);
    st.setString(QStringLiteral("cbu"), l.cbu);
    st.setString(QStringLiteral("cel"), l.celular);
    st.setString(QStringLiteral("conv"), l.convenio);
    st.setString(QStringLiteral("edif"), l.edificio);
    st.setString(QStringLiteral("domlab"), l.domicilio_laboral);
    st.setString(QStringLiteral("loclab"), l.localidad_laboral);
    st.setString(QStringLiteral("tellab"), l.telefono_laboral);
    st.setString(QStringLiteral("maillab"), l.mail_laboral);
    st.execute();
    st.close();
}

void borrar(db::Transaction& tx, const QString& cuil) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("delete from \"legajos\" where \"cuil\" = :kk"));
    st.setString(QStringLiteral("kk"), cuil);
    st.execute();
    st.close();
}

Listado buscarPorNombre(db::Transaction& tx, const QString& patron) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral(
        "select \"cuil\",\"nombre\",\"nro_afiliado\" from \"legajos\" where upper(\"nombre\") like :nomm order by "
        "\"nombre\""));
    st.setString(QStringLiteral("nomm"), patron);
    return leerListado(st);
}

}  // namespace tablas::legajos
