#include "reference/empresa_datos.h"

#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/empresa.h"
#include "tablas/localidad.h"

namespace empresa_datos {

DatosEmpresa::DatosEmpresa(db::Transaction& tempresa) : tempresa_(tempresa) {}

Empresa DatosEmpresa::cargar() {
    db::RollbackOnExit fin(tempresa_);
    tempresa_.setActive(true);
    // With no company row every field reads empty.
    Empresa e = tablas::empresa::leer(tempresa_).value_or(Empresa{});
    tempresa_.setActive(false);
    return e;
}

std::optional<QString> DatosEmpresa::nombreLocalidad(const QString& codigo) {
    db::RollbackOnExit fin(tempresa_);
    tempresa_.setActive(true);
    std::optional<QString> nombre = tablas::localidad::nombre(tempresa_, codigo);
    tempresa_.setActive(false);
    return nombre;
}

bool DatosEmpresa::grabar(const Empresa& e) {
    tempresa_.setActive(true);
    try {
        // The old row goes only together with the new one: a failure of either statement
        // undoes both, so the deletion is never committed on its own.
        const db::RollbackOnExit fin(tempresa_);
        tablas::empresa::reemplazar(tempresa_, e);
        tempresa_.commit();
    } catch (const db::DbError&) {
        return false;
    }
    tempresa_.setActive(false);
    return true;
}

}  // namespace empresa_datos
