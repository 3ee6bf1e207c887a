#pragma once
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "data/money.h"

namespace db {
class Statement;
class Transaction;
}  // namespace db

// The deposit slip's data work, shared by the windows that print or send it: the periods of
// "enviado", the company row the slip names, a period's amount and the printed mark.
namespace boleta_datos {

// One row of "enviado".
struct Periodo {
    QString periodo;  // "mmaa" as stored
    QDate fechaLiq;
    db::Money importe;
    bool enviado = false;
    QDate fechaEnvio;  // day zero while not sent
    bool impreso = false;
    bool depositado = false;
};

// Every period in descending order of its text ("mmaa": by month first, then by year), on
// `st`'s transaction, which is then ended.
std::vector<Periodo> leerPeriodos(db::Statement& st);

struct Empresa {
    QString razon;  // "nombre"
    QString cuit;   // as stored
};
// The first row of "empresa" (nothing when there is none); the statement is closed and the
// transaction, started if it was not, stays active for the rest of the slip.
std::optional<Empresa> leerEmpresa(db::Statement& st);

// The period's own amount in "enviado"; nothing when the period is not there.
std::optional<db::Money> importeDelPeriodo(db::Statement& st, const QString& periodo);

// Marks the period ("mmaa") as printed and commits `st`'s transaction.
void marcarImpresa(db::Statement& st, const QString& periodo);

}  // namespace boleta_datos
