#include "oficina/carpeta_tablero.h"

namespace oficina::carpeta_tablero {

// The board's index (tablero_indice.h: tablero::actualizar, tablero::boletaPorCorreo) is being
// built beside this; until it is joined here these calls reach no index.
void periodoGrabado(const empresas::Empresa& empresa, const QString& periodo) {
    (void)empresa;
    (void)periodo;
}

void boletaHecha(const empresas::Empresa& empresa, const QString& periodo, EntregaBoleta entrega) {
    (void)empresa;
    (void)periodo;
    (void)entrega;
}

}  // namespace oficina::carpeta_tablero
