#pragma once
#include <QString>
#include <optional>

#include "tablas/empresa.h"

namespace db {
class Transaction;
}  // namespace db

// The company window's data work: the single row of "empresa" and the locality look-up, on
// the window's own transaction.
namespace empresa_datos {

using Empresa = tablas::Empresa;

class DatosEmpresa {
public:
    explicit DatosEmpresa(db::Transaction& tempresa);

    // The first row of "empresa"; every field empty when there is none. Ends the transaction.
    Empresa cargar();
    // The locality's name, nothing when "localidad" has no such code. Ends the transaction.
    std::optional<QString> nombreLocalidad(const QString& codigo);
    // Replaces the company row as a whole and commits. False when either statement or the
    // commit failed: everything is rolled back, the old row stays. Ends the transaction.
    bool grabar(const Empresa& e);

private:
    db::Transaction& tempresa_;
};

}  // namespace empresa_datos
