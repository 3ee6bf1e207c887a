#pragma once
#include <QString>

#include "core/empresas.h"

// The batch's word to the month's board: each company's summary is read again after its
// sending, and the run's outcome for it is noted beside it (empty once sent).
namespace oficina::lote {

void alTablero(const empresas::Empresa& empresa, const QString& periodo, const QString& aviso);

}  // namespace oficina::lote
