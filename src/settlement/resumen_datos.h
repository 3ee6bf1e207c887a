#pragma once
#include <QDate>
#include <QRectF>
#include <QString>
#include <vector>

#include "data/money.h"
#include "reglas/importes.h"

namespace db {
class Transaction;
}

namespace settlement {

// One saved period as the year's summary shows it.
struct FilaResumen {
    QString periodo;            // "mmaa"
    reglas::Importes columnas;  // the deposited amounts' sums, each in cents (the salaries are not summed)
    db::Money total;            // the period's deposit: the columns added (the saved amount without lines)
    bool enviado = false;
    QDate fechaEnvio;  // day zero when not sent
    bool impreso = false;
};

// Year and month of a period as one number that orders them in time (March 2024 is 202403);
// periods are of this century, as the windows show them ("mm/20aa").
int ordenCronologico(const QString& periodo);

// "mm/20aa".
QString periodoMostrado(const QString& periodo);

// The last `cuantos` saved periods in time, the most recent first, with their stored lines'
// columns added up.
std::vector<FilaResumen> leerResumen(db::Transaction& tr, int cuantos = 24);

// The company the summary belongs to, as its printout names it ("NOMBRE - CUIT 30-71234567-9");
// empty when there is no company row.
QString empresaResumen(db::Transaction& tr);

// The chart's bars inside `area`: one per value in the given order, side by side with a gap,
// standing on the bottom edge, the largest value as tall as the area; zero and negative
// values get no height.
std::vector<QRectF> barrasGrafico(const QRectF& area, const std::vector<double>& valores);

}  // namespace settlement
