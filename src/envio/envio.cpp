#include "envio/envio.h"

#include <QDir>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>

#include "data/database.h"
#include "data/dberror.h"
#include "data/transaction.h"
#include "data/watchdog.h"
#include "plataforma/interrupcion.h"
#include "core/settings.h"
#include "tablas/empresa.h"
#include "tablas/enviado.h"
#include "tablas/envio_pendiente.h"
#include "tablas/historial_envios.h"
#include "tablas/legajos.h"
#include "tablas/liquidacion.h"
#include "envio/exportfile.h"
#include "norvalia/norvalia_lotes.h"
#include "envio/envio_datos.h"
#include "norvalia/norvalia_store.h"
#include "historial/historial_datos.h"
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

namespace {

// Raised where the sending stops with a message of its own (a document number that is not a
// number, another sending of the company in progress): both sides are rolled back.
class ErrorDocumento : public std::runtime_error {
public:
    explicit ErrorDocumento(const QString& m) : std::runtime_error(m.toStdString()), mensaje(m) {}
    QString mensaje;
};

// A key that another transaction holds or has committed ("violation of PRIMARY or UNIQUE KEY
// constraint", or the lock conflict of a nowait transaction that meets an uncommitted one):
// the data layer's "rows in use" cause, read from the same error codes.
bool esChoqueDeClave(const db::DbError& e) { return db::causaDe(e) == db::CausaError::DatosEnUso; }

// The user pressed "Cancelar".
struct EnvioCancelado {};

QString mensajeSinRespuesta() {
    return QStringLiteral(
        "El servidor de NORVALIA dejo de responder y se cancelo el envio.\n"
        "No se envio ningun dato a NORVALIA y no se guardo nada del envio. "
        "Intentelo nuevamente en unos minutos.");
}

// The codes a new company tried stayed held by registrations of other companies that did not
// end within the time to answer.
QString mensajeRegistrosSimultaneos() {
    return QStringLiteral(
        "Muchas cooperativas se estan registrando en NORVALIA en este momento y no se pudo "
        "registrar esta a tiempo.\nNo se guardo ningun dato del envio. Intentelo nuevamente en unos minutos.");
}

QString mensajeCancelado() {
    return QStringLiteral("Envio cancelado.\nNo se envio ningun dato a NORVALIA y no se guardo nada del envio.");
}

QString mensajeOtroEnvio() {
    return QStringLiteral(
        "Otro envio de esta cooperativa a NORVALIA esta en curso en este momento.\n"
        "No se guardo ningun dato del envio. Intentelo nuevamente en unos minutos.\n"
        "Si un envio anterior quedo cortado (se cerro el programa o se corto la conexion), "
        "el servidor de NORVALIA libera por si solo sus datos en unos minutos.");
}

// What a failure says: the Spanish sentence of its cause (empty when it is none of the
// common ones) and its own text, which is Firebird's English for a database error.
struct Motivo {
    QString frase;
    QString original;
};

Motivo motivoDe(const std::exception& e) {
    if (auto* d = dynamic_cast<const db::DbError*>(&e)) return {db::fraseDeCausa(db::causaDe(*d)), d->message()};
    if (auto* f = dynamic_cast<const ErrorArchivo*>(&e))  // the system's error number names the cause
        return {db::fraseDeCausa(db::causaDe(db::DbError(f->mensaje(), {}, f->numero()))), f->mensaje()};
    return {QString(), QString::fromLocal8Bit(e.what())};
}

// The cause's sentence goes with the Spanish lines; the original text, kept for support,
// goes last. A failure of no common cause keeps its own text in the middle.
QString mensajeError(const QString& etapa, const Motivo& m) {
    if (m.frase.isEmpty())
        return QStringLiteral(
                   "No se pudo completar el envio a NORVALIA: se produjo un error %1.\n%2\n"
                   "No se guardo ningun dato del envio.")
            .arg(etapa, m.original);
    return QStringLiteral(
               "No se pudo completar el envio a NORVALIA: se produjo un error %1.\n%2\n"
               "No se guardo ningun dato del envio.\n\nDetalle:\n%3")
        .arg(etapa, m.frase, m.original.trimmed());
}

// The cause's sentence and the original text under "Detalle:", after the first lines.
QString conMotivo(QString texto, const Motivo& m) {
    if (!m.frase.isEmpty()) texto += QLatin1Char('\n') + m.frase + QStringLiteral("\n\nDetalle:");
    if (!m.original.trimmed().isEmpty()) texto += QLatin1Char('\n') + m.original.trimmed();
    return texto;
}

// The server refused its commit (a connection cut during it is asked about instead): the
// local side keeps nothing, whatever the first line (a fixed text of the program) suggests.
QString mensajeCommitRechazado(const Motivo& m) {
    return conMotivo(QStringLiteral("Se produjo un error en la generacion del archivo exportable.\n"
                                    "NORVALIA no confirmo la recepcion de los datos y el periodo no quedo marcado "
                                    "como enviado: envielo nuevamente; el nuevo envio reemplazara al anterior."),
                     m);
}

// The connection broke while a request was on its way: whether the server took the request
// cannot be told from the error.
bool conexionCortada(const std::exception& e) {
    const auto* d = dynamic_cast<const db::DbError*>(&e);
    if (!d) return false;
    const db::CausaError causa = db::causaDe(*d);
    return causa == db::CausaError::ConexionPerdida || causa == db::CausaError::ServidorInaccesible;
}

// The commit's answer was lost and the server, asked again, has nothing of the sending.
QString mensajeNoRecibido(const Motivo& m) {
    return conMotivo(QStringLiteral("NORVALIA no recibio el envio: se perdio la conexion con el servidor al "
                                    "confirmarlo y, consultado nuevamente, el servidor no tiene ningun dato de "
                                    "este envio.\nNo se guardo nada del envio y el periodo no quedo marcado como "
                                    "enviado: envielo nuevamente."),
                     m);
}

// One more paragraph of a message, when there is one.
QString conNota(const QString& nota) { return nota.isEmpty() ? QString() : QLatin1Char('\n') + nota; }

// What a sending whose commit may have been taken says of its note, which settles it later.
QString mensajeSeConsultara() {
    return QStringLiteral(
        "El envio quedo anotado en esta computadora: al iniciar el programa o al enviar nuevamente se "
        "consultara a NORVALIA si lo recibio; si lo recibio, el periodo quedara marcado como enviado.");
}

// The commit's answer was lost and the server could not be asked afterwards. The server may
// have committed: the cause's usual sentence (nothing unconfirmed was kept) would be wrong
// here, so only the original text goes with it.
QString mensajeSinConfirmar(const Motivo& m) {
    QString texto = QStringLiteral(
                        "No se pudo confirmar si NORVALIA recibio el envio: se perdio la respuesta del servidor al "
                        "confirmarlo y no se lo pudo consultar despues.\n") +
                    mensajeSeConsultara();
    if (!m.original.trimmed().isEmpty()) texto += QStringLiteral("\n\nDetalle:\n") + m.original.trimmed();
    return texto;
}

// The program was asked to end while the server's commit did not answer.
QString mensajeCortadoAlConfirmar() {
    return QStringLiteral(
               "Se pidio cerrar el programa mientras NORVALIA confirmaba el envio y no se espero su respuesta.\n") +
           mensajeSeConsultara();
}

// How long a commit under way may still take once the program is asked to end: on a live link
// it answers within moments; past this the connection is broken off and the note settles it.
constexpr std::chrono::milliseconds kGraciaAlConfirmar{2000};

}  // namespace

EnvioPeriodo::EnvioPeriodo(db::Transaction& local, norvalia::Transaccion& servidor)
    : local_(local), servidor_(servidor) {}

void EnvioPeriodo::deshacer() {
    try {
        local_.setActive(false);
    } catch (const std::exception&) {
    }
    try {
        servidor_.setActive(false);
    } catch (const std::exception&) {
        // A rollback that fails (the server is gone) still leaves nothing committed.
    }
}

namespace {

// One sending: the working values of its steps. The local rows come from the local tables'
// modules, every request to the union from the union's store.
class Corrida {
public:
    Corrida(db::Transaction& local, norvalia::Transaccion& servidor, const QString& periodo, const OpcionesEnvio& op,
            const AvisosEnvio& avisos, ResultadoEnvio& r, db::Watchdog& vigia)
        : local_(local),
          servidor_(servidor),
          periodo_(periodo),
          op_(op),
          avisos_(avisos),
          r_(r),
          vigia_(vigia),
          archivo_(op.clave) {}

    // What the step running now does, for the message when it fails.
    QString etapa = QStringLiteral("al conectar con la base de Norvalia");
    // Each step names itself and gives the server a new time to answer its requests.
    void fase(const QString& nombre) {
        etapa = nombre;
        vigia_.arm();
    }

    bool leerEmpresaLocal();
    void buscarORegistrarEmpresa();
    bool reemplazarLineasAnteriores();
    void crearArchivo();
    bool enviarLegajos();
    void enviarFilas();
    ArchivoExporta& archivo() { return archivo_; }
    const QString& cuit() const { return cuit_; }
    qint64 transaccionServidor() const { return transaccion_; }
    // What the next start or sending needs to ask the server about this sending, and to
    // record it as this sending would.
    envio_pendiente::EnvioPendiente nota() const {
        return {periodo_, numero_, transaccion_, cuit_, fechaEnvio_, archivo_.sha256()};
    }

private:
    // Two sendings of one company write the same rows (its employees, its period's lines):
    // the one that meets the other's uncommitted rows stops with nothing written.
    static void siOtroEnvio(const db::DbError& e) {
        if (esChoqueDeClave(e)) throw ErrorDocumento(mensajeOtroEnvio());
    }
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
    template <typename Escritura, typename Fila, typename Etapa>
    void enviarBloque(Escritura& escritura, std::span<const Fila> filas, const Etapa& etapaDeFila);
    void enviarLegajosEnBloques(std::span<const norvalia::LegajoServidor> filas);
    void enviarLineasEnBloques(std::span<const tablas::LineaLiquidacion> lineas);
    void reenviarEnBloques(const norvalia::Pedido& pedido, bool borrar,
                           const std::optional<norvalia::Registro>& registro);
    void marcarPeriodoEnviado();
    void guardarHistorial();
    // After each block: the window shows how far the sending got, and may stop it.
    void avanzar() {
        vigia_.arm();
        if (avisos_.avance && !avisos_.avance(r_.legajos, totalLegajos, r_.lineas, totalLineas)) throw EnvioCancelado();
        // The program is asked to end (a signal): nothing is committed yet, so it stops here.
        if (interrupcion::solicitada()) throw EnvioCancelado();
    }
    // The user's time to answer is not the server's.
    template <typename F>
    auto preguntar(F&& f) {
        vigia_.disarm();
        auto respuesta = f();
        vigia_.arm();
        return respuesta;
    }

    db::Transaction& local_;
    norvalia::Transaccion& servidor_;
    const QString periodo_;
    const OpcionesEnvio& op_;
    const AvisosEnvio& avisos_;
    ResultadoEnvio& r_;
    db::Watchdog& vigia_;
    ArchivoExporta archivo_;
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

public:
    int totalLegajos = 0;
    int totalLineas = 0;
};

bool Corrida::leerEmpresaLocal() {
    fase(QStringLiteral("al leer los datos de la cooperativa"));
    empresa_ = tablas::empresa::leer(local_);
    if (!empresa_) {
        preguntar([this] {
            avisos_.mensaje(
                QStringLiteral("Faltan los datos generales de la cooperativa.\n"
                               "Puede hacerlo desde el menu general - datos cooperativa"));
            return true;
        });
        return false;
    }
    cuit_ = empresa_->cuit.trimmed();
    avisos_.progreso(QStringLiteral("Iniciando proceso ...."));
    return true;
}

void Corrida::buscarORegistrarEmpresa() {
    fase(QStringLiteral("al buscar la cooperativa en NORVALIA"));
    // One request reads all the sending decides from. The company's row stays locked until
    // this sending ends: another sending of the same company that reads it meanwhile stops
    // here, before it decides anything from what the server holds. Without the lock, a sending
    // that found no lines of the period could write its own next to those another sending
    // committed in the meantime. A company not yet there is registered in the same request.
    norvalia::LecturaParaEnvio lectura(servidor_);
    bool reservada = false;
    qint64 desde = 0;
    int choques = 0;
    const auto plazo = op_.plazoRespuesta.count() > 0 ? op_.plazoRespuesta : std::chrono::milliseconds(60000);
    const auto limite = std::chrono::steady_clock::now() + plazo;
    for (;;) {
        norvalia::LecturaEnvio leido;
        try {
            leido = lectura.leer(*empresa_, periodo_, reservada, desde);
        } catch (const db::DbError& e) {
            const std::optional<qint64> tomado = vigia_.expired() ? std::nullopt : norvalia::choqueDeCodigo(e);
            if (!tomado) {
                if (!vigia_.expired()) siOtroEnvio(e);
                throw;
            }
            desde = norvalia::siguienteCodigo(*tomado, ++choques, cuit_);
            // Another company's registration, not yet committed, holds the code: the attempt is
            // rolled back whole and the next one passes over that code, within the time the
            // server has to answer.
            if (std::chrono::steady_clock::now() >= limite) throw ErrorDocumento(mensajeRegistrosSimultaneos());
            if (interrupcion::solicitada()) throw EnvioCancelado();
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
        return;
    }
}

bool Corrida::reemplazarLineasAnteriores() {
    fase(QStringLiteral("al buscar una liquidacion anterior del periodo en NORVALIA"));
    if (hayLineasAnteriores_) {
        if (!preguntar([this] { return avisos_.sobrescribirLiquidacion(); })) return false;
        // The delete goes with the first request that writes.
        borrarAnteriores_ = true;
    }
    avisos_.progreso(QStringLiteral("CUIT de la Cooperativa chequeado."));
    avisos_.progreso(QStringLiteral("Enviando Legajos "));
    return true;
}

void Corrida::crearArchivo() {
    fase(QStringLiteral("al crear el archivo exportable"));
    r_.archivo = QDir(op_.carpetaExporta).filePath(nombreArchivoExporta(cuit_, periodo_));
    archivo_.crearProvisorio(r_.archivo);
    archivo_.escribirLinea(cuit_);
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

bool Corrida::enviarLegajos() {
    fase(QStringLiteral("al leer los legajos locales"));
    legajos_ = tablas::legajos::todos(local_);
    // The lines are read now too, so that the progress knows both totals from the start.
    fase(QStringLiteral("al leer la liquidacion local del periodo"));
    lineas_ = tablas::liquidacion::delPeriodo(local_, periodo_);
    totalLegajos = int(legajos_.size());
    totalLineas = int(lineas_.size());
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
        if (!numero)
            throw ErrorDocumento(
                QStringLiteral("El numero de documento \"%1\" del legajo de %2 (CUIL %3) no es un numero valido.\n"
                               "Se interrumpe el proceso. No se guardo ningun dato del envio.")
                    .arg(dni, l.nombre.trimmed(), l.cuil.trimmed()));
        if (inspeccion_ == 1) {
            if (noAfiliados.contains(*numero) && l.afiliado.value_or(0) == 1) {
                preguntar([&] {
                    avisos_.mensaje(
                        QStringLiteral(
                            "La unica Afiliacion valida es la realizada en las Oficinas de Norvalia Velmora.\n"
                            "Se interrumpe el proceso.\nDNI : ") +
                        dni + QStringLiteral(" no esta afiliado en Norvalia."));
                    return true;
                });
                return false;
            }
            if (l.afiliado.value_or(0) == 0)
                noAfiliados.insert(*numero);
            else
                noAfiliados.remove(*numero);
        }
        filas_.push_back({&l, *numero});
    }
    return true;
}

// Every row in as few requests as the packed parameters allow: employees first, then the
// period's lines; the first request deletes the earlier lines when the clerk chose so, the
// last one writes the log row. After each request its rows go to the export file and the
// window shows how far the sending got.
void Corrida::enviarFilas() {
    fase(QStringLiteral("al preparar el envio de los legajos"));
    const std::vector<norvalia::Pedido> pedidos = norvalia::armarPedidos(filas_, lineas_);
    norvalia::EscrituraPaquetes escritura(servidor_);
    escritura.preparar();
    const norvalia::ValoresComunes comunes{codigo_, periodo_, op_.hoy,
                                           QStringLiteral("Importacion ") + fechaCorta(op_.hoy)};
    norvalia::Registro registro{cuit_, periodo_, op_.hoy, {}, {}, {}, {}, {}};
    for (const tablas::LineaLiquidacion& q : lineas_) {
        registro.sueldos += q.sueldo.value_or(db::Money());
        registro.cuotas += q.cuota_sindical.value_or(db::Money());
        registro.contribuciones += q.contribucion_solidaria.value_or(db::Money());
        registro.servicios += q.servicios.value_or(db::Money());
        registro.ajustes += q.ajustes.value_or(db::Money());
    }
    bool legajosDichos = false;
    for (size_t i = 0; i < pedidos.size(); ++i) {
        const norvalia::Pedido& p = pedidos[i];
        const bool borrar = i == 0 && borrarAnteriores_;
        const bool ultimo = i + 1 == pedidos.size();
        // The local mark waits, uncommitted, for the server's last request, as the log row does.
        if (ultimo) marcarPeriodoEnviado();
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
        for (size_t k = p.primerLegajo; k < p.primerLegajo + p.legajos; ++k) {
            const tablas::Legajo& l = *filas_[k].legajo;
            ++r_.legajos;
            fase(QStringLiteral("al escribir el legajo de %1 (DNI %2) en el archivo exportable")
                     .arg(l.nombre.trimmed(), l.nro_dni.trimmed()));
            archivo_.escribirLinea(lineaLegajo(l));
        }
        if (!legajosDichos && r_.legajos == totalLegajos) {
            avisos_.progreso(QStringLiteral("Se enviaron %1 legajos a NORVALIA").arg(r_.legajos));
            legajosDichos = true;
        }
        for (size_t k = p.primeraLinea; k < p.primeraLinea + p.lineas; ++k) {
            const tablas::LineaLiquidacion& q = lineas_[k];
            fase(QStringLiteral("al escribir la liquidacion del CUIL %1 en el archivo exportable")
                     .arg(q.cuil.trimmed()));
            archivo_.escribirLinea(lineaLiquidacion(q));
            r_.sueldos += q.sueldo.value_or(db::Money());
            r_.cuotas += q.cuota_sindical.value_or(db::Money());
            r_.contribuciones += q.contribucion_solidaria.value_or(db::Money());
            r_.servicios += q.servicios.value_or(db::Money());
            r_.ajustes += q.ajustes.value_or(db::Money());
            ++r_.lineas;
        }
        avanzar();
    }
    guardarHistorial();
    avisos_.progreso(QStringLiteral("Se enviaron %1 legajos liquidados").arg(r_.lineas));
}

void Corrida::enviarLegajosEnBloques(std::span<const norvalia::LegajoServidor> filas) {
    fase(QStringLiteral("al preparar el envio de los legajos"));
    norvalia::EscrituraLegajos escritura(servidor_, codigo_, QStringLiteral("Importacion ") + fechaCorta(op_.hoy));
    const auto etapaDeFila = [](const norvalia::LegajoServidor& f) {
        return QStringLiteral("al enviar el legajo de %1 (DNI %2)")
            .arg(f.legajo->nombre.trimmed(), f.legajo->nro_dni.trimmed());
    };
    for (size_t desde = 0; desde < filas.size(); desde += size_t(escritura.filasPorBloque())) {
        const int cuantas = int(std::min(filas.size() - desde, size_t(escritura.filasPorBloque())));
        fase(QStringLiteral("al preparar el envio de los legajos"));
        escritura.preparar(cuantas);
        fase(QStringLiteral("al enviar los legajos"));
        enviarBloque(escritura, filas.subspan(desde, size_t(cuantas)), etapaDeFila);
    }
}

void Corrida::enviarLineasEnBloques(std::span<const tablas::LineaLiquidacion> lineas) {
    fase(QStringLiteral("al preparar el envio de la liquidacion"));
    norvalia::EscrituraLineas escritura(servidor_, codigo_, periodo_, op_.hoy);
    const auto etapaDeFila = [](const tablas::LineaLiquidacion& q) {
        return QStringLiteral("al enviar la liquidacion del CUIL %1").arg(q.cuil.trimmed());
    };
    for (size_t desde = 0; desde < lineas.size(); desde += size_t(escritura.filasPorBloque())) {
        const int cuantas = int(std::min(lineas.size() - desde, size_t(escritura.filasPorBloque())));
        fase(QStringLiteral("al preparar el envio de la liquidacion"));
        escritura.preparar(cuantas);
        fase(QStringLiteral("al enviar la liquidacion"));
        enviarBloque(escritura, lineas.subspan(desde, size_t(cuantas)), etapaDeFila);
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
    enviarLegajosEnBloques(
        std::span<const norvalia::LegajoServidor>(filas_).subspan(pedido.primerLegajo, pedido.legajos));
    enviarLineasEnBloques(
        std::span<const tablas::LineaLiquidacion>(lineas_).subspan(pedido.primeraLinea, pedido.lineas));
    if (registro) {
        fase(QStringLiteral("al registrar el envio en NORVALIA"));
        norvalia::registrarEnvio(servidor_, *registro);
        // The row's own mark on the server: should the commit's answer be lost, the server is
        // asked for the row this transaction wrote, which no other sending can have written.
        transaccion_ = norvalia::numeroDeTransaccion(servidor_);
    }
}

void Corrida::marcarPeriodoEnviado() {
    fase(QStringLiteral("al marcar el periodo como enviado"));
    tablas::enviado::marcarEnviado(local_, periodo_, op_.hoy);
}

// The sending as it went, kept in the same local transaction as the mark: called once every
// row is on the server and in the export file, so its totals and the file's hash are whole.
void Corrida::guardarHistorial() {
    fase(QStringLiteral("al guardar el historial del envio"));
    fechaEnvio_ = QDateTime(op_.hoy, QTime::currentTime());
    numero_ = historial_envios::siguienteNumero(local_, periodo_);
    r_.notaHistorial = historial::guardarEnvio(local_, periodo_, fechaEnvio_, r_, legajos_, lineas_, archivo_.sha256());
}

}  // namespace

ResultadoEnvio EnvioPeriodo::enviar(const QString& periodo, const OpcionesEnvio& op, const AvisosEnvio& avisos) {
    ResultadoEnvio r;
    db::Database& servidor = servidor_.database();
    // A sending cut off earlier in its commit is settled first: the server is asked about it.
    // While the server cannot tell, no other sending starts (it would meet that one's rows).
    try {
        const Resolucion previa = resolverInterrumpidos(local_.database(), servidor, op);
        QStringList textos = previa.mensajes;
        if (previa.sinVerificar)
            textos << QStringLiteral(
                          "No se envio el periodo %1: antes hay que saber si NORVALIA recibio el envio "
                          "interrumpido. Intentelo nuevamente en unos minutos.")
                          .arg(periodoConBarra(periodo));
        if (!textos.isEmpty()) avisos.mensaje(textos.join(QStringLiteral("\n\n")));
        if (previa.sinVerificar) {
            r.fin = FinEnvio::SinConfirmar;
            return r;
        }
    } catch (const std::exception& e) {
        avisos.mensaje(mensajeError(QStringLiteral("al consultar un envio anterior interrumpido"), motivoDe(e)));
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
    db::Watchdog vigia(servidor, op.plazoRespuesta);
    Corrida corrida(local_, servidor_, periodo, op, avisos, r, vigia);
    // A sending that does not complete leaves the file of an earlier one as it was.
    auto cerrarArchivo = [&corrida] { corrida.archivo().descartar(); };
    // Ends a sending that leaves nothing on this side: the local transaction rolled back,
    // the file removed, and the message given.
    auto terminar = [&](FinEnvio fin, const QString& mensaje) {
        vigia.disarm();
        deshacer();
        cerrarArchivo();
        avisos.mensaje(mensaje);
        r.fin = fin;
        return r;
    };
    // A request to end the program before the commit stage breaks off the request the server
    // is answering, however long it would take: nothing is committed yet, so the sending rolls
    // back and the program can end at once. In the commit stage the commit gets a moment to
    // end; one that does not (a frozen link) is broken off too, and the sending's note, already
    // committed, lets the next start or sending ask the server what became of it.
    enum class Etapa { Preparando, Cancelable, Confirmando, Terminada };
    std::mutex mInterrumpir;
    std::condition_variable cambioDeEtapa;
    Etapa etapa = Etapa::Preparando;
    std::atomic<bool> interrumpida{false};
    std::atomic<bool> cortadaAlConfirmar{false};
    auto pasarA = [&](Etapa nueva) {
        {
            std::lock_guard<std::mutex> lock(mInterrumpir);
            etapa = nueva;
        }
        cambioDeEtapa.notify_all();
    };
    auto noInterrumpir = [&] { pasarA(Etapa::Terminada); };
    std::optional<interrupcion::Vigilante> vigilante;
    // Whatever way the sending ends, the watcher's thread stops waiting for it.
    struct AlTerminar {
        std::function<void()> f;
        ~AlTerminar() { f(); }
    } alTerminar{noInterrumpir};
    // Ends a sending that wrote nothing that stays: both sides rolled back, the file removed.
    auto terminarSinGuardar = [&](FinEnvio fin, const QString& mensaje, bool cerrarConexion) {
        noInterrumpir();
        vigia.disarm();
        // The server may be gone: drop the connection so that the next attempt opens a new one.
        if (cerrarConexion || vigia.expired() || interrumpida) {
            deshacer();
            try {
                servidor.close();
            } catch (const std::exception&) {
            }
        }
        if (interrumpida) return terminar(FinEnvio::Cancelado, mensajeCancelado());
        return vigia.expired() ? terminar(FinEnvio::SinRespuesta, mensajeSinRespuesta()) : terminar(fin, mensaje);
    };
    // Ends a sending that stops by the user's answer or the server's records, its message
    // already given: nothing of it is kept, and nothing of it stays open or locked on the
    // server, where another office may be sending the same company.
    auto terminarAntes = [&](FinEnvio fin) {
        noInterrumpir();
        vigia.disarm();
        deshacer();
        cerrarArchivo();
        r.fin = fin;
        return r;
    };
    try {
        // An earlier failure closed the connection: open it again.
        if (!servidor.isOpen()) servidor.open();
        pasarA(Etapa::Cancelable);
        vigilante.emplace([&] {
            std::unique_lock<std::mutex> lock(mInterrumpir);
            if (etapa == Etapa::Cancelable) {
                interrumpida = true;
                servidor.abortConnection();
                return;
            }
            if (etapa != Etapa::Confirmando) return;
            if (cambioDeEtapa.wait_for(lock, kGraciaAlConfirmar, [&] { return etapa != Etapa::Confirmando; })) return;
            cortadaAlConfirmar = true;
            servidor.abortConnection();
        });
        vigia.arm();
        local_.setActive(true);
        servidor_.setActive(true);

        if (!corrida.leerEmpresaLocal()) {
            if (interrumpida) throw EnvioCancelado();
            return terminarAntes(FinEnvio::SinEmpresa);
        }
        corrida.buscarORegistrarEmpresa();
        if (!corrida.reemplazarLineasAnteriores()) {
            if (interrumpida) throw EnvioCancelado();
            return terminarAntes(FinEnvio::NoSobrescribe);
        }
        corrida.crearArchivo();
        if (!corrida.enviarLegajos()) return terminarAntes(FinEnvio::AfiliacionRechazada);
        corrida.enviarFilas();
    } catch (const EnvioCancelado&) {
        return terminarSinGuardar(FinEnvio::Cancelado, mensajeCancelado(), false);
    } catch (const ErrorDocumento& e) {
        return terminarSinGuardar(FinEnvio::Error, e.mensaje, false);
    } catch (const std::exception& e) {
        return terminarSinGuardar(FinEnvio::Error, mensajeError(corrida.etapa, motivoDe(e)), true);
    }

    // A request to end that came before the commit stage ends the sending here, with nothing
    // committed.
    pasarA(Etapa::Confirmando);
    if (interrumpida || interrupcion::solicitada())
        return terminarSinGuardar(FinEnvio::Cancelado, mensajeCancelado(), false);

    // Commit stage. The file is completed first, so that a file that cannot be completed
    // leaves nothing committed; then the sending's note; then the server, so that a period is
    // never marked as sent while the union has nothing of it; then the local mark.
    try {
        corrida.archivo().cerrar();
    } catch (const std::exception&) {
        return terminarSinGuardar(FinEnvio::ErrorAlConfirmar,
                                  QStringLiteral("Se produjo un error en la generacion del archivo exportable."), true);
    }
    // The note is committed on its own and removed by the local mark's transaction: it stays
    // exactly when the server's commit may have been taken and the local mark was not.
    auto soltarNota = [&] {
        try {
            db::Transaction t(local_.database(), db::Transaction::readCommitted(), db::DefaultAction::Rollback);
            envio_pendiente::quitar(t, periodo);
            t.commit();
        } catch (const std::exception&) {
            // Left for the next start or sending, which finds the server without it.
        }
    };
    try {
        db::Transaction anotacion(local_.database(), db::Transaction::readCommitted(), db::DefaultAction::Rollback);
        envio_pendiente::agregar(anotacion, corrida.nota());
        anotacion.commit();
    } catch (const std::exception& e) {
        return terminarSinGuardar(
            FinEnvio::Error, mensajeError(QStringLiteral("al anotar el envio en esta computadora"), motivoDe(e)), true);
    }
    try {
        envio_pendiente::quitar(local_, periodo);
    } catch (const std::exception& e) {
        ResultadoEnvio fin = terminarSinGuardar(
            FinEnvio::Error, mensajeError(QStringLiteral("al anotar el envio en esta computadora"), motivoDe(e)), true);
        soltarNota();
        return fin;
    }
    if (avisos.confirmando) avisos.confirmando();
    // The late note, when the server's answer to the commit was lost and its outcome was
    // asked for on a new connection.
    QString nota;
    // The union's transaction and connection let go without waiting on the answer's fate.
    const auto soltarServidor = [&] {
        try {
            servidor_.rollback();
        } catch (const std::exception&) {
        }
        try {
            servidor.close();
        } catch (const std::exception&) {
        }
    };
    try {
        vigia.arm();
        servidor_.commit();
        vigia.disarm();
        pasarA(Etapa::Terminada);
    } catch (const std::exception& e) {
        pasarA(Etapa::Terminada);
        const Motivo m = motivoDe(e);
        if (cortadaAlConfirmar) {
            // Broken off by a request to end: nobody waits for the server's answer, the note does.
            soltarServidor();
            return terminar(FinEnvio::SinConfirmar, mensajeCortadoAlConfirmar());
        }
        if (!vigia.expired() && !conexionCortada(e)) {
            ResultadoEnvio fin = terminarSinGuardar(FinEnvio::ErrorAlConfirmar, mensajeCommitRechazado(m), true);
            soltarNota();
            return fin;
        }
        // The commit may have been taken or not: the server is asked, not guessed.
        vigia.disarm();
        soltarServidor();
        switch (norvalia::buscarEnvio(servidor, corrida.transaccionServidor(), corrida.cuit(), op.plazoRespuesta)) {
            case norvalia::EstadoEnServidor::Recibido:
                nota = QStringLiteral(
                    "\nLa respuesta del servidor a la confirmacion del envio se perdio; se verifico "
                    "despues, con una nueva conexion, que NORVALIA recibio todos los datos.");
                break;
            case norvalia::EstadoEnServidor::NoRecibido: {
                ResultadoEnvio fin = terminar(FinEnvio::ErrorAlConfirmar, mensajeNoRecibido(m));
                soltarNota();
                return fin;
            }
            case norvalia::EstadoEnServidor::Desconocido:
                return terminar(FinEnvio::SinConfirmar, mensajeSinConfirmar(m));
        }
    }
    // A request to end broke the connection off just as the commit answered: the next sending
    // opens a new one.
    if (cortadaAlConfirmar) {
        try {
            servidor.close();
        } catch (const std::exception&) {
        }
    }
    try {
        local_.commit();
    } catch (const std::exception&) {
        deshacer();
        cerrarArchivo();
        avisos.mensaje(QStringLiteral(
            "NORVALIA recibio los datos del periodo, pero no se pudo guardar en esta computadora "
            "la marca de periodo enviado.\nEnvie el periodo nuevamente: el nuevo envio reemplazara al anterior."));
        r.fin = FinEnvio::RecibidoSinMarcaLocal;
        return r;
    }
    // Only now does the final name take the new file: it always holds a committed sending.
    try {
        corrida.archivo().confirmar();
    } catch (const ErrorArchivo& e) {
        cerrarArchivo();
        avisos.mensaje(QStringLiteral("Datos enviados a NORVALIA con exito, pero no se pudo guardar el "
                                      "archivo exportable.\n%1")
                           .arg(e.mensaje()) +
                       nota + conNota(r.notaHistorial));
        r.fin = FinEnvio::Completo;
        return r;
    }
    avisos.mensaje(QStringLiteral("Datos enviados a NORVALIA con exito.") + nota + conNota(r.notaHistorial));
    r.fin = FinEnvio::Completo;
    return r;
}

}  // namespace envio
