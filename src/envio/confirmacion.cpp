#include "envio/confirmacion.h"

#include "plataforma/interrupcion.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/transaction.h"
#include "envio/corte_envio.h"
#include "envio/pasos_envio.h"
#include "norvalia/norvalia_store.h"
#include "tablas/envio_pendiente.h"

namespace envio {

namespace {

// The connection broke while a request was on its way: whether the server took the request
// cannot be told from the error.
bool conexionCortada(const std::exception& e) {
    const auto* d = dynamic_cast<const db::DbError*>(&e);
    if (!d) return false;
    const db::CausaError causa = db::causaDe(*d);
    return causa == db::CausaError::ConexionPerdida || causa == db::CausaError::ServidorInaccesible;
}

// The union's transaction and connection let go without waiting on the answer's fate.
void soltarServidor(norvalia::Transaccion& servidor) {
    try {
        servidor.rollback();
    } catch (const std::exception&) {
    }
    servidor.conexion().cerrar();
}

// The note is committed on its own and removed by the local mark's transaction: it stays
// exactly when the server's commit may have been taken and the local mark was not.
std::optional<Final> anotar(Corrida& c) {
    const QString etapa = QStringLiteral("al anotar el envio en esta computadora");
    try {
        db::Transaction anotacion(c.local().database(), db::TransactionOptions::readCommitted(),
                                  db::DefaultAction::Rollback);
        envio_pendiente::agregar(anotacion, c.nota());
        anotacion.commit();
    } catch (const std::exception& e) {
        return Final{Causa::Fallo, {etapa}, motivoDe(e)};
    }
    try {
        envio_pendiente::quitar(c.local(), c.periodo());
    } catch (const std::exception& e) {
        return Final{Causa::Fallo, {etapa}, motivoDe(e), true};
    }
    return std::nullopt;
}

// The server's commit. Its answer lost, the server is asked whether it took the sending:
// nothing when it did (`verificado` then says so).
std::optional<Final> confirmarEnServidor(Corrida& c, CorteDelEnvio& corte, bool& verificado) {
    db::Watchdog& vigia = c.vigia();
    try {
        const PlazoDelServidor plazo(vigia);
        c.servidor().commit();
        corte.terminada();
        return std::nullopt;
    } catch (const std::exception& e) {
        corte.terminada();
        const Motivo m = motivoDe(e);
        if (corte.cortadaAlConfirmar()) {
            // Broken off by a request to end: nobody waits for the server's answer, the note does.
            soltarServidor(c.servidor());
            return Final{Causa::CortadoAlConfirmar};
        }
        if (!vigia.expired() && !conexionCortada(e)) return Final{Causa::CommitRechazado, {}, m, true};
        // The commit may have been taken or not: the server is asked, not guessed.
        soltarServidor(c.servidor());
        switch (norvalia::buscarEnvio(c.servidor().conexion(), c.transaccionServidor(), c.cuit(),
                                      c.opciones().plazoRespuesta)) {
            case norvalia::EstadoEnServidor::Recibido:
                verificado = true;
                return std::nullopt;
            case norvalia::EstadoEnServidor::NoRecibido:
                return Final{Causa::NoRecibido, {}, m, true};
            case norvalia::EstadoEnServidor::Desconocido:
                break;
        }
        return Final{Causa::SinConfirmar, {}, m};
    }
}

}  // namespace

void soltarNota(db::Database& local, const QString& periodo) noexcept {
    try {
        db::Transaction t(local, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
        envio_pendiente::quitar(t, periodo);
        t.commit();
    } catch (const std::exception&) {
        // Left for the next start or sending, which finds the server without it.
    }
}

Final confirmar(Corrida& c, CorteDelEnvio& corte) {
    // A request to end that came before the commit stage ends the sending here, with nothing
    // committed.
    corte.confirmando();
    if (corte.interrumpida() || interrupcion::solicitada()) return Final{Causa::Cancelado};
    try {
        c.archivo().cerrar();
    } catch (const std::exception&) {
        return Final{Causa::ArchivoNoGenerado};
    }
    if (std::optional<Final> fin = anotar(c)) return *fin;
    c.quien().confirmando();
    bool verificado = false;
    if (std::optional<Final> fin = confirmarEnServidor(c, corte, verificado)) return *fin;
    // Only said when the commit's answer was lost and its outcome asked for on a new connection.
    const QString nota = verificado ? QStringLiteral("1") : QString();
    // A request to end broke the connection off just as the commit answered: the next sending
    // opens a new one.
    if (corte.cortadaAlConfirmar()) c.servidor().conexion().cerrar();
    try {
        c.local().commit();
    } catch (const std::exception&) {
        return Final{Causa::SinMarcaLocal};
    }
    // Only now does the final name take the new file: it always holds a committed sending.
    try {
        c.archivo().confirmar();
    } catch (const ErrorArchivo& e) {
        return Final{Causa::CompletoSinArchivo, {e.mensaje(), nota}};
    }
    return Final{Causa::Completo, {nota}};
}

}  // namespace envio
