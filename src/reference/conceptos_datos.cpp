#include "reference/conceptos_datos.h"

#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "tablas/conceptos.h"

namespace conceptos_datos {

DatosConceptos::DatosConceptos(db::Transaction& Tconcepto) : Tconcepto_(Tconcepto) {}

std::optional<Concepto> DatosConceptos::cargar(const QString& codigo) {
    db::RollbackOnExit fin(Tconcepto_);
    Tconcepto_.setActive(true);
    std::optional<Concepto> c = tablas::conceptos::leer(Tconcepto_, codigo);
    Tconcepto_.setActive(false);
    return c;
}

bool DatosConceptos::grabar(const Concepto& c) {
    Tconcepto_.setActive(true);
    tablas::conceptos::grabar(Tconcepto_, c);
    return confirmar();
}

bool DatosConceptos::borrar(const QString& codigo) {
    Tconcepto_.setActive(true);
    tablas::conceptos::borrar(Tconcepto_, codigo);
    return confirmar();
}

bool DatosConceptos::confirmar() {
    try {
        const db::RollbackOnExit fin(Tconcepto_);
        Tconcepto_.commit();
    } catch (const db::DbError&) {
        return false;
    }
    Tconcepto_.setActive(false);
    return true;
}

}  // namespace conceptos_datos
