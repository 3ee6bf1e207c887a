#pragma once
#include <QString>
#include <vector>

#include "data/money.h"

namespace db {
class Transaction;
}

// Table "historial_lineas": the lines of one sending as they were sent, with the employee's
// name and member flag of that moment. Rows are only added, never changed.
namespace historial_lineas {

struct Fila {
    QString periodo;
    int numero = 0;
    QString cuil;
    QString nombre;
    int afiliado = 0;
    db::Money sueldo, cuota_sindical, contribucion_solidaria, servicios, ajustes;
};

// The lines of one sending (every row must carry the same period and number).
void agregar(db::Transaction& tr, const std::vector<Fila>& filas);
// The lines of one sending, by CUIL.
std::vector<Fila> delEnvio(db::Transaction& tr, const QString& periodo, int numero);
// Every line ever sent for a CUIL, by period and sending.
std::vector<Fila> deCuil(db::Transaction& tr, const QString& cuil);

}  // namespace historial_lineas
