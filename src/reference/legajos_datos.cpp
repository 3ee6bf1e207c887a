/*
 * Wraps each data step of the employee window in a db::UnitOfWork on the window's single
 * transaction, which the constructor keeps by reference. The three reads open a unit that spans
 * one call to the table layer and goes out of scope on return. grabar writes and commits in one
 * call. borrar writes and keeps its unit open so that a later confirmar, on the same transaction,
 * commits the pending deletion.
 */
#include "reference/legajos_datos.h"

#include "data/dberror.h"
#include "data/transaction.h"
#include "tablas/empresa.h"
#include "tablas/legajos.h"
#include "tablas/localidad.h"

namespace legajos_datos {

DatosLegajos::DatosLegajos(db::Transaction& Tlegajo) : Tlegajo_(Tlegajo) {}

std::optional<tablas::LegajoConCiudad> DatosLegajos::buscar(const QString& cuilKey) {
    const db::UnitOfWork lectura(Tlegajo_);
    return tablas::legajos::conCiudad(Tlegajo_, cuilKey);
}

std::optional<LugarDeTrabajo> DatosLegajos::lugarDeTrabajo() {
    const db::UnitOfWork lectura(Tlegajo_);
    if (const auto e = tablas::empresa::leer(Tlegajo_))
        return LugarDeTrabajo{e->localidad.trimmed(), e->domicilio.trimmed(), e->telefono.trimmed()};
    return std::nullopt;
}

std::optional<QString> DatosLegajos::nombreLocalidad(const QString& codigo) {
    const db::UnitOfWork lectura(Tlegajo_);
    return tablas::localidad::nombre(Tlegajo_, codigo);
}

bool DatosLegajos::grabar(const tablas::Legajo& l) {
    db::UnitOfWork grabado(Tlegajo_, db::UnitOfWork::OnError::LeaveOpen);
    // This is outside the try, so a DbError from the write itself leaves the method as an
    // exception rather than as false.
    tablas::legajos::grabar(Tlegajo_, l);
    try {
        grabado.commit();
    } catch (const db::DbError&) {
        return false;
    }
    return true;
}

void DatosLegajos::borrar(const QString& cuilKey) {
    // The deletion waits, open, for the window's confirmar().
    db::UnitOfWork borrado(Tlegajo_, db::UnitOfWork::OnError::LeaveOpen);
    tablas::legajos::borrar(Tlegajo_, cuilKey);
    borrado.leaveOpen();
}

// A fresh unit is enough here because the deletion left by borrar is still pending on the same
// transaction.
bool DatosLegajos::confirmar() {
    db::UnitOfWork operacion(Tlegajo_);
    try {
        operacion.commit();
    } catch (const db::DbError&) {
        return false;
    }
    return true;
}

}  // namespace legajos_datos
