/*
 * Builds the callbacks one company's sending uses: its messages and progress lines go into
 * `dicho`, which must outlive the returned value because the lambdas hold it by reference; the
 * overwrite question is answered from the run's answers; and progress is reported as one combined
 * count.
 */
#include "oficina/lote_avisos.h"

#include "oficina/lote_envio.h"

namespace oficina::lote {

envio::AvisosEnvio avisosDeEmpresa(DichoPorEnvio& dicho, const Respuestas& respuestas,
                                   std::function<void(int hecho, int total)> avance,
                                   const std::atomic<bool>* cancelar) {
    envio::AvisosEnvio a;
    a.progreso = [&dicho](const QString& linea) { dicho.progreso << linea; };
    a.mensaje = [&dicho](const QString& m) { dicho.mensajes << m; };
    // Asked once before the run for every company.
    const bool reemplazar = respuestas.reemplazarLineas;
    a.sobrescribirLiquidacion = [reemplazar] { return reemplazar; };
    // Employees and lines are added into one count, so 3 of 10 employees plus 5 of 20 lines
    // reports 8 of 30. Returning false asks the sending to stop.
    a.avance = [avance = std::move(avance), cancelar](int legajos, int totalLegajos, int lineas, int totalLineas) {
        if (avance) avance(legajos + lineas, totalLegajos + totalLineas);
        return !(cancelar && cancelar->load());
    };
    return a;
}

}  // namespace oficina::lote
