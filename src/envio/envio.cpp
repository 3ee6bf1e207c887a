#include "envio/envio.h"

#include <limits>
#include <optional>

#include "core/settings.h"
#include "data/database.h"
#include "data/transaction.h"
#include "data/watchdog.h"
#include "envio/confirmacion.h"
#include "envio/corte_envio.h"
#include "envio/envio_datos.h"
#include "envio/exportfile.h"
#include "envio/mensajes_envio.h"
#include "envio/pasos_envio.h"
#include "norvalia/norvalia_store.h"
#include "tablas/liquidacion.h"
#include "reglas/periodo_envio.h"

namespace envio {

OpcionesEnvio opcionesDelPrograma() {
    const Settings& s = Settings::current();
    OpcionesEnvio op;
    op.carpetaExporta = s.effectiveExportFolder();
    op.clave = bytesDeTexto(s.exportKey.isEmpty() ? claveExportaPredeterminada() : s.exportKey);
    op.plazoRespuesta = std::chrono::seconds(s.unionRequestTimeout);
    return op;
}

std::optional<int> legajoDeDocumento(const QString& nroDni) {
    bool ok = false;
    const qlonglong v = nroDni.trimmed().toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return int(v);
}

void sumarLineas(ResultadoEnvio& r, const std::vector<tablas::LineaLiquidacion>& lineas) {
    r.sumas = {};
    for (const tablas::LineaLiquidacion& q : lineas) r.sumas += reglas::valores(q.importes);
}

EnvioPeriodo::EnvioPeriodo(db::Transaction& local, norvalia::Transaccion& servidor)
    : local_(local), servidor_(servidor) {}

void EnvioPeriodo::deshacer() {
    try {
        if (local_.active()) local_.rollback();
    } catch (const std::exception&) {
    }
    try {
        if (servidor_.active()) servidor_.rollback();
    } catch (const std::exception&) {
        // A rollback that fails (the server is gone) still leaves nothing committed.
    }
}

namespace {

// The callbacks of AvisosEnvio as an Interlocutor; the optional ones may be missing.
class ConAvisos : public Interlocutor {
public:
    explicit ConAvisos(const AvisosEnvio& a) : a_(a) {}
    void progreso(const QString& linea) override { a_.progreso(linea); }
    void mensaje(const QString& texto) override { a_.mensaje(texto); }
    bool sobrescribir() override { return a_.sobrescribirLiquidacion(); }
    bool avance(int legajos, int totalLegajos, int lineas, int totalLineas) override {
        return !a_.avance || a_.avance(legajos, totalLegajos, lineas, totalLineas);
    }
    void confirmando() override {
        if (a_.confirmando) a_.confirmando();
    }

private:
    const AvisosEnvio& a_;
};

// What an end leaves to undo besides the local transaction and the file.
enum class Cierre {
    Dicho,       // the sending went through, or never started: only the message
    Deshecho,    // rolled back, the connection kept
    SinGuardar,  // rolled back; a server that stopped answering or a request to end says so
                 // instead, and a connection that may be broken is let go
};

Cierre cierreDe(Causa causa) {
    switch (causa) {
        case Causa::Completo:
        case Causa::AnteriorSinVerificar:
            return Cierre::Dicho;
        case Causa::DocumentoInvalido:
        case Causa::OtroEnvio:
        case Causa::RegistrosSimultaneos:
        case Causa::Cancelado:
        case Causa::SinRespuesta:
        case Causa::Fallo:
        case Causa::ArchivoNoGenerado:
        case Causa::CommitRechazado:
            return Cierre::SinGuardar;
        default:
            return Cierre::Deshecho;
    }
}

// Failures after which the connection may be broken: the next sending opens a new one.
bool dejaConexionDudosa(Causa causa) {
    return causa == Causa::Fallo || causa == Causa::ArchivoNoGenerado || causa == Causa::CommitRechazado;
}

}  // namespace

ResultadoEnvio EnvioPeriodo::enviar(const QString& periodo, const OpcionesEnvio& op, const AvisosEnvio& avisos) {
    ConAvisos quien(avisos);
    return enviar(periodo, op, quien);
}

// The sending's steps, in order: earlier sendings settled, the local company read, the company
// reserved on the server, the question about the server's lines, the export file, the
// employees checked, every row sent, and the commit stage.
ResultadoEnvio EnvioPeriodo::enviar(const QString& periodo, const OpcionesEnvio& op, Interlocutor& quien) {
    ResultadoEnvio r;
    norvalia::Conexion& conexion = servidor_.conexion();
    // A sending cut off earlier in its commit is settled first: the server is asked about it.
    // While the server cannot tell, no other sending starts (it would meet that one's rows).
    try {
        const Resolucion previa = resolverInterrumpidos(local_.database(), conexion, op);
        if (previa.sinVerificar) {
            quien.mensaje(mensaje(Final{Causa::AnteriorSinVerificar, QStringList{periodo} + previa.mensajes}));
            r.fin = FinEnvio::SinConfirmar;
            return r;
        }
        if (!previa.mensajes.isEmpty()) quien.mensaje(previa.mensajes.join(QStringLiteral("\n\n")));
    } catch (const std::exception& e) {
        quien.mensaje(
            mensaje(Final{Causa::Fallo, {QStringLiteral("al consultar un envio anterior interrumpido")}, motivoDe(e)}));
        r.fin = FinEnvio::Error;
        return r;
    }
    // A registration's reservation of the company table lasts for its transaction only.
    struct SinReserva {
        norvalia::Transaccion& t;
        ~SinReserva() {
            try {
                t.quitarReserva();
            } catch (const std::exception&) {
            }
        }
    } sinReserva{servidor_};
    servidor_.quitarReserva();
    // A server that stops answering (a link that holds the traffic) would leave a request
    // waiting for ever: past the time given, the connection is broken off and the request fails.
    const std::unique_ptr<db::Watchdog> vigia = conexion.vigia(op.plazoRespuesta);
    CorteDelEnvio corte(conexion);
    Corrida corrida(local_, servidor_, periodo, op, quien, r, *vigia);

    const auto terminar = [&](Final f) {
        corte.terminada();
        vigia->disarm();
        // A question answered while a request to end broke the connection off.
        if ((f.causa == Causa::SinEmpresa || f.causa == Causa::NoSobrescribe) && corte.interrumpida())
            f = Final{Causa::Cancelado};
        const Cierre cierre = cierreDe(f.causa);
        if (cierre == Cierre::SinGuardar) {
            if (dejaConexionDudosa(f.causa) || vigia->expired() || corte.interrumpida()) {
                deshacer();
                conexion.cerrar();
            }
            if (corte.interrumpida())
                f = Final{Causa::Cancelado};
            else if (vigia->expired())
                f = Final{Causa::SinRespuesta};
        }
        if (cierre != Cierre::Dicho) {
            deshacer();
            corrida.archivo().descartar();
        }
        const QString texto = mensaje(f, r.notaHistorial);
        if (!texto.isEmpty()) quien.mensaje(texto);
        if (f.soltarNota) soltarNota(local_.database(), periodo);
        r.fin = finDe(f.causa);
        return r;
    };

    std::optional<Final> fin = corrida.correr([&]() -> std::optional<Final> {
        // An earlier failure closed the connection: open it again.
        if (!conexion.abierta()) conexion.abrir();
        corte.cancelable();
        vigia->arm();
        if (!local_.active()) local_.start();
        if (!servidor_.active()) servidor_.start();
        return std::nullopt;
    });
    using Paso = std::optional<Final> (Corrida::*)();
    for (const Paso paso : {&Corrida::leerEmpresaLocal, &Corrida::reservarEmpresa, &Corrida::preguntarReemplazo,
                            &Corrida::crearArchivo, &Corrida::revisarLegajos, &Corrida::transmitir}) {
        if (fin) break;
        fin = corrida.correr([&] { return (corrida.*paso)(); });
    }
    return terminar(fin ? *fin : confirmar(corrida, corte));
}

ResultadoEnvio enviarPeriodo(db::Database& local, db::Database& servidor, const QString& periodo,
                             const OpcionesEnvio& opciones, const AvisosEnvio& avisos) {
    norvalia::Conexion conexion(servidor);
    if (!conexion.abierta()) conexion.abrir();
    db::Transaction tlocal(local, db::TransactionOptions::readCommitted());
    norvalia::Transaccion tservidor(conexion, db::TransactionOptions::readCommitted());
    return EnvioPeriodo(tlocal, tservidor).enviar(periodo, opciones, avisos);
}

}  // namespace envio
