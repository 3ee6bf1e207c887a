#include "union/envio_datos.h"

#include <algorithm>
#include <thread>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"

namespace envio {

EstadoLocalPeriodo estadoLocalPeriodo(db::Transaction& texporta, db::Statement& sqlexporta, const QString& periodo) {
    sqlexporta.setSql(QStringLiteral("select * from \"enviado\" where \"periodo\" = :p"));
    sqlexporta.setString(QStringLiteral("p"), periodo);
    texporta.setActive(true);
    sqlexporta.execute();
    EstadoLocalPeriodo estado = EstadoLocalPeriodo::NoLiquidado;
    if (sqlexporta.recordCount() > 0)
        estado = sqlexporta.field(QStringLiteral("enviado")).asInteger() == 1 ? EstadoLocalPeriodo::Enviado
                                                                              : EstadoLocalPeriodo::Liquidado;
    sqlexporta.close();
    return estado;
}

namespace {

std::optional<qint64> entero(const db::Statement& st, const char* nombre) {
    const db::Field f = st.field(QLatin1String(nombre));
    if (f.isNull()) return std::nullopt;
    return f.asInteger();
}

std::optional<db::Money> importe(const db::Statement& st, const char* nombre) {
    const db::Field f = st.field(QLatin1String(nombre));
    if (f.isNull()) return std::nullopt;
    return f.asMoney();
}

QString texto(const db::Statement& st, const char* nombre) { return st.field(QLatin1String(nombre)).asString(); }

QDate fecha(const db::Statement& st, const char* nombre) { return st.field(QLatin1String(nombre)).asDate(); }

}  // namespace

LegajoLocal leerLegajoLocal(const db::Statement& st) {
    LegajoLocal l;
    l.cuil = texto(st, "cuil");
    l.nombre = texto(st, "nombre");
    l.tipo_dni = texto(st, "tipo_dni");
    l.nro_dni = texto(st, "nro_dni");
    l.nacimiento = fecha(st, "nacimiento");
    l.localidad = texto(st, "localidad");
    l.categoria = entero(st, "categoria");
    l.afiliado = entero(st, "afiliado");
    l.domicilio = texto(st, "domicilio");
    l.telefono = texto(st, "telefono");
    l.fecha_baja = fecha(st, "fecha_baja");
    l.fecha_inicio = fecha(st, "fecha_inicio");
    l.motivo_baja = entero(st, "motivo_baja");
    l.mail = texto(st, "mail");
    l.cbu = texto(st, "cbu");
    l.celular = texto(st, "celular");
    l.convenio = texto(st, "convenio");
    l.edificio = texto(st, "edificio");
    l.domicilio_laboral = texto(st, "domicilio_laboral");
    l.localidad_laboral = texto(st, "localidad_laboral");
    l.telefono_laboral = texto(st, "telefono_laboral");
    l.mail_laboral = texto(st, "mail_laboral");
    return l;
}

LineaLiquidacion leerLineaLiquidacion(const db::Statement& st) {
    LineaLiquidacion l;
    l.periodo = texto(st, "periodo");
    l.cuil = texto(st, "cuil");
    l.sueldo = importe(st, "sueldo");
    l.cuota_sindical = importe(st, "cuota_sindical");
    l.contribucion_solidaria = importe(st, "contribucion_solidaria");
    l.servicios = importe(st, "servicios");
    l.ajustes = importe(st, "ajustes");
    return l;
}

std::vector<LegajoLocal> leerLegajosLocales(db::Statement& sqlexporta) {
    std::vector<LegajoLocal> out;
    sqlexporta.setSql(QStringLiteral("select * from \"legajos\""));
    for (sqlexporta.execute(); !sqlexporta.eof(); sqlexporta.next()) out.push_back(leerLegajoLocal(sqlexporta));
    sqlexporta.close();
    return out;
}

std::vector<LineaLiquidacion> leerLiquidacionLocal(db::Statement& sqlexporta, const QString& periodo) {
    std::vector<LineaLiquidacion> out;
    sqlexporta.setSql(QStringLiteral("select * from \"liquidacion\" where \"periodo\" = :p"));
    sqlexporta.setString(QStringLiteral("p"), periodo);
    for (sqlexporta.execute(); !sqlexporta.eof(); sqlexporta.next()) out.push_back(leerLineaLiquidacion(sqlexporta));
    sqlexporta.close();
    return out;
}

QSet<int> legajosNoAfiliados(db::Database& servidor, db::Transaction& tr, qint64 empresa) {
    // A row without a value reads as 0, as the check of one employee always read it.
    db::Statement st(servidor, tr);
    st.setSql(
        QStringLiteral("select \"legajo\" from \"legajos\" where \"empresa\" = :e "
                       "and coalesce(\"afiliado\", 0) = 0"));
    st.setInteger(QStringLiteral("e"), empresa);
    QSet<int> out;
    for (st.execute(); !st.eof(); st.next()) out.insert(int(st.field(0).asInteger()));
    st.close();
    return out;
}

bool cuitUnicoEnServidor(db::Database& servidor, db::Transaction& tr) {
    // A unique index (a unique or primary key makes one) on the CUIT alone, in use.
    db::Statement st(servidor, tr);
    st.setSql(QStringLiteral(
        "select count(*) from rdb$indices i where i.rdb$relation_name = 'empresa' and i.rdb$unique_flag = 1 "
        "and coalesce(i.rdb$index_inactive, 0) = 0 and i.rdb$segment_count = 1 and exists(select 1 from "
        "rdb$index_segments s where s.rdb$index_name = i.rdb$index_name and s.rdb$field_name = 'cuit')"));
    st.execute();
    const bool unico = st.field(0).asInteger() > 0;
    st.close();
    return unico;
}

SentenciaEnBloques::SentenciaEnBloques(db::Database& db, db::Transaction& tr, std::vector<ColumnaBloque> comunes,
                                       std::vector<ColumnaBloque> porFila, const QString& sentenciaFila,
                                       int filasPorBloque)
    : db_(db),
      tr_(tr),
      bloque_(std::move(comunes), std::move(porFila), sentenciaFila),
      filasPorBloque_(filasPorBloque) {}

SentenciaEnBloques::~SentenciaEnBloques() = default;

db::Statement& SentenciaEnBloques::para(int filas) {
    auto& st = sentencias_[filas];
    if (!st) {
        auto nueva = std::make_unique<db::Statement>(db_, tr_);
        nueva->setSql(texto(filas));
        nueva->prepare();
        st = std::move(nueva);
    }
    return *st;
}

EstadoEnServidor buscarEnvioEnServidor(const db::Database& servidor, qint64 transaccion, const QString& cuit,
                                       std::chrono::milliseconds plazo) {
    using reloj = std::chrono::steady_clock;
    const auto limite = reloj::now() + plazo;
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj::now());
        if (resta.count() <= 0) return EstadoEnServidor::Desconocido;
        try {
            // The connection's own settings, but connecting within the time left.
            QStringList params;
            qint64 segundos = (resta.count() + 999) / 1000;
            for (const QString& p : servidor.params()) {
                if (!p.trimmed().startsWith(QLatin1String("connect_timeout"), Qt::CaseInsensitive))
                    params << p;
                else if (const int dado = p.section(QLatin1Char('='), 1).trimmed().toInt(); dado > 0)
                    segundos = std::min<qint64>(segundos, dado);
            }
            db::Database d;
            d.setDatabaseName(servidor.databaseName());
            d.setParams(params << QStringLiteral("connect_timeout=%1").arg(segundos));
            // The same link the sending had: encrypted, with its login and compression.
            d.setConfig(servidor.config());
            d.setRequireEncryption(servidor.requiresEncryption());
            d.open();
            Vigia vigia(resta, [&d] { d.abortConnection(); });
            vigia.armar();
            db::Transaction tr(d, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
            db::Statement st(d, tr);
            // First whether the transaction still runs (the server has not yet seen its
            // connection go), then its row: a commit between the two is still found.
            st.setSql(QStringLiteral("select count(*) as \"n\" from mon$transactions where mon$transaction_id = :t"));
            st.setInteger(QStringLiteral("t"), transaccion);
            st.execute();
            const bool enCurso = st.field(QStringLiteral("n")).asInteger() > 0;
            st.setSql(
                QStringLiteral("select count(*) as \"n\" from \"registro\" where \"cuit\" = :c "
                               "and rdb$record_version = :t"));
            st.setString(QStringLiteral("c"), cuit);
            st.setInteger(QStringLiteral("t"), transaccion);
            st.execute();
            const bool registrado = st.field(QStringLiteral("n")).asInteger() > 0;
            tr.rollback();
            d.close();
            if (registrado) return EstadoEnServidor::Recibido;
            if (!enCurso) return EstadoEnServidor::NoRecibido;
        } catch (const std::exception&) {
            // Not reachable yet, or the new connection failed too: tried again while time remains.
        }
        std::this_thread::sleep_for(
            std::min(std::chrono::milliseconds(200),
                     std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj::now())));
    }
}

Vigia::Vigia(std::chrono::milliseconds plazo, std::function<void()> alVencer)
    : plazo_(plazo), alVencer_(std::move(alVencer)) {
    if (plazo_.count() > 0) hilo_ = std::thread([this] { correr(); });
}

Vigia::~Vigia() {
    {
        std::lock_guard<std::mutex> lock(m_);
        terminar_ = true;
    }
    cv_.notify_all();
    if (hilo_.joinable()) hilo_.join();
}

void Vigia::armar() {
    if (plazo_.count() <= 0) return;
    bool despertar = false;
    {
        std::lock_guard<std::mutex> lock(m_);
        // A later limit needs no wake-up: the watcher finds it when the earlier one comes.
        despertar = !limite_;
        limite_ = std::chrono::steady_clock::now() + plazo_;
    }
    if (despertar) cv_.notify_all();
}

void Vigia::desarmar() {
    {
        std::lock_guard<std::mutex> lock(m_);
        limite_.reset();
    }
    cv_.notify_all();
}

void Vigia::correr() {
    std::unique_lock<std::mutex> lock(m_);
    while (!terminar_) {
        if (!limite_) {
            cv_.wait(lock);
            continue;
        }
        const auto limite = *limite_;
        cv_.wait_until(lock, limite);
        if (terminar_ || !limite_ || *limite_ != limite || std::chrono::steady_clock::now() < limite) continue;
        limite_.reset();
        vencido_ = true;
        lock.unlock();
        alVencer_();
        lock.lock();
    }
}

}  // namespace envio
