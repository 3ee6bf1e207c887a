#include "envio/pasos_envio.h"

#include <QDir>
#include <algorithm>

#include "plataforma/interrupcion.h"
#include "data/dberror.h"
#include "data/transaction.h"
#include "historial/historial_datos.h"
#include "norvalia/norvalia_store.h"
#include "tablas/enviado.h"
#include "tablas/historial_envios.h"

namespace envio {

Corrida::Corrida(db::Transaction& local, norvalia::Transaccion& servidor, const QString& periodo,
                 const OpcionesEnvio& op, Interlocutor& quien, ResultadoEnvio& r, db::Watchdog& vigia)
    : local_(local),
      servidor_(servidor),
      periodo_(periodo),
      op_(op),
      quien_(quien),
      r_(r),
      vigia_(vigia),
      archivo_(op.clave) {}

// Two sendings of one company write the same rows (its employees, its period's lines): the
// one that meets the other's uncommitted rows stops with nothing written. A key that another
// transaction holds or has committed is the data layer's "rows in use" cause.
void Corrida::siOtroEnvio(const db::DbError& e) {
    if (db::causaDe(e) == db::CausaError::DatosEnUso) throw Final{Causa::OtroEnvio};
}

// After each block: the window shows how far the sending got, and may stop it.
void Corrida::avanzar() {
    vigia_.arm();
    if (!quien_.avance(r_.legajos, totalLegajos_, r_.lineas, totalLineas_)) throw Final{Causa::Cancelado};
    // The program is asked to end (a signal): nothing is committed yet, so it stops here.
    if (interrupcion::solicitada()) throw Final{Causa::Cancelado};
}

std::optional<Final> Corrida::leerEmpresaLocal() {
    fase(QStringLiteral("al leer los datos de la cooperativa"));
    empresa_ = tablas::empresa::leer(local_);
    if (!empresa_) return Final{Causa::SinEmpresa};
    cuit_ = empresa_->cuit.trimmed();
    quien_.progreso(QStringLiteral("Iniciando proceso ...."));
    return std::nullopt;
}

std::optional<Final> Corrida::reservarEmpresa() {
    fase(QStringLiteral("al buscar la cooperativa en NORVALIA"));
    // One request reads all the sending decides from. The company's row stays locked until
    // this sending ends: another sending of the same company that reads it meanwhile stops
    // here, before it decides anything from what the server holds. Without the lock, a sending
    // that found no lines of the period could write its own next to those another sending
    // committed in the meantime. A company not yet there is registered in the same request.
    norvalia::LecturaParaEnvio lectura(servidor_);
    norvalia::ReintentosDeCodigo reintentos(cuit_, op_.plazoRespuesta);
    bool reservada = false;
    for (;;) {
        norvalia::LecturaEnvio leido;
        try {
            leido = lectura.leer(*empresa_, periodo_, reservada, reintentos.desde());
        } catch (const db::DbError& e) {
            if (vigia_.expired()) throw;
            if (!reintentos.tras(e)) {
                siOtroEnvio(e);
                throw;
            }
            // Another company's registration, not yet committed, holds the code: the attempt is
            // rolled back whole and the next one passes over that code, within the time the
            // server has to answer.
            if (reintentos.vencido()) throw Final{Causa::RegistrosSimultaneos};
            if (interrupcion::solicitada()) throw Final{Causa::Cancelado};
            fase(QStringLiteral("al registrar la cooperativa en NORVALIA"));
            // The transaction holds nothing else yet. Rolled back without an undo log it is
            // dead, so nothing of the clashing row is ever seen (see Transaccion).
            enServidor([this] { servidor_.reiniciar(); });
            continue;
        }
        if (leido.estado == norvalia::EstadoEmpresa::SinRegistrar) {
            // A server whose company table has no unique key on the CUIT would take two
            // registrations of one company. The registration then keeps the table to itself:
            // the transaction, which holds nothing yet, starts again reserving it, and looks
            // for the company once more. A refusal to start is another transaction writing the
            // table: another sending in progress.
            fase(QStringLiteral("al registrar la cooperativa en NORVALIA"));
            enServidor([this] { servidor_.reiniciarReservandoEmpresas(); });
            reservada = true;
            continue;
        }
        codigo_ = leido.codigo;
        inspeccion_ = leido.inspeccion;
        hayLineasAnteriores_ = leido.hayLineasDelPeriodo;
        noAfiliados_ = std::move(leido.noAfiliados);
        return std::nullopt;
    }
}

std::optional<Final> Corrida::preguntarReemplazo() {
    fase(QStringLiteral("al buscar una liquidacion anterior del periodo en NORVALIA"));
    if (hayLineasAnteriores_) {
        bool reemplaza = false;
        {
            const PausaDelPlazo pausa(vigia_);
            reemplaza = quien_.sobrescribir();
        }
        if (!reemplaza) return Final{Causa::NoSobrescribe};
        // The delete goes with the first request that writes.
        borrarAnteriores_ = true;
    }
    quien_.progreso(QStringLiteral("CUIT de la Cooperativa chequeado."));
    quien_.progreso(QStringLiteral("Enviando Legajos "));
    return std::nullopt;
}

std::optional<Final> Corrida::crearArchivo() {
    fase(QStringLiteral("al crear el archivo exportable"));
    r_.archivo = QDir(op_.carpetaExporta).filePath(nombreArchivoExporta(cuit_, periodo_));
    archivo_.crearProvisorio(r_.archivo);
    archivo_.escribirLinea(cuit_);
    return std::nullopt;
}

std::optional<Final> Corrida::revisarLegajos() {
    fase(QStringLiteral("al leer los legajos locales"));
    legajos_ = tablas::legajos::todos(local_);
    // The lines are read now too, so that the progress knows both totals from the start.
    fase(QStringLiteral("al leer la liquidacion local del periodo"));
    lineas_ = tablas::liquidacion::delPeriodo(local_, periodo_);
    totalLegajos_ = int(legajos_.size());
    totalLineas_ = int(lineas_.size());
    avanzar();

    // Every check comes before any write, in the order the rows are sent: a document number
    // that is not a number, then a member the server's records refuse. The server's records
    // were read with the company; each row sent changes what a later row with the same
    // number finds.
    QSet<int> noAfiliados = noAfiliados_;
    // The record number travels beside its row.
    filas_.clear();
    filas_.reserve(legajos_.size());
    for (const tablas::Legajo& l : legajos_) {
        const QString dni = l.nro_dni.trimmed();
        const std::optional<int> numero = legajoDeDocumento(dni);
        if (!numero) return Final{Causa::DocumentoInvalido, {dni, l.nombre.trimmed(), l.cuil.trimmed()}};
        if (inspeccion_ == 1) {
            if (noAfiliados.contains(*numero) && l.afiliado.value_or(0) == 1) return Final{Causa::NoAfiliado, {dni}};
            if (l.afiliado.value_or(0) == 0)
                noAfiliados.insert(*numero);
            else
                noAfiliados.remove(*numero);
        }
        filas_.push_back({&l, *numero});
    }
    return std::nullopt;
}

template <typename Escritura, typename Fila, typename Etapa>
void Corrida::enviarBloque(Escritura& escritura, std::span<const Fila> filas, const Etapa& etapaDeFila) {
    try {
        escritura.escribir(filas);
        return;
    } catch (const db::DbError& e) {
        if (vigia_.expired()) throw;
        siOtroEnvio(e);
        // A refused block leaves nothing of itself behind. Sent again row by row, the row
        // that fails names itself in the message, as it would have alone.
    }
    for (size_t k = 0; k < filas.size(); ++k) {
        fase(etapaDeFila(filas[k]));
        enServidor([&] { escritura.escribir(filas.subspan(k, 1)); });
    }
    // Every row went through on its own: the block's refusal was not about its rows.
    throw db::DbError(QStringLiteral("El servidor rechazo un bloque de filas que acepta una por una."));
}

// One table's rows in blocks of its own requests.
template <typename Escritura, typename Fila, typename Etapa>
void Corrida::enviarEnBloques(Escritura& escritura, std::span<const Fila> filas, const QString& preparando,
                              const QString& enviando, const Etapa& etapaDeFila) {
    for (size_t desde = 0; desde < filas.size(); desde += size_t(escritura.filasPorBloque())) {
        const int cuantas = int(std::min(filas.size() - desde, size_t(escritura.filasPorBloque())));
        fase(preparando);
        escritura.preparar(cuantas);
        fase(enviando);
        enviarBloque(escritura, filas.subspan(desde, size_t(cuantas)), etapaDeFila);
    }
}

// What a refused request held, step by step as each table's own requests write it: the step
// or the row that fails is the one the message names.
void Corrida::reenviarEnBloques(const norvalia::Pedido& pedido, bool borrar,
                                const std::optional<norvalia::Registro>& registro) {
    if (borrar) {
        fase(QStringLiteral("al borrar la liquidacion anterior del periodo en NORVALIA"));
        enServidor([this] { norvalia::borrarLineas(servidor_, codigo_, periodo_); });
    }
    const QString preparandoLegajos = QStringLiteral("al preparar el envio de los legajos");
    fase(preparandoLegajos);
    norvalia::EscrituraLegajos legajos(servidor_, codigo_, QStringLiteral("Importacion ") + fechaCorta(op_.hoy));
    enviarEnBloques(legajos,
                    std::span<const norvalia::LegajoServidor>(filas_).subspan(pedido.primerLegajo, pedido.legajos),
                    preparandoLegajos, QStringLiteral("al enviar los legajos"), [](const norvalia::LegajoServidor& f) {
                        return QStringLiteral("al enviar el legajo de %1 (DNI %2)")
                            .arg(f.legajo->nombre.trimmed(), f.legajo->nro_dni.trimmed());
                    });
    const QString preparandoLineas = QStringLiteral("al preparar el envio de la liquidacion");
    fase(preparandoLineas);
    norvalia::EscrituraLineas lineas(servidor_, codigo_, periodo_, op_.hoy);
    enviarEnBloques(
        lineas, std::span<const tablas::LineaLiquidacion>(lineas_).subspan(pedido.primeraLinea, pedido.lineas),
        preparandoLineas, QStringLiteral("al enviar la liquidacion"), [](const tablas::LineaLiquidacion& q) {
            return QStringLiteral("al enviar la liquidacion del CUIL %1").arg(q.cuil.trimmed());
        });
    if (registro) {
        fase(QStringLiteral("al registrar el envio en NORVALIA"));
        norvalia::registrarEnvio(servidor_, *registro);
        // The row's own mark on the server: should the commit's answer be lost, the server is
        // asked for the row this transaction wrote, which no other sending can have written.
        transaccion_ = norvalia::numeroDeTransaccion(servidor_);
    }
}

// A request's rows, once the server took them, go to the export file; the progress tells when
// every employee has gone.
void Corrida::escribirEnArchivo(const norvalia::Pedido& p) {
    for (size_t k = p.primerLegajo; k < p.primerLegajo + p.legajos; ++k) {
        const tablas::Legajo& l = *filas_[k].legajo;
        ++r_.legajos;
        fase(QStringLiteral("al escribir el legajo de %1 (DNI %2) en el archivo exportable")
                 .arg(l.nombre.trimmed(), l.nro_dni.trimmed()));
        archivo_.escribirLinea(lineaLegajo(l));
    }
    if (!legajosDichos_ && r_.legajos == totalLegajos_) {
        quien_.progreso(QStringLiteral("Se enviaron %1 legajos a NORVALIA").arg(r_.legajos));
        legajosDichos_ = true;
    }
    for (size_t k = p.primeraLinea; k < p.primeraLinea + p.lineas; ++k) {
        const tablas::LineaLiquidacion& q = lineas_[k];
        fase(QStringLiteral("al escribir la liquidacion del CUIL %1 en el archivo exportable").arg(q.cuil.trimmed()));
        archivo_.escribirLinea(lineaLiquidacion(q));
        ++r_.lineas;
    }
}

// Every row in as few requests as the packed parameters allow: employees first, then the
// period's lines; the first request deletes the earlier lines when the clerk chose so, the
// last one writes the log row. After each request its rows go to the export file and the
// window shows how far the sending got.
std::optional<Final> Corrida::transmitir() {
    fase(QStringLiteral("al preparar el envio de los legajos"));
    const std::vector<norvalia::Pedido> pedidos = norvalia::armarPedidos(filas_, lineas_);
    norvalia::EscrituraPaquetes escritura(servidor_);
    escritura.preparar();
    const norvalia::ValoresComunes comunes{codigo_, periodo_, op_.hoy,
                                           QStringLiteral("Importacion ") + fechaCorta(op_.hoy)};
    sumarLineas(r_, lineas_);
    const norvalia::Registro registro{cuit_, periodo_, op_.hoy, r_.sumas};
    for (size_t i = 0; i < pedidos.size(); ++i) {
        const norvalia::Pedido& p = pedidos[i];
        const bool borrar = i == 0 && borrarAnteriores_;
        const bool ultimo = i + 1 == pedidos.size();
        // The local mark waits, uncommitted, for the server's last request, as the log row does.
        if (ultimo) {
            fase(QStringLiteral("al marcar el periodo como enviado"));
            tablas::enviado::marcarEnviado(local_, periodo_, op_.hoy);
        }
        const std::optional<norvalia::Registro> suRegistro = ultimo ? std::optional(registro) : std::nullopt;
        fase(p.legajos > 0 ? QStringLiteral("al enviar los legajos") : QStringLiteral("al enviar la liquidacion"));
        try {
            const qint64 t = escritura.escribir(p, comunes, borrar, suRegistro);
            if (ultimo) transaccion_ = t;
        } catch (const db::DbError& e) {
            if (vigia_.expired()) throw;
            siOtroEnvio(e);
            // A refused request leaves nothing of itself behind. Sent again table by table in
            // blocks, the row that fails names itself in the message, as it would have alone.
            reenviarEnBloques(p, borrar, suRegistro);
        }
        escribirEnArchivo(p);
        avanzar();
    }
    guardarHistorial();
    quien_.progreso(QStringLiteral("Se enviaron %1 legajos liquidados").arg(r_.lineas));
    return std::nullopt;
}

// The sending as it went, kept in the same local transaction as the mark: called once every
// row is on the server and in the export file, so its totals and the file's hash are whole.
void Corrida::guardarHistorial() {
    fase(QStringLiteral("al guardar el historial del envio"));
    fechaEnvio_ = QDateTime(op_.hoy, QTime::currentTime());
    numero_ = historial_envios::siguienteNumero(local_, periodo_);
    r_.notaHistorial = historial::guardarEnvio(local_, periodo_, fechaEnvio_, r_, legajos_, lineas_, archivo_.sha256());
}

}  // namespace envio
