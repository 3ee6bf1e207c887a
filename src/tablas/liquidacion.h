#pragma once
#include <QString>
#include <QDate>
#include <optional>
#include <vector>

#include "data/money.h"
#include "reglas/importes.h"

namespace db {
class Transaction;
}

namespace tablas {

// A row of "liquidacion", one employee's settlement line of a period, in the table's column
// order; the amounts as stored (four decimals), nothing for a column without a value.
struct LineaLiquidacion {
    QString periodo;  // "mmaa"
    QString cuil;
    reglas::ImportesLeidos importes;
    std::optional<qint64> enviado;
};

namespace liquidacion {

// The period's lines, in the order the database returns them.
std::vector<LineaLiquidacion> delPeriodo(db::Transaction& tx, const QString& periodo);

// A stored line with its employee's name and membership from "legajos": empty and nothing
// when his record is gone.
struct LineaConLegajo {
    LineaLiquidacion linea;
    QString nombre;
    std::optional<qint64> afiliado;
};
// The period's lines by CUIL, each with its employee.
std::vector<LineaConLegajo> delPeriodoConLegajo(db::Transaction& tx, const QString& periodo);

// A saved period ("enviado") with the exact sums of its stored lines' deposited amounts (the
// salaries are not summed: zero).
struct PeriodoSumado {
    QString periodo;
    std::optional<db::Money> importe;
    reglas::Importes sumas;
    // Only for periodosConSumas:
    std::optional<qint64> enviado;
    QDate fecha_envio;
    std::optional<qint64> impresion;
    qint64 lineas = 0;
};
// Every saved period; a period without lines has zero sums and no lines.
std::vector<PeriodoSumado> periodosConSumas(db::Transaction& tx);
// The saved periods that have lines (periodo, importe and the sums).
std::vector<PeriodoSumado> sumasPorPeriodo(db::Transaction& tx);

void borrarPeriodo(db::Transaction& tx, const QString& periodo);

// The texts of the statements whose amount columns come from reglas::kImportes.
namespace sql {
QString insertar();
QString periodosConSumas();
QString sumasPorPeriodo();
}  // namespace sql

// Adds the lines as not sent, in blocks of rows (a few requests for thousands of lines).
void agregar(db::Transaction& tx, const std::vector<LineaLiquidacion>& lineas);

}  // namespace liquidacion
}  // namespace tablas
