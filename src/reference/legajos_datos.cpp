#include "reference/legajos_datos.h"

#include "data/dberror.h"
#include "data/transaction.h"
#include "tablas/empresa.h"
#include "tablas/legajos.h"
#include "tablas/localidad.h"

namespace legajos_datos {

DatosLegajos::DatosLegajos(db::Transaction& Tlegajo) : Tlegajo_(Tlegajo) {}

std::optional<tablas::LegajoConCiudad> DatosLegajos::buscar(const QString& cuilKey) {
    db::RollbackOnExit fin(Tlegajo_);
    Tlegajo_.setActive(true);
    std::optional<tablas::LegajoConCiudad> encontrado = tablas::legajos::conCiudad(Tlegajo_, cuilKey);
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

bool DatosLegajos::grabar(const tablas::Legajo& l) {
    Tlegajo_.setActive(true);
    tablas::legajos::grabar(Tlegajo_, l);
    return confirmar();
}

void DatosLegajos::borrar(const QString& cuilKey) {
    Tlegajo_.setActive(true);
    tablas::legajos::borrar(Tlegajo_, cuilKey);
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
