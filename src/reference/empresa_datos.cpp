#include "reference/empresa_datos.h"

#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/empresa.h"
#include "tablas/localidad.h"

namespace empresa_datos {

DatosEmpresa::DatosEmpresa(db::Transaction& tempresa) : tempresa_(tempresa) {}

Empresa DatosEmpresa::cargar() {
    const db::UnitOfWork lectura(tempresa_);
    // With no company row every field reads empty.
    return tablas::empresa::leer(tempresa_).value_or(Empresa{});
}

std::optional<QString> DatosEmpresa::nombreLocalidad(const QString& codigo) {
    const db::UnitOfWork lectura(tempresa_);
    return tablas::localidad::nombre(tempresa_, codigo);
}

bool DatosEmpresa::grabar(const Empresa& e) {
    // The old row goes only together with the new one: a failure of either statement
    // undoes both, so the deletion is never committed on its own.
    db::UnitOfWork grabado(tempresa_);
    try {
        tablas::empresa::reemplazar(tempresa_, e);
        grabado.commit();
    } catch (const db::DbError&) {
        return false;
    }
    return true;
}

}  // namespace empresa_datos
