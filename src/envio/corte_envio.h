#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "plataforma/interrupcion.h"

namespace norvalia {
class Conexion;
}  // namespace norvalia

namespace envio {

// A request to end the program (a signal) during a sending. Before the commit stage it breaks
// off the request the server is answering, however long it would take: nothing is committed
// yet, so the sending rolls back and the program can end at once. In the commit stage the
// commit gets a moment to end; one that does not (a frozen link) is broken off too, and the
// sending's note, already committed, lets the next start or sending ask the server about it.
class CorteDelEnvio {
public:
    explicit CorteDelEnvio(norvalia::Conexion& servidor);
    // Whatever way the sending ends, the watcher's thread stops waiting for it.
    ~CorteDelEnvio();
    CorteDelEnvio(const CorteDelEnvio&) = delete;
    CorteDelEnvio& operator=(const CorteDelEnvio&) = delete;

    void cancelable();   // from here on a request to end breaks the sending off
    void confirmando();  // the commit stage: a request to end waits a moment first
    void terminada();    // a request to end no longer touches the connection

    // Broken off before the commit stage.
    bool interrumpida() const { return interrumpida_; }
    // Broken off in the commit stage, while the server's commit did not answer.
    bool cortadaAlConfirmar() const { return cortadaAlConfirmar_; }

private:
    enum class Etapa { Preparando, Cancelable, Confirmando, Terminada };
    void pasarA(Etapa nueva);
    void alSolicitar();

    norvalia::Conexion& servidor_;
    std::mutex m_;
    std::condition_variable cambio_;
    Etapa etapa_ = Etapa::Preparando;
    std::atomic<bool> interrumpida_{false};
    std::atomic<bool> cortadaAlConfirmar_{false};
    std::optional<interrupcion::Vigilante> vigilante_;
};

}  // namespace envio
