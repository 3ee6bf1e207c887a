#pragma once
#include <QDateTime>
#include <QSet>
#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "data/dberror.h"
#include "data/watchdog.h"
#include "envio/envio.h"
#include "envio/exportfile.h"
#include "envio/mensajes_envio.h"
#include "norvalia/norvalia_lotes.h"
#include "tablas/empresa.h"
#include "tablas/envio_pendiente.h"
#include "tablas/legajos.h"
#include "tablas/liquidacion.h"

namespace envio {

// Gives the server its time to answer from now on, and takes it back when the scope ends.
class PlazoDelServidor {
public:
    explicit PlazoDelServidor(db::Watchdog& vigia) : vigia_(vigia) { vigia_.arm(); }
    ~PlazoDelServidor() { vigia_.disarm(); }
    PlazoDelServidor(const PlazoDelServidor&) = delete;
    PlazoDelServidor& operator=(const PlazoDelServidor&) = delete;

private:
    db::Watchdog& vigia_;
};

// The user's time to answer is not the server's: nothing is waited for while a question is
// open, and the server's time starts again after it.
class PausaDelPlazo {
public:
    explicit PausaDelPlazo(db::Watchdog& vigia) : vigia_(vigia) { vigia_.disarm(); }
    ~PausaDelPlazo() { vigia_.arm(); }
    PausaDelPlazo(const PausaDelPlazo&) = delete;
    PausaDelPlazo& operator=(const PausaDelPlazo&) = delete;

private:
    db::Watchdog& vigia_;
};

// One sending and the working values of its steps. The local rows come from the local tables'
// modules, every request to the union from the union's store. Each step returns the end of the
// sending when the sending ends there (nothing: on to the next step).
class Corrida {
public:
    Corrida(db::Transaction& local, norvalia::Transaccion& servidor, const QString& periodo, const OpcionesEnvio& op,
            Interlocutor& quien, ResultadoEnvio& r, db::Watchdog& vigia);

    std::optional<Final> leerEmpresaLocal();
    // Finds the company on the server and keeps its row locked until the sending ends, or
    // registers it; reads what the sending decides from.
    std::optional<Final> reservarEmpresa();
    std::optional<Final> preguntarReemplazo();
    std::optional<Final> crearArchivo();
    // The employees and the period's lines, each employee checked before any write.
    std::optional<Final> revisarLegajos();
    std::optional<Final> transmitir();

    // Runs a step: a failure that is no end of its own ends the sending naming the step.
    template <typename Paso>
    std::optional<Final> correr(Paso&& paso) {
        try {
            return paso();
        } catch (const Final& f) {
            return f;
        } catch (const std::exception& e) {
            return Final{Causa::Fallo, {etapa_}, motivoDe(e)};
        }
    }

    // Each step names itself and gives the server a new time to answer its requests.
    void fase(const QString& nombre) {
        etapa_ = nombre;
        vigia_.arm();
    }
    db::Transaction& local() { return local_; }
    norvalia::Transaccion& servidor() { return servidor_; }
    db::Watchdog& vigia() { return vigia_; }
    Interlocutor& quien() { return quien_; }
    ResultadoEnvio& resultado() { return r_; }
    const QString& periodo() const { return periodo_; }
    const OpcionesEnvio& opciones() const { return op_; }
    ArchivoExporta& archivo() { return archivo_; }
    const QString& cuit() const { return cuit_; }
    qint64 transaccionServidor() const { return transaccion_; }
    // What the next start or sending needs to ask the server about this sending, and to
    // record it as this sending would.
    envio_pendiente::EnvioPendiente nota() const {
        return {periodo_, numero_, transaccion_, cuit_, fechaEnvio_, archivo_.sha256()};
    }

private:
    // Runs a request on the server, telling a clash with another sending as such (an error
    // after the time-out is the broken connection's, told by the caller).
    template <typename F>
    auto enServidor(F&& pedido) const {
        try {
            return pedido();
        } catch (const db::DbError& e) {
            if (!vigia_.expired()) siOtroEnvio(e);
            throw;
        }
    }
    static void siOtroEnvio(const db::DbError& e);
    template <typename Escritura, typename Fila, typename Etapa>
    void enviarBloque(Escritura& escritura, std::span<const Fila> filas, const Etapa& etapaDeFila);
    template <typename Escritura, typename Fila, typename Etapa>
    void enviarEnBloques(Escritura& escritura, std::span<const Fila> filas, const QString& preparando,
                         const QString& enviando, const Etapa& etapaDeFila);
    void reenviarEnBloques(const norvalia::Pedido& pedido, bool borrar,
                           const std::optional<norvalia::Registro>& registro);
    void escribirEnArchivo(const norvalia::Pedido& pedido);
    void guardarHistorial();
    void avanzar();

    db::Transaction& local_;
    norvalia::Transaccion& servidor_;
    const QString periodo_;
    const OpcionesEnvio& op_;
    Interlocutor& quien_;
    ResultadoEnvio& r_;
    db::Watchdog& vigia_;
    ArchivoExporta archivo_;
    // What the step running now does, for the message when it fails.
    QString etapa_ = QStringLiteral("al conectar con la base de Norvalia");
    std::optional<tablas::Empresa> empresa_;
    QString cuit_;
    qint64 codigo_ = 0;
    qint64 inspeccion_ = 0;
    qint64 transaccion_ = 0;  // the sending's transaction on the server, which wrote its log row
    int numero_ = 0;          // the sending's number in the period's history
    QDateTime fechaEnvio_;    // its day and time there
    std::vector<tablas::Legajo> legajos_;
    std::vector<norvalia::LegajoServidor> filas_;  // each employee with its record number on the server
    std::vector<tablas::LineaLiquidacion> lineas_;
    bool hayLineasAnteriores_ = false;
    bool borrarAnteriores_ = false;  // the clerk chose to replace the server's lines of the period
    QSet<int> noAfiliados_;
    int totalLegajos_ = 0;
    int totalLineas_ = 0;
    bool legajosDichos_ = false;
};

}  // namespace envio
