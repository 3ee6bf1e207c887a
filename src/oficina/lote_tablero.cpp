/*
 * Posts a company's outcome note for the period to the board; alTerminar-style callers use
 * alTablero, which also rereads the company's summary afterwards.
 */
#include "oficina/lote_tablero.h"

#include "oficina/tablero_indice.h"

namespace oficina::lote {

void avisarAlTablero(const empresas::Empresa& empresa, const QString& periodo, const QString& aviso) {
    tablero::aviso(empresa, periodo, aviso);
}

void alTablero(const empresas::Empresa& empresa, const QString& periodo, const QString& aviso) {
    avisarAlTablero(empresa, periodo, aviso);
    tablero::actualizar(empresa, periodo);
}

}  // namespace oficina::lote
