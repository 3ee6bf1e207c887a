#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "data/decimal.h"
#include "data/money.h"
#include "reglas/importes.h"

// The computing rules of the settlement worksheet, apart from any window.
namespace settlement {

// Concept codes whose percentage of the salary gives each withholding.
inline constexpr int kCodigoCuotaSindical = 5916;          // members only
inline constexpr int kCodigoContribucionSolidaria = 5935;  // every employee

struct Concepto {
    int codigo = 0;
    db::Decimal valor;  // a percentage
};

// The percentage of a concept, or nothing when the concept is not there.
std::optional<db::Decimal> porcentaje(const std::vector<Concepto>& conceptos, int codigo);

struct Retenciones {
    db::Decimal cuotaSindical;
    db::Decimal contribucionSolidaria;
};

// Salary times percentage over 100, unrounded and exact. A non-member pays no cuota sindical.
Retenciones calcularRetenciones(db::Decimal sueldo, bool afiliado, db::Decimal porcentajeCuota,
                                db::Decimal porcentajeContribucion);

// The amounts of one worksheet line that its rules read and write (its salary among them,
// which the rules leave as it is).
struct ImportesLinea {
    bool afiliado = false;
    reglas::ImportesExactos importes;
    db::Decimal total;
};

// A salary given to a line, typed or imported: a non-zero salary computes both withholdings
// from it, a zero one leaves them as they were; the total always follows the amounts.
ImportesLinea conSueldo(ImportesLinea linea, db::Decimal sueldo, db::Decimal porcentajeCuota,
                        db::Decimal porcentajeContribucion);

// The line's total after its services or adjustments changed.
ImportesLinea conTotal(ImportesLinea linea);

// Rounds to cents, a half away from zero: 1.005 is 1.01.
db::Money redondearCentavos(db::Decimal valor);

// What one line adds to the column boxes: its amounts as the save stores them (four
// decimals, a half to even), so that the worksheet's boxes and the stored lines' agree.
// An amount no column can hold counts as nothing here; the save refuses it.
reglas::Importes aporteDe(const reglas::ImportesExactos& linea);

// The boxes under the lines' columns. A column's box is the exact sum of its amounts as
// stored (four decimals), rounded once to cents; the Total box is the period's deposit
// (reglas::importeDeposito), the same in the worksheet, the detail, the list and on every slip.
struct Totales {
    reglas::Importes columnas;  // FloatEdit1, 2, 3 and 5 (the salaries have no box)
    db::Money total;            // FloatEdit4: the grand total of the period

    // A stored line.
    void agregar(const reglas::Importes& linea);
    // A worksheet line, its amounts taken as the save stores them.
    void agregar(const reglas::ImportesExactos& linea);
    // A line that changes or goes: its former amounts come out. The sums are exact, so taking
    // a line out and putting its new amounts in gives what a count of every line gives.
    void quitar(const reglas::Importes& linea);

private:
    void redondear();
    reglas::Importes sumas_;
};

}  // namespace settlement
