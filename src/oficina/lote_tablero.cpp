#include "oficina/lote_tablero.h"

// The board's index is its own module; a build without it leaves the board's summary alone
// (the board re-reads each company in the background anyway).
#if __has_include("oficina/tablero_indice.h")
#include "oficina/tablero_indice.h"
#define NORVALIA_CON_TABLERO 1
#endif

namespace oficina::lote {

void avisarAlTablero([[maybe_unused]] const empresas::Empresa& empresa, [[maybe_unused]] const QString& periodo,
                     [[maybe_unused]] const QString& aviso) {
#ifdef NORVALIA_CON_TABLERO
    tablero::aviso(empresa, periodo, aviso);
#endif
}

void alTablero(const empresas::Empresa& empresa, const QString& periodo, const QString& aviso) {
    avisarAlTablero(empresa, periodo, aviso);
#ifdef NORVALIA_CON_TABLERO
    tablero::actualizar(empresa, periodo);
#endif
}

}  // namespace oficina::lote
