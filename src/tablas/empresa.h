#pragma once
#include <QString>
#include <optional>

namespace db {
class Transaction;
}

namespace tablas {

// The row of "empresa", the employer's own data (one row at most), in the table's column order.
struct Empresa {
    QString cuit;  // 11 digits, as stored
    QString nombre;
    QString domicilio;
    QString localidad;
    QString telefono;
    QString email;
};

namespace empresa {

// The company row as stored; nothing when there is none.
std::optional<Empresa> leer(db::Transaction& tx);

}  // namespace empresa
}  // namespace tablas
