#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Transaction;
}

namespace tablas {

// The row of "empresa", the employer's own data (one row at most), in the table's column order.
struct Empresa {
    QString cuit;  // as stored: 11 characters, blanks where the mask was left unfilled
    QString nombre;
    QString domicilio;
    QString localidad;
    QString telefono;
    QString email;
};

namespace empresa {

// The company row as stored; nothing when there is none.
std::optional<Empresa> leer(db::Transaction& tx);
// The CUIT of every row, as stored (a database restored from elsewhere may hold several).
QStringList cuits(db::Transaction& tx);
// The company row becomes `e`: the old row goes only together with the new one.
void reemplazar(db::Transaction& tx, const Empresa& e);

}  // namespace empresa
}  // namespace tablas
