#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "settlement/liquidacion_datos.h"
#include "settlement/retenciones.h"

// A saved period as a spreadsheet file.
namespace settlement {

// An amount as Spanish spreadsheets read it and the screens show it: decimal comma, no
// grouping, two decimals rounded a half away from zero ("1234,50", "15,05", "-1,25").
QString importePlanilla(db::Money importe);

// The lines as CSV: ";" separated, UTF-8 with a BOM (so spreadsheets set to Spanish take the
// accents and the commas), a title row, one row per line with the CUIL as shown, and a last
// row with the salaries summed and the window's total boxes.
QByteArray planillaCsv(const std::vector<LineaGuardada>& lineas, const Totales& totales);

}  // namespace settlement
