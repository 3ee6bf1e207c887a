#pragma once
#include <QString>
#include <optional>

#include "data/money.h"
#include "tablas/conceptos.h"

namespace db {
class Transaction;
class UnitOfWork;
}  // namespace db

// The concepts window's data work on its own transaction and statement.
namespace conceptos_datos {

using Concepto = tablas::Concepto;

class DatosConceptos {
public:
    explicit DatosConceptos(db::Transaction& Tconcepto);

    // The concept of a code (bound as a parameter, never pasted into the text), nothing when
    // there is none.
    // Ends the transaction.
    std::optional<Concepto> cargar(const QString& codigo);
    // Writes the concept under its code, replacing an existing one, and commits.
    // False (rolled back) when the commit failed; an error of the statement itself is thrown
    // with the transaction left active.
    bool grabar(const Concepto& c);
    // Deletes the concept of a code and commits; false (rolled back) when the commit failed.
    bool borrar(const QString& codigo);

private:
    static bool confirmar(db::UnitOfWork& operacion);

    db::Transaction& Tconcepto_;
};

}  // namespace conceptos_datos
