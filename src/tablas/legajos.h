#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Transaction;
}

namespace tablas {

struct Listado;

// A row of "legajos", an employee record, in the table's column order. An integer column
// without a value reads as nothing; a date column without one as day zero.
struct Legajo {
    QString cuil;  // the key: 11 digits without dashes
    QString nombre;
    std::optional<qint64> empresa;
    QString tipo_dni, nro_dni;
    QDate nacimiento;
    QString localidad;
    std::optional<qint64> destino, categoria, afiliado, nro_afiliado;
    QString domicilio, telefono;
    QDate fecha_baja, fecha_inicio;
    std::optional<qint64> motivo_baja;
    QString mail, cbu, celular, convenio, edificio;
    QString domicilio_laboral, localidad_laboral, telefono_laboral, mail_laboral;
    bool operator==(const Legajo&) const = default;
};

// An employee record with the name of its home locality.
struct LegajoConCiudad {
    Legajo legajo;
    QString ciudad;  // "" when no locality has the record's code
};

namespace legajos {

// Every employee, active or not, in the order the database returns them.
std::vector<Legajo> todos(db::Transaction& tx);
// The record of a CUIL key with its locality's name; nothing when the key has no record.
std::optional<LegajoConCiudad> conCiudad(db::Transaction& tx, const QString& cuil);
// Writes the record under its key, replacing every column of an existing one. The company and
// destination columns are written as 0 whatever `l` holds: the office fills neither.
void grabar(db::Transaction& tx, const Legajo& l);
// Deletes the record of a key (a key without a record deletes nothing).
void borrar(db::Transaction& tx, const QString& cuil);
// CUIL, name and member number of the employees whose name, in upper case, is like `patron`,
// by name.
Listado buscarPorNombre(db::Transaction& tx, const QString& patron);

// The active employees (motivo_baja -1) by CUIL, as the settlement worksheet lists them.
struct LegajoEnHoja {
    QString cuil;
    QString nombre;
    std::optional<qint64> afiliado;
};
std::vector<LegajoEnHoja> activosEnHoja(db::Transaction& tx);
// Every employee's member flag by CUIL (nothing where the flag has no value).
std::vector<std::pair<QString, std::optional<qint64>>> afiliaciones(db::Transaction& tx);
// Each employee given gets his member flag, unless he already has it; in blocks of rows.
void cambiarAfiliaciones(db::Transaction& tx, const std::vector<std::pair<QString, qint64>>& afiliacion);

}  // namespace legajos
}  // namespace tablas
