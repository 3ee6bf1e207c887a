#include "reference/legajos_datos.h"

#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/empresa.h"
#include "tablas/localidad.h"

namespace legajos_datos {

DatosLegajos::DatosLegajos(db::Transaction& Tlegajo, db::Statement& sqlegajo)
    : Tlegajo_(Tlegajo), sqlegajo_(sqlegajo) {}

std::optional<Legajo> DatosLegajos::buscar(const QString& cuilKey) {
    db::RollbackOnExit fin(Tlegajo_);
    Tlegajo_.setActive(true);
    sqlegajo_.clear();
    sqlegajo_.add(QStringLiteral("select \"lg\".*,\"l\".\"nombre\" as \"city\" "));
    sqlegajo_.add(QStringLiteral("from \"legajos\" \"lg\" "));
    sqlegajo_.add(QStringLiteral("left join \"localidad\" \"l\" on \"l\".\"codigo\" = \"lg\".\"localidad\" "));
    sqlegajo_.add(QStringLiteral("where \"lg\".\"cuil\" = :kod"));
    sqlegajo_.setString(QStringLiteral("kod"), cuilKey);
    sqlegajo_.execute();
    std::optional<Legajo> encontrado;
    if (sqlegajo_.recordCount() > 0) {
        auto s = [this](const char* column) { return sqlegajo_.field(QString::fromLatin1(column)).asString(); };
        auto i = [this](const char* column) { return int(sqlegajo_.field(QString::fromLatin1(column)).asInteger()); };
        auto d = [this](const char* column) { return sqlegajo_.field(QString::fromLatin1(column)).asDate(); };
        Legajo l;
        l.cuil = s("cuil");
        l.nombre = s("nombre");
        l.tipoDni = s("tipo_dni");
        l.nroDni = s("nro_dni");
        l.nacimiento = d("nacimiento");
        l.localidad = s("localidad");
        l.categoria = i("categoria");
        l.afiliado = i("afiliado") != 0;
        l.nroAfiliado = i("nro_afiliado");
        l.domicilio = s("domicilio");
        l.telefono = s("telefono");
        l.fechaBaja = d("fecha_baja");
        l.fechaInicio = d("fecha_inicio");
        l.motivoBaja = i("motivo_baja");
        l.mail = s("mail");
        l.cbu = s("cbu");
        l.celular = s("celular");
        l.convenio = s("convenio");
        l.edificio = s("edificio");
        l.domicilioLaboral = s("domicilio_laboral");
        l.localidadLaboral = s("localidad_laboral");
        l.telefonoLaboral = s("telefono_laboral");
        l.mailLaboral = s("mail_laboral");
        l.ciudad = s("city");
        encontrado = l;
    }
    sqlegajo_.close();
    Tlegajo_.setActive(false);
    return encontrado;
}

std::optional<LugarDeTrabajo> DatosLegajos::lugarDeTrabajo() {
    db::RollbackOnExit fin(Tlegajo_);
    Tlegajo_.setActive(true);
    std::optional<LugarDeTrabajo> lugar;
    if (const auto e = tablas::empresa::leer(Tlegajo_))
        lugar = LugarDeTrabajo{e->localidad.trimmed(), e->domicilio.trimmed(), e->telefono.trimmed()};
    Tlegajo_.setActive(false);
    return lugar;
}

std::optional<QString> DatosLegajos::nombreLocalidad(const QString& codigo) {
    db::RollbackOnExit fin(Tlegajo_);
    Tlegajo_.setActive(true);
    std::optional<QString> nombre = tablas::localidad::nombre(Tlegajo_, codigo);
    Tlegajo_.setActive(false);
    return nombre;
}

bool DatosLegajos::grabar(const Legajo& l) {
    Tlegajo_.setActive(true);
    sqlegajo_.close();
    sqlegajo_.setSql(QStringLiteral(
        "update or insert into \"legajos\" values (:cuil,:n,0,:td,:nd,:nac,:loc,0,:cat,:af,:naf,:dom,:tel,:fb,:fi,"
        ":mtb,:email,:cbu,:cel,:conv,:edif,:domlab,:loclab,:tellab,:maillab)"));
    sqlegajo_.setString(QStringLiteral("cuil"), l.cuil);
    sqlegajo_.setString(QStringLiteral("n"), l.nombre);
    sqlegajo_.setString(QStringLiteral("td"), l.tipoDni);
    sqlegajo_.setString(QStringLiteral("nd"), l.nroDni);
    sqlegajo_.setDate(QStringLiteral("nac"), l.nacimiento);
    sqlegajo_.setString(QStringLiteral("loc"), l.localidad);
    sqlegajo_.setInteger(QStringLiteral("cat"), l.categoria);
    sqlegajo_.setInteger(QStringLiteral("af"), l.afiliado ? 1 : 0);
    sqlegajo_.setInteger(QStringLiteral("naf"), l.nroAfiliado);
    sqlegajo_.setString(QStringLiteral("dom"), l.domicilio);
    sqlegajo_.setString(QStringLiteral("tel"), l.telefono);
    sqlegajo_.setDate(QStringLiteral("fb"), l.fechaBaja);
    sqlegajo_.setDate(QStringLiteral("fi"), l.fechaInicio);
    sqlegajo_.setInteger(QStringLiteral("mtb"), l.motivoBaja);
    sqlegajo_.setString(QStringLiteral("email"), l.mail);
    sqlegajo_.setString(QStringLiteral("cbu"), l.cbu);
    sqlegajo_.setString(QStringLiteral("cel"), l.celular);
    sqlegajo_.setString(QStringLiteral("conv"), l.convenio);
    sqlegajo_.setString(QStringLiteral("edif"), l.edificio);
    sqlegajo_.setString(QStringLiteral("domlab"), l.domicilioLaboral);
    sqlegajo_.setString(QStringLiteral("loclab"), l.localidadLaboral);
    sqlegajo_.setString(QStringLiteral("tellab"), l.telefonoLaboral);
    sqlegajo_.setString(QStringLiteral("maillab"), l.mailLaboral);
    sqlegajo_.execute();
    sqlegajo_.close();
    return confirmar();
}

void DatosLegajos::borrar(const QString& cuilKey) {
    Tlegajo_.setActive(true);
    sqlegajo_.close();
    sqlegajo_.setSql(QStringLiteral("delete from \"legajos\" where \"cuil\" = :kk"));
    sqlegajo_.setString(QStringLiteral("kk"), cuilKey);
    sqlegajo_.execute();
    sqlegajo_.close();
}

bool DatosLegajos::confirmar() {
    Tlegajo_.setActive(true);
    try {
        const db::RollbackOnExit fin(Tlegajo_);
        Tlegajo_.commit();
    } catch (const db::DbError&) {
        return false;
    }
    Tlegajo_.setActive(false);
    return true;
}

}  // namespace legajos_datos
