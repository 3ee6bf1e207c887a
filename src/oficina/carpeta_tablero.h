#pragma once
#include <QString>

#include "core/empresas.h"
#include "oficina/boletas_lote.h"

// Where the folder import and the slips tell the month's board that a company changed, so its
// summary is read again. One place, so the board's own update is called from here alone.
namespace oficina::carpeta_tablero {

void periodoGrabado(const empresas::Empresa& empresa, const QString& periodo);
void boletaHecha(const empresas::Empresa& empresa, const QString& periodo, EntregaBoleta entrega);

}  // namespace oficina::carpeta_tablero
