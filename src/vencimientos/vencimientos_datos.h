#pragma once
#include <QDate>
#include <QString>
#include <vector>

#include "tablas/tasa_interes.h"
#include "tablas/enviado.h"
#include "reglas/vencimiento.h"

namespace db {
class Transaction;
}

// The data work of the due dates: the periods with their deposits, the deposit record and
// the interest rates. Each function ends the transaction it was given (reads roll back,
// writes commit).
namespace vencimientos_datos {

struct PeriodoConDeposito {
    tablas::Enviado periodo;
    std::optional<QDate> deposito;
};

// Every period of "enviado" (descending order of the text) with its deposit day.
std::vector<PeriodoConDeposito> leerPeriodos(db::Transaction& tr);
// The same as the reminder takes them.
std::vector<vencimiento::EstadoPeriodo> estados(const std::vector<PeriodoConDeposito>& periodos);
// Marks each period with a deposit recorded as deposited.
void marcarDepositados(db::Transaction& tr, std::vector<tablas::Enviado>& periodos);

void registrarDeposito(db::Transaction& tr, const QString& periodo, const QDate& fecha);
void anularDeposito(db::Transaction& tr, const QString& periodo);

std::vector<tasa_interes::TasaInteres> leerTasas(db::Transaction& tr);
void grabarTasa(db::Transaction& tr, const tasa_interes::TasaInteres& fila);
void borrarTasa(db::Transaction& tr, const QDate& desde);

}  // namespace vencimientos_datos
