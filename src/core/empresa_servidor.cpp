#include "core/empresa_servidor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>

#include "core/CustomMsgBox.h"
#include "core/modulo_norvalia.h"
#include "core/settings.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "modal/modal.h"

namespace empresa_servidor {

using tablas::bloqueo_empresa::BloqueoEmpresa;

namespace {

constexpr long kConnLost = 335544648;  // isc_conn_lost: read as a lost connection

// How long a take-over waits for the server to free the silent holder's row.
constexpr std::chrono::seconds kEsperaLiberacion{15};

QString nombreDe(const empresas::Empresa& empresa, db::Database& base, const Bloqueo::LectorNombre& razonSocial) {
    QString nombre;
    try {
        if (razonSocial) nombre = razonSocial(base).trimmed();
    } catch (const db::DbError&) {
        // The texts still name the company, by the list's name or its CUIT.
    }
    if (nombre.isEmpty()) nombre = empresa.nombre.isEmpty() ? empresa.cuit : empresa.nombre;
    return nombre;
}

QString minutos(qint64 ms) {
    const qint64 m = ms / 60000;
    if (m < 1) return QStringLiteral("menos de un minuto");
    return m == 1 ? QStringLiteral("1 minuto") : QStringLiteral("%1 minutos").arg(m);
}

}  // namespace

Plazos Plazos::deSettings() {
    const Settings& s = Settings::current();
    Plazos p;
    p.pedido = std::chrono::seconds(std::max(1, s.oficinaRequestTimeout));
    p.renovar = std::chrono::seconds(std::max(1, s.oficinaRenovar));
    p.sinSenales = std::chrono::seconds(std::max(1, s.oficinaSinSenales));
    return p;
}

void configurar(db::Database& base, const empresas::Empresa& empresa, std::chrono::milliseconds pedido) {
    base.setDatabaseName(empresa.base);
    if (!empresa.enServidor()) {
        base.setParams({QString(), QStringLiteral("user_name=sysdba")});
        base.setConfig({});
        base.setRequireEncryption(false);
        base.setRequestTimeout(std::chrono::milliseconds(0));
        return;
    }
    // The company's employees travel on this link as they do to the union: encrypted, Srp only.
    base.setParams({QStringLiteral("user_name=") + empresa.usuario, QStringLiteral("password=") + empresa.clave,
                    QStringLiteral("connect_timeout=15")});
    configurarEnlaceNorvalia(base, true);
    base.setRequestTimeout(pedido);
}

QString mensajeAbierta(const QString& nombre, const BloqueoEmpresa& dueno) {
    const QString hora = dueno.desde.date() == QDate::currentDate()
                             ? dueno.desde.toString(QStringLiteral("HH:mm"))
                             : dueno.desde.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    return QStringLiteral("La empresa %1 ya esta abierta en otra computadora (%2@%3, desde %4).")
        .arg(nombre.trimmed(), dueno.usuario, dueno.equipo, hora);
}

BloqueoEmpresa duenoActual() {
    BloqueoEmpresa f;
    f.usuario = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME", QStringLiteral("usuario")));
    f.equipo = QSysInfo::machineHostName();
    f.desde = QDateTime::currentDateTime();
    f.puesto = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return f;
}

bool preguntarTomar(const QString& texto) {
    return MsgBox(QStringLiteral("Empresa abierta en otra computadora"), texto, mtConfirmation,
                  {QStringLiteral("Si"), QStringLiteral("No")}, 1) == 0;
}

Intento Bloqueo::intentar(const empresas::Empresa& empresa, const LectorNombre& razonSocial, const Plazos& plazos,
                          const Pregunta& preguntar, const QString& puesto) {
    namespace tabla = tablas::bloqueo_empresa;
    Intento r;
    std::unique_ptr<Bloqueo> b(new Bloqueo);
    b->plazos_ = plazos;
    BloqueoEmpresa yo = duenoActual();
    if (!puesto.isEmpty()) yo.puesto = puesto;
    b->puesto_ = yo.puesto;
    try {
        configurar(b->base_, empresa, plazos.pedido);
        b->base_.open();
        tabla::crearSiFalta(b->base_);
        b->marcar(b->base_);
        b->tr_ = std::make_unique<db::UnitOfWork>(b->base_);
        try {
            tabla::bloquear(*b->tr_);
        } catch (const db::DbError& e) {
            if (db::causaDe(e) != db::CausaError::DatosEnUso) throw;
            db::UnitOfWork lectura(b->base_);
            const std::optional<BloqueoEmpresa> dueno = tabla::leerDueno(lectura);
            lectura.rollback();
            const QString nombre = nombreDe(empresa, b->base_, razonSocial);
            const BloqueoEmpresa quien =
                dueno.value_or(BloqueoEmpresa{0, QStringLiteral("?"), QStringLiteral("?"), QDateTime(), {}, {}});
            const bool propia = dueno && dueno->puesto == yo.puesto;
            const qint64 silencioMs = dueno ? dueno->silencioMs.value_or(-1) : -1;
            const bool callada = !quien.puesto.isEmpty() && silencioMs >= qint64(plazos.sinSenales.count());
            r.enOtra = true;
            r.mensaje = mensajeAbierta(nombre, quien);
            const QString pregunta =
                QStringLiteral(
                    "La empresa %1 esta abierta en otra computadora (%2@%3), que no da senales desde hace %4 "
                    "(puede estar suspendida o sin red).\n\u00BFAbrirla en esta computadora? Se cerraran las "
                    "conexiones de la otra con el servidor, y lo que alli no se haya grabado se perdera.")
                    .arg(nombre, quien.usuario, quien.equipo, minutos(silencioMs));
            // This workstation's own connections from before a loss, which the server has not
            // yet seen go, are ended without asking; another's only when silent and the user agrees.
            if (!propia && (!callada || !preguntar || !preguntar(pregunta))) return r;
            // Only while it is still silent: a holder that came back keeps the company.
            db::UnitOfWork cierre(b->base_);
            const int cerradas = tabla::cerrarConexiones(
                cierre, quien.puesto, propia ? std::nullopt : std::optional<qint64>(plazos.sinSenales.count()));
            cierre.commit();
            // The server rolls the ended connections' transactions back: the row comes free.
            const auto limite = std::chrono::steady_clock::now() + kEsperaLiberacion;
            bool tomado = false;
            while (!tomado) {
                try {
                    tabla::bloquear(*b->tr_);
                    tomado = true;
                } catch (const db::DbError& otra) {
                    if (db::causaDe(otra) != db::CausaError::DatosEnUso) throw;
                    // Nothing ended and nothing of this workstation's own to wait for: it is someone else's.
                    if ((cerradas == 0 && !propia) || std::chrono::steady_clock::now() >= limite) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
            }
            if (!tomado && propia) return r;
            if (!tomado) {
                r.mensaje = QStringLiteral(
                                "No se pudo abrir la empresa %1: la otra computadora (%2@%3) volvio a responder, "
                                "o el usuario del servidor no puede cerrar sus conexiones. Pida que cierre el "
                                "programa alli, o al administrador del servidor que corte su conexion.")
                                .arg(nombre, quien.usuario, quien.equipo);
                return r;
            }
            if (!propia)
                r.aviso = QStringLiteral(
                              "Se cerraron las conexiones de la otra computadora (%1@%2) con la empresa %3, que no "
                              "daba senales desde hace %4. La empresa quedo abierta en esta computadora.")
                              .arg(quien.usuario, quien.equipo, nombre, minutos(silencioMs));
            r.enOtra = false;
        }
        // Whatever connections an earlier holder left behind without the lock write no more.
        db::UnitOfWork anota(b->base_);
        if (const std::optional<BloqueoEmpresa> previo = tabla::leerDueno(anota);
            previo && !previo->puesto.isEmpty() && previo->puesto != yo.puesto)
            tabla::cerrarConexiones(anota, previo->puesto, std::nullopt);
        // The holder's name is committed apart, so that the others can read it while the lock stays.
        tabla::anotarDueno(anota, yo);
        anota.commit();
    } catch (const db::DbError& e) {
        r.mensaje = QStringLiteral("No se pudo abrir la empresa en el servidor:\n%1\n\n%2")
                        .arg(empresa.base, db::textoParaUsuario(e));
        r.causa = e.codes();
        r.enOtra = false;
        return r;
    }
    r.mensaje.clear();
    b->hilo_ = std::thread([raw = b.get()] { raw->vigilar(); });
    r.bloqueo = std::move(b);
    return r;
}

std::unique_ptr<Bloqueo> Bloqueo::tomar(const empresas::Empresa& empresa, QString* mensaje,
                                        const LectorNombre& razonSocial) {
    Intento r = intentar(empresa, razonSocial, Plazos::deSettings(), preguntarTomar);
    if (mensaje) *mensaje = r.mensaje;
    if (r.bloqueo && !r.aviso.isEmpty()) modal::message(nullptr, r.aviso);
    return std::move(r.bloqueo);
}

Bloqueo::~Bloqueo() {
    {
        std::lock_guard<std::mutex> lock(m_);
        fin_ = true;
    }
    cv_.notify_all();
    if (hilo_.joinable()) hilo_.join();
    try {
        tr_.reset();
        base_.close();
    } catch (const db::DbError&) {
    }
}

void Bloqueo::marcar(db::Database& base) {
    db::UnitOfWork tr(base);
    tablas::bloqueo_empresa::marcarConexion(tr, puesto_);
    tr.commit();
}

bool Bloqueo::renovarAhora() {
    try {
        db::UnitOfWork tr(base_);
        const bool mio = tablas::bloqueo_empresa::renovar(tr, puesto_);
        tr.commit();
        return mio;
    } catch (const db::DbError&) {
        // The lock's connection failed or stopped answering: its row is no longer held.
        return false;
    }
}

bool Bloqueo::confirmar() {
    std::lock_guard<std::mutex> lock(m_);
    if (!perdido_ && !renovarAhora()) perdido_ = true;
    return !perdido_;
}

void Bloqueo::vigilar() {
    std::unique_lock<std::mutex> lock(m_);
    while (!fin_ && !perdido_) {
        if (cv_.wait_for(lock, plazos_.renovar, [this] { return fin_; })) break;
        if (!renovarAhora()) perdido_ = true;
    }
}

Sesion::Sesion(empresas::Empresa empresa, db::Database& base, std::unique_ptr<Bloqueo> bloqueo, Plazos plazos,
               Bloqueo::LectorNombre razonSocial, Bloqueo::Pregunta preguntar)
    : empresa_(std::move(empresa)),
      base_(base),
      bloqueo_(std::move(bloqueo)),
      plazos_(plazos),
      razonSocial_(std::move(razonSocial)),
      preguntar_(std::move(preguntar)) {
    if (bloqueo_) puesto_ = bloqueo_->puesto();
    base_.setBeforeStart([this](db::Database& b) { antesDeEmpezar(b); });
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

Sesion::~Sesion() { base_.setBeforeStart({}); }

std::unique_ptr<Bloqueo> Sesion::terminar() {
    base_.setBeforeStart({});
    return std::move(bloqueo_);
}

void Sesion::abrir(db::Database& base, Bloqueo& bloqueo) {
    base.open();
    try {
        bloqueo.marcar(base);
    } catch (const db::DbError&) {
        base.drop();
        throw;
    }
}

bool Sesion::perdida() const { return !base_.isOpen() || !bloqueo_ || bloqueo_->perdido(); }

bool Sesion::eventFilter(QObject* objeto, QEvent* evento) {
    switch (evento->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Shortcut:
            // The user acts after the loss: this action may connect again.
            if (perdida()) permitido_ = true;
            break;
        default:
            break;
    }
    return QObject::eventFilter(objeto, evento);
}

void Sesion::antesDeEmpezar(db::Database& base) {
    if (reabriendo_ || !perdida()) return;
    // Nothing more goes through a connection whose lease is gone.
    if (base.isOpen()) base.drop();
    // Work under way that the loss undid is not resumed halfway on a new connection, and a
    // server that could not be reached is not tried again at every step of one action: the
    // user acts again first.
    if (!permitido_ && (base.droppedWrites() || fallo_))
        throw db::DbError(QStringLiteral("The connection to the office's server was lost; the next action "
                                         "connects again."),
                          kConnLost);
    permitido_ = false;
    reabriendo_ = true;
    try {
        reconectar(base);
    } catch (...) {
        reabriendo_ = false;
        fallo_ = true;
        throw;
    }
    reabriendo_ = false;
    fallo_ = false;
}

void Sesion::reconectar(db::Database& base) {
    // The lease still held: only this connection opens again, and the lease is confirmed after
    // its mark, so that a take-over meanwhile ends it as well.
    if (bloqueo_ && !bloqueo_->perdido()) {
        abrir(base, *bloqueo_);
        if (bloqueo_->confirmar()) return;
        base.drop();
    }
    bloqueo_.reset();
    Intento r = Bloqueo::intentar(empresa_, razonSocial_, plazos_, preguntar_, puesto_);
    if (!r.bloqueo) {
        if (r.enOtra) throw db::DbError(r.mensaje, db::kEmpresaNoRetenida);
        throw db::DbError(r.mensaje, r.causa);
    }
    bloqueo_ = std::move(r.bloqueo);
    if (!r.aviso.isEmpty()) modal::message(nullptr, r.aviso);
    abrir(base, *bloqueo_);
}

}  // namespace empresa_servidor
