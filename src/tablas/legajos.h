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
};

namespace legajos {

// Every employee, active or not, in the order the database returns them.
std::vector<Legajo> todos(db::Transaction& tx);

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
