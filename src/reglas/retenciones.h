#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "data/decimal.h"
#include "data/money.h"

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

// The line total: the salary is not part of it.
db::Decimal totalLinea(db::Decimal cuotaSindical, db::Decimal contribucionSolidaria, db::Decimal servicios,
                       db::Decimal ajustes);
// The same from stored four-decimal amounts, summed exactly.
db::Money totalLinea(db::Money cuotaSindical, db::Money contribucionSolidaria, db::Money servicios, db::Money ajustes);

// The amounts of one worksheet line that its rules read and write.
struct ImportesLinea {
    bool afiliado = false;
    db::Decimal cuotaSindical;
    db::Decimal contribucionSolidaria;
    db::Decimal servicios;
    db::Decimal ajustes;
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

// The deposit of a period from the exact sums of its stored lines' four columns: each sum
// rounded once to cents (a half away from zero), then added. These are the sums the union's
// log row holds for the sending, so the deposit is what its lines add up to, and a row that
// shows the four columns and the total adds up.
db::Money importeDeposito(db::Money cuotas, db::Money contribuciones, db::Money servicios, db::Money ajustes);

// What one line adds to the column boxes: its four amounts as the save stores them (four
// decimals, a half to even), so that the worksheet's boxes and the stored lines' agree.
struct AporteLinea {
    db::Money cuotaSindical, contribucionSolidaria, servicios, ajustes;
    bool operator==(const AporteLinea&) const = default;
};
// An amount no column can hold counts as nothing here; the save refuses it.
AporteLinea aporteDe(db::Decimal cuota, db::Decimal contribucion, db::Decimal servicios, db::Decimal ajustes);

// The five boxes under the lines' columns. A column's box is the exact sum of its amounts as
// stored (four decimals), rounded once to cents; the Total box is the period's deposit
// (importeDeposito), the same in the worksheet, the detail, the list and on every slip.
struct Totales {
    db::Money cuotaSindical;          // FloatEdit1
    db::Money contribucionSolidaria;  // FloatEdit2
    db::Money servicios;              // FloatEdit3
    db::Money ajustes;                // FloatEdit5
    db::Money total;                  // FloatEdit4: the grand total of the period

    // A stored line.
    void agregar(db::Money cuota, db::Money contribucion, db::Money servicios, db::Money ajustes);
    // A worksheet line, its amounts taken as the save stores them.
    void agregar(db::Decimal cuota, db::Decimal contribucion, db::Decimal servicios, db::Decimal ajustes);
    void agregar(const AporteLinea& a);
    // A line that changes or goes: its former amounts come out. The sums are exact, so taking
    // a line out and putting its new amounts in gives what a count of every line gives.
    void quitar(const AporteLinea& a);

private:
    void redondear();
    db::Money sumas_[4];
};

}  // namespace settlement
