#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "settlement/liquidacion_datos.h"
#include "reglas/retenciones.h"

// A saved period as a spreadsheet file.
namespace settlement {

// An amount as Spanish spreadsheets read it and the screens show it: decimal comma, no
// grouping, two decimals rounded a half away from zero ("1234,50", "15,05", "-1,25").
QString importePlanilla(db::Money importe);

// The lines as CSV: ";" separated, UTF-8 with a BOM (so spreadsheets set to Spanish take the
// accents and the commas), a title row, one row per line with the CUIL as shown, and a last
// row with the salaries summed and the window's total boxes.
QByteArray planillaCsv(const std::vector<LineaGuardada>& lineas, const Totales& totales);

// The same as an Excel workbook (.xlsx): names and CUILs as text, amounts as numbers with the
// format "#,##0.00" holding the stored four decimals, and under the lines a totals row of
// formulas (each column's SUM rounded to cents, the total their sum, as the boxes count) with
// a row of the program's boxes under it. Empty when the workbook could not be made.
QByteArray planillaXlsx(const std::vector<LineaGuardada>& lineas, const Totales& totales);

}  // namespace settlement
