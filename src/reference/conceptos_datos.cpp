/*
 * Each operation opens a db::UnitOfWork on the window's transaction around one call into
 * tablas::conceptos. Both writes commit through confirmar, which turns a db::DbError from the
 * commit into false.
 */
#include "reference/conceptos_datos.h"

#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/conceptos.h"

namespace conceptos_datos {

DatosConceptos::DatosConceptos(db::Transaction& Tconcepto) : Tconcepto_(Tconcepto) {}

std::optional<Concepto> DatosConceptos::cargar(const QString& codigo) {
    const db::UnitOfWork lectura(Tconcepto_);
    return tablas::conceptos::leer(Tconcepto_, codigo);
}

bool DatosConceptos::grabar(const Concepto& c) {
    // LeaveOpen keeps the transaction active when the statement itself throws, as the header
    // states.
    db::UnitOfWork grabado(Tconcepto_, db::UnitOfWork::OnError::LeaveOpen);
    tablas::conceptos::grabar(Tconcepto_, c);
    return confirmar(grabado);
}

bool DatosConceptos::borrar(const QString& codigo) {
    db::UnitOfWork borrado(Tconcepto_, db::UnitOfWork::OnError::LeaveOpen);
    tablas::conceptos::borrar(Tconcepto_, codigo);
    return confirmar(borrado);
}

bool DatosConceptos::confirmar(db::UnitOfWork& operacion) {
    try {
        operacion.commit();
    } catch (const db::DbError&) {
        return false;  // rolled back at the end of the operation
    }
    return true;
}

}  // namespace conceptos_datos
