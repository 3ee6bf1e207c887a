#pragma once
#include <QString>
#include <optional>

#include "tablas/legajos.h"

namespace db {
class Transaction;
}

// The employee window's data work on its own transaction: the lookup of a record with its
// locality's name, the company's workplace defaults, the locality check, the save and the
// delete.
namespace legajos_datos {

// The company's workplace data a new record starts with, trimmed.
struct LugarDeTrabajo {
    QString localidad;
    QString domicilio;
    QString telefono;
};

class DatosLegajos {
public:
    explicit DatosLegajos(db::Transaction& Tlegajo);

    // The record of a CUIL key with its locality's name, nothing when there is none. Ends the
    // transaction.
    std::optional<tablas::LegajoConCiudad> buscar(const QString& cuilKey);
    // From the company row; nothing when there is no company row. Ends the transaction.
    std::optional<LugarDeTrabajo> lugarDeTrabajo();
    // The locality's name, nothing when "localidad" has no such code. Ends the transaction.
    std::optional<QString> nombreLocalidad(const QString& codigo);

    // Writes the record under its key (replacing every column of an existing one) and
    // commits. False when the commit failed, after rolling back. An error of the statement
    // itself is thrown with the transaction left active, as the window expects.
    bool grabar(const tablas::Legajo& l);
    // Deletes the record of a key without committing (a key without a record deletes nothing).
    void borrar(const QString& cuilKey);
    // Commits what the window's operation wrote; false (rolled back) when the commit failed.
    bool confirmar();

private:
    db::Transaction& Tlegajo_;
};

}  // namespace legajos_datos
