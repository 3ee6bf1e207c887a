/*
 * Passes folder-import and slip events to the board: a saved period refreshes it, and a slip sent
 * by mail is recorded before the refresh.
 */
#include "oficina/carpeta_tablero.h"

#include "oficina/tablero_indice.h"

namespace oficina::carpeta_tablero {

void periodoGrabado(const empresas::Empresa& empresa, const QString& periodo) { tablero::actualizar(empresa, periodo); }

void boletaHecha(const empresas::Empresa& empresa, const QString& periodo, EntregaBoleta entrega) {
    if (entrega == EntregaBoleta::Correo) tablero::boletaPorCorreo(empresa, periodo);
    tablero::actualizar(empresa, periodo);
}

}  // namespace oficina::carpeta_tablero
