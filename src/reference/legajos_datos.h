#pragma once
#include <QDate>
#include <QString>
#include <optional>

namespace db {
class Statement;
class Transaction;
}  // namespace db

// The employee window's data work on its own transaction and statement: the lookup of a
// record with its locality's name, the company's workplace defaults, the locality check, the
// save and the delete.
namespace legajos_datos {

// One row of "legajos" as the window shows and saves it.
struct Legajo {
    QString cuil;  // the key: 11 characters without dashes
    QString nombre;
    QString tipoDni;
    QString nroDni;
    QDate nacimiento;  // day zero for no date
    QString localidad;
    int categoria = -1;
    bool afiliado = false;
    int nroAfiliado = 1;
    QString domicilio;
    QString telefono;
    QDate fechaBaja;
    QDate fechaInicio;
    int motivoBaja = -1;
    QString mail;
    QString cbu;
    QString celular;
    QString convenio;
    QString edificio;
    QString domicilioLaboral;
    QString localidadLaboral;
    QString telefonoLaboral;
    QString mailLaboral;
    QString ciudad;  // read only: the name of `localidad` ("" when no locality has that code)
};

// The company's workplace data a new record starts with, trimmed.
struct LugarDeTrabajo {
    QString localidad;
    QString domicilio;
    QString telefono;
};

class DatosLegajos {
public:
    DatosLegajos(db::Transaction& Tlegajo, db::Statement& sqlegajo);

    // The record of a CUIL key, nothing when there is none. Ends the transaction.
    std::optional<Legajo> buscar(const QString& cuilKey);
    // From the company row; nothing when there is no company row. Ends the transaction.
    std::optional<LugarDeTrabajo> lugarDeTrabajo();
    // The locality's name, nothing when "localidad" has no such code. Ends the transaction.
    std::optional<QString> nombreLocalidad(const QString& codigo);

    // Writes the record under its key (replacing every column of an existing one) and
    // commits. False when the commit failed, after rolling back. An error of the statement
    // itself is thrown with the transaction left active, as the window expects.
    bool grabar(const Legajo& l);
    // Deletes the record of a key without committing (a key without a record deletes nothing).
    void borrar(const QString& cuilKey);
    // Commits what the window's operation wrote; false (rolled back) when the commit failed.
    bool confirmar();

private:
    db::Transaction& Tlegajo_;
    db::Statement& sqlegajo_;
};

}  // namespace legajos_datos
