#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "data/money.h"

// The computing rules of the settlement worksheet, apart from any window.
namespace settlement {

// Concept codes whose percentage of the salary gives each withholding.
inline constexpr int kCodigoCuotaSindical = 5916;          // members only
inline constexpr int kCodigoContribucionSolidaria = 5935;  // every employee

struct Concepto {
    int codigo = 0;
    double valor = 0;  // a percentage
};

// The percentage of a concept, or nothing when the concept is not there.
std::optional<double> porcentaje(const std::vector<Concepto>& conceptos, int codigo);

struct Retenciones {
    double cuotaSindical = 0;
    double contribucionSolidaria = 0;
};

// Salary times percentage over 100, unrounded: the exact decimal product of the two amounts
// as typed, as the nearest double. A non-member pays no cuota sindical.
Retenciones calcularRetenciones(double sueldo, bool afiliado, double porcentajeCuota, double porcentajeContribucion);

// The line total: the salary is not part of it.
double totalLinea(double cuotaSindical, double contribucionSolidaria, double servicios, double ajustes);
// The same from stored four-decimal amounts, summed exactly.
db::Money totalLinea(db::Money cuotaSindical, db::Money contribucionSolidaria, db::Money servicios, db::Money ajustes);

// The amounts of one worksheet line that its rules read and write.
struct ImportesLinea {
    bool afiliado = false;
    double cuotaSindical = 0;
    double contribucionSolidaria = 0;
    double servicios = 0;
    double ajustes = 0;
    double total = 0;
};

// A salary given to a line, typed or imported: a non-zero salary computes both withholdings
// from it, a zero one leaves them as they were; the total always follows the amounts.
ImportesLinea conSueldo(ImportesLinea linea, double sueldo, double porcentajeCuota, double porcentajeContribucion);

// The line's total after its services or adjustments changed.
ImportesLinea conTotal(ImportesLinea linea);

// Rounds to cents, a half away from zero. The double is read as the decimal of its shortest
// text, so 1.005 rounds to 1.01 as written and not down as stored.
db::Money redondearCentavos(double valor);

// The deposit of a period from the exact sums of its stored lines' four columns: each sum
// rounded once to cents (a half away from zero), then added. These are the sums the union's
// log row holds for the sending, so the deposit is what its lines add up to, and a row that
// shows the four columns and the total adds up.
db::Money importeDeposito(db::Money cuotas, db::Money contribuciones, db::Money servicios, db::Money ajustes);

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
    // A worksheet line, its amounts taken as the save stores them (four decimals, a half to even).
    void agregar(double cuota, double contribucion, double servicios, double ajustes);

private:
    db::Money sumas_[4];
};

}  // namespace settlement
