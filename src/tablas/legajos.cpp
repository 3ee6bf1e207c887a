#include "tablas/legajos.h"

#include "data/batch.h"
#include "data/row_binding.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/fila.h"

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

}  // namespace

std::vector<Legajo> todos(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"legajos\""));
    std::vector<Legajo> out;
    for (st.execute(); !st.eof(); st.next()) out.push_back(deLaFila(st));
    st.close();
    return out;
}

std::vector<LegajoEnHoja> activosEnHoja(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select * from \"legajos\" where \"motivo_baja\" = -1 order by \"cuil\""));
    const db::RowBinding<LegajoEnHoja> columnas{
        {"cuil", &LegajoEnHoja::cuil}, {"nombre", &LegajoEnHoja::nombre}, {"afiliado", &LegajoEnHoja::afiliado}};
    return columnas.readAll(st);
}

std::vector<std::pair<QString, std::optional<qint64>>> afiliaciones(db::Transaction& tx) {
    db::Statement st(tx.database(), tx);
    st.setSql(QStringLiteral("select \"cuil\", \"afiliado\" from \"legajos\""));
    std::vector<std::pair<QString, std::optional<qint64>>> out;
    for (st.execute(); !st.eof(); st.next())
        out.emplace_back(st.field(0).asString(),
                         st.field(1).isNull() ? std::nullopt : std::optional<qint64>(st.field(1).asInteger()));
    st.close();
    return out;
}

void cambiarAfiliaciones(db::Transaction& tx, const std::vector<std::pair<QString, qint64>>& afiliacion) {
    db::Statement st(tx.database(), tx);
    db::Batch lote(
        st, {{QStringLiteral("a"), QStringLiteral("integer")}, {QStringLiteral("c"), QStringLiteral("varchar(11)")}},
        QStringLiteral(
            "update \"legajos\" set \"afiliado\" = :a where \"cuil\" = :c and \"afiliado\" is distinct from :a"),
        db::Batch::kRowsPerBlock, 2);
    for (const auto& [cuil, a] : afiliacion) lote.add({a, cuil});
    lote.finish();
}

}  // namespace tablas::legajos
