#pragma once
#include <QString>
#include <vector>

#include "data/money.h"
#include "reglas/importes.h"

namespace db {
class Transaction;
}

// Table "historial_lineas": the lines of one sending as they were sent, with the employee's
// name and member flag of that moment. Rows are only added, never changed.
namespace historial_lineas {

struct HistorialLinea {
    QString periodo;
    int numero = 0;
    QString cuil;
    QString nombre;
    int afiliado = 0;
    reglas::Importes importes;
};

// The lines of one sending (every row must carry the same period and number).
void agregar(db::Transaction& tr, const std::vector<HistorialLinea>& filas);
// The period's lines of "liquidacion" as they stand in `tr`, each with its employee's name and
// member flag from "legajos", as the lines of sending `numero`: one statement for every row.
void copiarDeLiquidacion(db::Transaction& tr, const QString& periodo, int numero);
// Count, member flags and the sums of a sending's lines: what a copy is checked by.
struct Suma {
    int lineas = 0;
    int afiliados = 0;
    reglas::Importes sumas;
    bool operator==(const Suma&) const = default;
};
Suma sumar(db::Transaction& tr, const QString& periodo, int numero);
// Removes the lines of a sending that `tr` itself wrote and has not committed (a copy that
// did not match what was sent); committed lines are never removed.
void descartarSinConfirmar(db::Transaction& tr, const QString& periodo, int numero);
// The lines of one sending, by CUIL.
std::vector<HistorialLinea> delEnvio(db::Transaction& tr, const QString& periodo, int numero);
// Every line ever sent for a CUIL, by period and sending.
std::vector<HistorialLinea> deCuil(db::Transaction& tr, const QString& cuil);

}  // namespace historial_lineas
