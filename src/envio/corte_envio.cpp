#include "envio/corte_envio.h"

#include <chrono>

#include "norvalia/norvalia_conexion.h"

namespace envio {

namespace {
// How long a commit under way may still take once the program is asked to end: on a live link
// it answers within moments; past this the connection is broken off and the note settles it.
constexpr std::chrono::milliseconds kGraciaAlConfirmar{2000};
}  // namespace

CorteDelEnvio::CorteDelEnvio(norvalia::Conexion& servidor) : servidor_(servidor) {}

CorteDelEnvio::~CorteDelEnvio() {
    terminada();
    vigilante_.reset();
}

void CorteDelEnvio::pasarA(Etapa nueva) {
    {
        std::lock_guard<std::mutex> lock(m_);
        etapa_ = nueva;
    }
    cambio_.notify_all();
}

void CorteDelEnvio::cancelable() {
    pasarA(Etapa::Cancelable);
    if (!vigilante_) vigilante_.emplace([this] { alSolicitar(); });
}

void CorteDelEnvio::confirmando() { pasarA(Etapa::Confirmando); }

void CorteDelEnvio::terminada() { pasarA(Etapa::Terminada); }

void CorteDelEnvio::alSolicitar() {
    std::unique_lock<std::mutex> lock(m_);
    if (etapa_ == Etapa::Cancelable) {
        interrumpida_ = true;
        servidor_.cortar();
        return;
    }
    if (etapa_ != Etapa::Confirmando) return;
    if (cambio_.wait_for(lock, kGraciaAlConfirmar, [this] { return etapa_ != Etapa::Confirmando; })) return;
    cortadaAlConfirmar_ = true;
    servidor_.cortar();
}

}  // namespace envio
