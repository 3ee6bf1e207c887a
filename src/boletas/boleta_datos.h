#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "data/money.h"
#include "tablas/empresa.h"
#include "tablas/enviado.h"

namespace db {
class Transaction;
}  // namespace db

// The deposit slip's data work, shared by the windows that print or send it: the periods of
// "enviado", the company row the slip names, a period's amount and the printed mark. Only
// leerPeriodos ends the transaction it is given; the others work inside the caller's.
namespace boleta_datos {

// Every period in descending order of its text ("mmaa": by month first, then by year), on a
// transaction of its own use: it is ended afterwards.
std::vector<tablas::Enviado> leerPeriodos(db::Transaction& tr);

// The company row (nothing when there is none).
std::optional<tablas::Empresa> leerEmpresa(db::Transaction& tr);

// The period's own amount in "enviado"; nothing when the period is not there.
std::optional<db::Money> importeDelPeriodo(db::Transaction& tr, const QString& periodo);

// Marks the period ("mmaa") as printed; the caller commits.
void marcarImpresa(db::Transaction& tr, const QString& periodo);

}  // namespace boleta_datos
