#pragma once
#include <QString>
#include <vector>

namespace db {
class Statement;
}

// The localities window's data work, on its statement (and so within its transaction, which
// the window keeps open for its whole life and rolls back at the end).
namespace localidad_datos {

struct Localidad {
    QString codigo;
    QString nombre;
    QString codpostal;
    QString provincia;
    bool operator==(const Localidad&) const = default;
};

// Every locality in code order.
std::vector<Localidad> leerTodas(db::Statement& MDOlocalidad);
// Posts an edited row: the row is found by its code as it was before the edit, and the code
// itself is not changed.
void modificar(db::Statement& MDOlocalidad, const QString& codigoAnterior, const Localidad& nueva);

}  // namespace localidad_datos
