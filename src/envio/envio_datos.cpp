/*
 * Settles sendings whose note was left between the server's commit and the local mark, and reads a
 * period's local state. resolverInterrumpidos reads every note and asks the server about each one.
 * For a sending the server received, registrarRecibido rebuilds the export file's lines from the
 * local rows, checks their SHA-256 against the note's, and records the period as sent, its history
 * and the file. A sending not received just loses its note. Each local change commits in one unit
 * of work together with the note's removal, so a failure leaves the note for the next start or
 * sending to ask about again.
 */
#include "envio/envio_datos.h"

#include <QCryptographicHash>
#include <QDir>

#include "plataforma/interrupcion.h"
#include "data/database.h"
#include "data/transaction.h"
#include "tablas/enviado.h"
#include "tablas/envio_pendiente.h"
#include "tablas/historial_envios.h"
#include "tablas/legajos.h"
#include "tablas/liquidacion.h"
#include "envio/exportfile.h"
#include "historial/historial_datos.h"
#include "norvalia/norvalia_store.h"
#include "reglas/periodo_envio.h"

namespace envio {

EstadoLocalPeriodo estadoLocalPeriodo(db::Transaction& texporta, const QString& periodo) {
    db::UnitOfWork lectura(texporta);
    lectura.leaveOpen();  // the window ends it, after its questions
    const std::optional<tablas::Enviado> fila = tablas::enviado::leer(texporta, periodo);
    // No row means the period was never settled; a row whose enviado is null counts as 0, so it
    // reads as Liquidado.
    if (!fila) return EstadoLocalPeriodo::NoLiquidado;
    return fila->enviado.value_or(0) == 1 ? EstadoLocalPeriodo::Enviado : EstadoLocalPeriodo::Liquidado;
}

namespace {

// The export file's lines as the sending writes them: the CUIT, every employee, then every
// line of the period.
QStringList lineasDelArchivo(const QString& cuit, const std::vector<tablas::Legajo>& legajos,
                             const std::vector<tablas::LineaLiquidacion>& lineas) {
    // The order must match what the sending writes, or the digest below differs from the note's
    // even for unchanged rows.
    QStringList out{cuit};
    for (const tablas::Legajo& l : legajos) out << lineaLegajo(l);
    for (const tablas::LineaLiquidacion& q : lineas) out << lineaLiquidacion(q);
    return out;
}

QString sha256De(const QStringList& lineas, const QByteArray& clave) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Each line is hashed as lineaEnArchivo encodes it with the key, so the digest depends on the
    // key too: a key changed since the sending gives another digest for the same rows.
    for (const QString& l : lineas) h.addData(lineaEnArchivo(l, clave));
    return QString::fromLatin1(h.result().toHex());
}

void quitarNota(db::Database& local, const QString& periodo) {
    db::UnitOfWork tr(local);
    envio_pendiente::quitar(tr, periodo);
    tr.commit();
}

// The server holds the sending: the local side records it as the sending would have, from the
// rows it was made of. The export file names the rows sent: the local rows rebuild it byte for
// byte unless they changed since, and then the sending cannot be recorded as sent.
QString registrarRecibido(db::Database& local, const envio_pendiente::EnvioPendiente& f, const OpcionesEnvio& op) {
    const QString periodo = periodoConBarra(f.periodo);
    db::UnitOfWork tr(local);
    // Recorded already: only the note is left over.
    if (const auto hecho = historial_envios::buscar(tr, f.periodo, f.numero); hecho && hecho->sha256 == f.sha256) {
        envio_pendiente::quitar(tr, f.periodo);
        tr.commit();
        return QStringLiteral(
                   "NORVALIA recibio el envio del periodo %1 que se interrumpio mientras se confirmaba; "
                   "ya figuraba como enviado en esta computadora.")
            .arg(periodo);
    }
    const std::vector<tablas::Legajo> legajos = tablas::legajos::todos(tr);
    const std::vector<tablas::LineaLiquidacion> lineas = tablas::liquidacion::delPeriodo(tr, f.periodo);
    const QStringList texto = lineasDelArchivo(f.cuit, legajos, lineas);
    // A mismatch still removes the note: the server holds the sending, so nothing is left to ask,
    // but the period stays unmarked.
    if (sha256De(texto, op.clave) != f.sha256) {
        envio_pendiente::quitar(tr, f.periodo);
        tr.commit();
        return QStringLiteral(
                   "NORVALIA recibio el envio del periodo %1 que se interrumpio mientras se confirmaba, pero la "
                   "liquidacion o los legajos cambiaron despues en esta computadora: el periodo no quedo marcado "
                   "como enviado.\nEnvielo nuevamente para que NORVALIA tenga los datos actuales.")
            .arg(periodo);
    }
    // Filled as a completed sending fills it, so the history row matches one; the mark takes the
    // note's date, not today's.
    ResultadoEnvio r;
    r.fin = FinEnvio::Completo;
    r.legajos = int(legajos.size());
    r.lineas = int(lineas.size());
    sumarLineas(r, lineas);
    r.archivo = QDir(op.carpetaExporta).filePath(nombreArchivoExporta(f.cuit, f.periodo));
    // Mark, history and note removal commit together: if any of them throws, none is kept and the
    // note stays for the next attempt.
    tablas::enviado::marcarEnviado(tr, f.periodo, f.fecha.date());
    historial::guardarEnvio(tr, f.periodo, f.fecha, r, legajos, lineas, f.sha256);
    envio_pendiente::quitar(tr, f.periodo);
    tr.commit();

    QString texto2 = QStringLiteral(
                         "NORVALIA recibio el envio del periodo %1 que se interrumpio mientras se confirmaba: el "
                         "periodo quedo marcado como enviado y el envio quedo en su historial.")
                         .arg(periodo);
    // The export file the sending had not yet put in place, the same bytes it wrote.
    try {
        // Written only after the commit: a file failure adds to the message, and the period stays
        // recorded as sent.
        ArchivoExporta archivo(op.clave);
        archivo.crearProvisorio(r.archivo);
        for (const QString& l : texto) archivo.escribirLinea(l);
        archivo.cerrar();
        archivo.confirmar();
    } catch (const ErrorArchivo& e) {
        texto2 += QStringLiteral("\nNo se pudo guardar el archivo exportable.\n%1").arg(e.mensaje());
    }
    return texto2;
}

}  // namespace

Resolucion resolverInterrumpidos(db::Database& local, const norvalia::Conexion& servidor, const OpcionesEnvio& op) {
    Resolucion out;
    std::vector<envio_pendiente::EnvioPendiente> notas;
    {
        db::UnitOfWork tr(local);
        notas = envio_pendiente::todos(tr);
    }
    for (const envio_pendiente::EnvioPendiente& f : notas) {
        const QString periodo = periodoConBarra(f.periodo);
        // Once the program is asked to end, the server is not asked at all: every remaining note
        // counts as unknown and stays. buscarEnvio sits outside the try, so its own failure leaves
        // this function.
        const norvalia::EstadoEnServidor estado =
            interrupcion::solicitada() ? norvalia::EstadoEnServidor::Desconocido
                                       : norvalia::buscarEnvio(servidor, f.transaccion, f.cuit, op.plazoRespuesta);
        try {
            switch (estado) {
                case norvalia::EstadoEnServidor::Recibido:
                    out.mensajes << registrarRecibido(local, f, op);
                    continue;
                case norvalia::EstadoEnServidor::NoRecibido:
                    quitarNota(local, f.periodo);
                    out.mensajes << QStringLiteral(
                                        "NORVALIA no recibio el envio del periodo %1 que se interrumpio mientras se "
                                        "confirmaba: no quedo guardado nada de ese envio y el periodo quedo como "
                                        "estaba antes de enviarlo.")
                                        .arg(periodo);
                    continue;
                case norvalia::EstadoEnServidor::Desconocido:
                    break;
            }
        } catch (const std::exception& e) {
            out.mensajes << QStringLiteral(
                                "No se pudo guardar en esta computadora lo que NORVALIA respondio sobre el envio del "
                                "periodo %1 que se interrumpio mientras se confirmaba: se consultara nuevamente al "
                                "iniciar el programa o al enviar un periodo.\n%2")
                                .arg(periodo, QString::fromLocal8Bit(e.what()));
            out.sinVerificar = true;
            continue;
        }
        // Unknown: the note stays, and sinVerificar makes the caller refuse to start another
        // sending.
        out.sinVerificar = true;
        out.mensajes << QStringLiteral(
                            "El envio del periodo %1 a NORVALIA se interrumpio mientras se confirmaba y no se pudo "
                            "consultar al servidor si lo recibio: se consultara nuevamente al iniciar el programa o "
                            "al enviar un periodo.")
                            .arg(periodo);
    }
    return out;
}

Resolucion resolverInterrumpidos(db::Database& local, db::Database& servidor, const OpcionesEnvio& op) {
    // Builds a Conexion on the given database for callers that hold only the database.
    const norvalia::Conexion conexion(servidor);
    return resolverInterrumpidos(local, conexion, op);
}

}  // namespace envio
