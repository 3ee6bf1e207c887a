#pragma once
#include <array>
#include <cstddef>
#include <optional>

#include "data/decimal.h"
#include "data/money.h"

// The amounts of a settlement line, written once: their members, their names in every list
// that carries them and the sums they take part in. Every list of them (the worksheet's
// columns, the stored rows, the history, what the union receives, the export line, the
// spreadsheet) follows this order and takes its names from kImportes.
namespace reglas {

inline constexpr std::size_t kCantidadImportes = 5;

// One amount of each kind, as the place holding them keeps it: exact decimals in the
// worksheet, four-decimal money once stored, nothing for a NULL column as read.
template <class T>
struct ImportesDe {
    T sueldo{};
    T cuotaSindical{};
    T contribucionSolidaria{};
    T servicios{};
    T ajustes{};

    // The members in the order of kImportes.
    static constexpr std::array<T ImportesDe::*, kCantidadImportes> miembros() {
        return {&ImportesDe::sueldo, &ImportesDe::cuotaSindical, &ImportesDe::contribucionSolidaria,
                &ImportesDe::servicios, &ImportesDe::ajustes};
    }
    T& operator[](std::size_t i) { return this->*miembros()[i]; }
    const T& operator[](std::size_t i) const { return this->*miembros()[i]; }

    ImportesDe& operator+=(const ImportesDe& o) {
        for (std::size_t i = 0; i < kCantidadImportes; ++i) (*this)[i] += o[i];
        return *this;
    }
    ImportesDe operator-() const {
        ImportesDe r;
        for (std::size_t i = 0; i < kCantidadImportes; ++i) r[i] = -(*this)[i];
        return r;
    }
    bool operator==(const ImportesDe&) const = default;

    // Each amount through f, into another holder: ImportesDe<U>{f(sueldo), f(cuotaSindical), ...}.
    template <class U, class F>
    ImportesDe<U> convertidos(F f) const {
        ImportesDe<U> r;
        for (std::size_t i = 0; i < kCantidadImportes; ++i) r[i] = f((*this)[i]);
        return r;
    }
};

using Importes = ImportesDe<db::Money>;                       // stored amounts and their sums
using ImportesExactos = ImportesDe<db::Decimal>;              // the worksheet's amounts, unrounded
using ImportesLeidos = ImportesDe<std::optional<db::Money>>;  // a stored row, NULL as nothing

// The names of one amount in each list that carries it. Statement texts and file headings are
// part of their formats: these are the names those formats use, not new ones.
struct NombreImporte {
    const char* columna;       // column of the local "liquidacion" and "historial_lineas"
    const char* alias;         // its parameter and the name of its sum in the local statements
    const char* columnaEnvio;  // column of the sending's sums in the local "historial_envios"
    const char* campo;         // field of the worksheet's lines (Rxliq)
    const char* titulo;        // heading of the worksheet's column and of the spreadsheet
    const char* tituloLargo;   // heading of the summary and of the history's comparison
    const char* linea;         // parameter of a line in the union's "liqcoop"
    const char* registro;      // parameter of the sending's sum in the union's "registro"
    bool deposita;             // part of the deposit (the salary is not)
};

inline constexpr std::array<NombreImporte, kCantidadImportes> kImportes{{
    {"sueldo", "s", "sueldos", "sueldo", "Sueldo", "Sueldo", "s", "sdo", false},
    {"cuota_sindical", "cs", "cuotas", "cta_sind", "Cta.Sindical", "Cuota sindical", "cts", "cta", true},
    {"contribucion_solidaria", "csol", "contribuciones", "cont_sol", "Cont.Solidaria", "Contribucion solidaria", "cs",
     "con", true},
    {"servicios", "serv", "servicios", "servicios", "Servicios", "Servicios", "sv", "serv", true},
    {"ajustes", "aj", "ajustes", "ajustes", "Ajustes", "Ajustes", "aj", "aj", true},
}};

// The deposit from the exact sums of stored lines: each deposited sum rounded once to cents
// (a half away from zero), then added. These are the sums the union's log row holds for the
// sending, so the deposit is what its lines add up to, and a row that shows the columns and
// the total adds up. The salary is not deposited.
db::Money importeDeposito(const Importes& sumas);

// The line total: the deposited amounts added exactly, the salary not among them.
db::Decimal totalLinea(const ImportesExactos& linea);
db::Money totalLinea(const Importes& linea);

// A row as read, an amount without a value taken as 0.
Importes valores(const ImportesLeidos& leidos);
// Amounts to store, each one given a value.
ImportesLeidos conValor(const Importes& importes);

}  // namespace reglas
