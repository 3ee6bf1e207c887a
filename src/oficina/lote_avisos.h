#pragma once
#include <QStringList>
#include <atomic>
#include <functional>

#include "envio/envio.h"

// The only place where the batch speaks the sending's language of questions and progress
// (envio::AvisosEnvio): each company's sending gets its answers from the run's, never from a
// box, and what it says is kept for that company's outcome.
namespace oficina::lote {

struct Respuestas;

// What one company's sending said.
struct DichoPorEnvio {
    QStringList mensajes;  // the one-button messages, in order
    QStringList progreso;  // the progress box's lines
};

// `avance` gets rows sent and the total (employees and lines together); `cancelar`, when set
// before the commit stage, stops the sending with nothing kept.
envio::AvisosEnvio avisosDeEmpresa(DichoPorEnvio& dicho, const Respuestas& respuestas,
                                   std::function<void(int hecho, int total)> avance, const std::atomic<bool>* cancelar);

}  // namespace oficina::lote
