#pragma once
#include <QString>

#include "core/empresas.h"

// The batch's word to the month's board: the run's outcome for each company is noted beside its
// summary (empty once sent), and a company whose turn ended is read again.
namespace oficina::lote {

// Only the note: for the companies waiting their turn, whose databases did not change.
void avisarAlTablero(const empresas::Empresa& empresa, const QString& periodo, const QString& aviso);
// The note, and the company's summary read again from its database.
void alTablero(const empresas::Empresa& empresa, const QString& periodo, const QString& aviso);

}  // namespace oficina::lote
