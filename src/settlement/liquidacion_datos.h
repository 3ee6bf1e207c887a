#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "data/decimal.h"
#include "data/money.h"
#include "reglas/importes.h"

#include "tablas/liquidacion.h"

namespace db {
class Transaction;
}  // namespace db

// The settlement's data work: what the worksheet loads, saves and recalls, and what the list
// of saved periods and its detail read. Each function takes the window's own transaction and
// plain values; CUILs are the stored eleven digits, without dashes.
namespace settlement {

struct ConceptoGuardado {
    int codigo = 0;
    int afiliados = 0;
    db::Decimal valor;  // a percentage
};

struct LegajoActivo {
    QString cuil;
    QString nombre;
    bool afiliado = false;
};

// What the worksheet shows when it opens: the concepts by code, the active employees by CUIL.
struct CargaHoja {
    std::vector<ConceptoGuardado> conceptos;
    std::vector<LegajoActivo> legajos;
};
CargaHoja cargarHoja(db::Transaction& tliq);

// The company's own CUIT as stored (eleven digits); empty when the company is not recorded.
QString cuitEmpresa(db::Transaction& tliq);

// One worksheet line as it is saved: amounts as the worksheet holds them, unrounded.
struct LineaHoja {
    QString cuil;
    reglas::ImportesExactos importes;

    // The row the save stores: each amount to four decimals, a half to even; throws
    // std::out_of_range for an amount no column can hold.
    tablas::LineaLiquidacion paraGrabar(const QString& periodo) const;
};

enum class FinGrabacion { Grabada, NoReemplaza };

// Saves a period in one transaction: asks reemplazar(enviado) when the period is already
// stored, replaces its lines and its row in "enviado" (importe = the Total box, dated hoy),
// and sets each employee's membership from his line's cuota sindical. The lines go in
// batches (a few requests for thousands of lines). Any failure rolls everything back and
// is raised; "No" to the question leaves everything as it was.
FinGrabacion grabarLiquidacion(db::Transaction& tliq, const QString& periodo, const std::vector<LineaHoja>& lineas,
                               db::Money importe, const QDate& hoy,
                               const std::function<bool(bool enviado)>& reemplazar);

// The writes of grabarLiquidacion, inside `tr` (already active) and without a question or a
// commit: for a caller that saves several periods as one unit of work. Raises on any failure,
// leaving the rollback to the caller.
void escribirLiquidacion(db::Transaction& tr, const QString& periodo, const std::vector<LineaHoja>& lineas,
                         db::Money importe, const QDate& hoy);

// One stored line with the employee's name and membership (empty and false when his record
// is gone).
struct LineaGuardada {
    QString cuil;
    QString nombre;
    bool afiliado = false;
    reglas::Importes importes;
    db::Money total() const;
    // A stored row with its employee's name and membership; an amount without a value is 0.
    static LineaGuardada de(const tablas::LineaLiquidacion& fila, const QString& nombre, bool afiliado);
};

// The lines of a stored period, by CUIL.
std::vector<LineaGuardada> leerLineas(db::Transaction& tr, const QString& periodo);

// The greatest stored period (as a number: "1218" comes before "0119") with its lines;
// nothing when no period is stored.
struct PeriodoRecuperado {
    QString periodo;
    std::vector<LineaGuardada> lineas;
};
std::optional<PeriodoRecuperado> recuperarUltimoPeriodo(db::Transaction& tliq);

// Stored periods whose amount in "enviado" is not the deposit of their stored lines
// (importeDeposito) get that amount; periods without lines keep theirs. Earlier versions
// stored the sum of each line's total rounded to cents, a few cents away from what the
// union's lines add up to. Commits; returns the periods corrected.
QStringList corregirImportesGuardados(db::Transaction& tr);

// A row of "enviado": the saved periods, the latest sending first.
struct PeriodoGuardado {
    QString periodo;
    QDate fechaLiq;
    db::Money importe;
    bool enviado = false;
    QDate fechaEnvio;
};
std::vector<PeriodoGuardado> leerPeriodos(db::Transaction& tvcc);

}  // namespace settlement
