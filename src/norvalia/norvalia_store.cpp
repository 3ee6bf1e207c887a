/*
 * Holds the union's SQL row texts and column lists, which both the per-statement writers here and
 * the packed block of norvalia_lotes are built from. It also holds the one-off requests of a
 * sending. EscrituraEnBloques keeps one prepared Sentencia per row count, and EscrituraLegajos and
 * EscrituraLineas fill it with per-row numbered parameters. registrarEnvio writes the log row, and
 * numeroDeTransaccion reads the transaction number that buscarEnvio later looks for. buscarEnvio
 * then asks over new connections, until its time runs out, whether that transaction's log row
 * reached the server. versionDelServidor opens the connection, reads the version and closes it
 * again.
 */
#include "norvalia/norvalia_store.h"

#include <QDateTime>
#include <algorithm>
#include <thread>

#include "plataforma/interrupcion.h"
#include "data/database.h"
#include "data/dates.h"
#include "data/statement.h"
#include "data/watchdog.h"
#include "tablas/empresa.h"
#include "tablas/legajos.h"
#include "tablas/liquidacion.h"
#include "reglas/periodo.h"
#include "reglas/periodo_envio.h"

namespace norvalia {

// The ninth column is written as 0 for every new company; textoLectura() fills the other
// parameters from its e_ variables.
const QString kFilaEmpresa = QStringLiteral("insert into \"empresa\" values(:c,:n,:d,:l,:t,:em,:ct,:o,0,:f)");

// Also run inside the writing block, where :e and :p come from the q_e and q_p variables.
const QString kBorrarLineas = QStringLiteral("delete from \"liqcoop\" where \"empresa\" = :e and \"periodo\" = :p");

void borrarLineas(Transaccion& tr, qint64 empresa, const QString& periodo) {
    // A one-off statement: set, run and closed on each call, never prepared ahead.
    Sentencia st(tr);
    st.setSql(kBorrarLineas);
    st.setInteger(QStringLiteral("e"), empresa);
    st.setString(QStringLiteral("p"), periodo);
    st.execute();
    st.close();
}

EscrituraEnBloques::EscrituraEnBloques(Transaccion& tr, std::vector<db::BlockColumn> comunes,
                                       std::vector<db::BlockColumn> porFila, const QString& sentenciaFila,
                                       int filasPorBloque)
    : tr_(tr), bloque_(std::move(comunes), std::move(porFila), sentenciaFila), filasPorBloque_(filasPorBloque) {}

EscrituraEnBloques::~EscrituraEnBloques() = default;

// One statement per row count, built and prepared on first use and kept for the writer's life. A
// shorter last chunk therefore prepares a second statement only once.
Sentencia& EscrituraEnBloques::para(int filas) {
    auto& st = sentencias_[filas];
    if (!st) {
        auto nueva = std::make_unique<Sentencia>(tr_);
        nueva->setSql(bloque_.sql(filas));
        nueva->prepare();
        st = std::move(nueva);
    }
    return *st;
}

// The server's employee write.
const QString kFilaLegajo = QStringLiteral(
    "update or insert into \"legajos\" values (:l,:n,:e,:td,:nd,:nac,:loc,:dest,:cat,:af,"
    ":dom,:tel,:fb,:fi,:cuil,:mb,:mail,:cbu,:cel,:conv,:edif,0,'',:actual,:obs,:domlab,"
    ":maillab,:tellab,:loclab)");

// These names are the per-row parameters of kFilaLegajo, which also uses the common e, dest,
// actual and obs. valoresLegajo() must give its values in this same order.
std::vector<db::BlockColumn> columnasLegajo() {
    return {{"l", "integer"},
            {"n", "varchar(40)"},
            {"td", "varchar(3)"},
            {"nd", "varchar(10)"},
            {"nac", "date"},
            {"loc", "varchar(3)"},
            {"cat", "bigint"},
            {"af", "bigint"},
            {"dom", "varchar(30)"},
            {"tel", "varchar(20)"},
            {"fb", "date"},
            {"fi", "date"},
            {"cuil", "varchar(11)"},
            {"mb", "bigint"},
            {"mail", "varchar(61)"},
            {"cbu", "varchar(30)"},
            {"cel", "varchar(20)"},
            {"conv", "varchar(30)"},
            {"edif", "varchar(20)"},
            {"domlab", "varchar(30)"},
            {"maillab", "varchar(61)"},
            {"tellab", "varchar(20)"},
            {"loclab", "varchar(3)"}};
}

namespace {

// ":a,:b,..." with one parameter per amount, each named as `nombre` gives.
QString parametrosImportes(const char* reglas::NombreImporte::*nombre) {
    QString texto;
    // The member pointer chooses which name list is produced: with amounts named a and b,
    // &NombreImporte::linea gives ",:a,:b".
    for (const reglas::NombreImporte& n : reglas::kImportes) texto += QStringLiteral(",:") + QLatin1String(n.*nombre);
    return texto;
}

}  // namespace

// The columns are company, period and CUIL, then each amount in kImportes order, then the day.
const QString kFilaLinea = QStringLiteral("insert into \"liqcoop\" values(:e,:p,:c") +
                           parametrosImportes(&reglas::NombreImporte::linea) + QStringLiteral(",:f)");

std::vector<db::BlockColumn> columnasLinea() {
    std::vector<db::BlockColumn> c{{"c", "varchar(11)"}};
    for (const reglas::NombreImporte& n : reglas::kImportes) c.push_back({n.linea, "numeric(18,4)"});
    return c;
}

std::vector<db::BlockColumn> columnasRegistro() {
    // These names are kFilaRegistro's parameters, which the writing block binds with the r_
    // prefix.
    std::vector<db::BlockColumn> c{{"c", "varchar(11)"}, {"p", "varchar(7)"}, {"f", "timestamp"}};
    for (const reglas::NombreImporte& n : reglas::kImportes) c.push_back({n.registro, "numeric(18,4)"});
    return c;
}

// The same four common columns as the packed writer's l_ set, bound once per statement rather than
// once per row.
EscrituraLegajos::EscrituraLegajos(Transaccion& tr, qint64 empresa, QString actual)
    : EscrituraEnBloques(tr,
                         {{"e", "integer"}, {"dest", "integer"}, {"actual", "varchar(40)"}, {"obs", "varchar(100)"}},
                         columnasLegajo(), kFilaLegajo, kLegajosPorBloque),
      empresa_(empresa),
      actual_(std::move(actual)) {}

void EscrituraLegajos::escribir(std::span<const LegajoServidor> filas) {
    // The number of rows picks the prepared statement. param(name, k) names the k-th row's copy of
    // each column, matching the text bloque_ built for that count.
    Sentencia& st = para(int(filas.size()));
    st.setInteger(QStringLiteral("e"), empresa_);
    st.setInteger(QStringLiteral("dest"), 0);
    st.setString(QStringLiteral("actual"), actual_);
    st.setString(QStringLiteral("obs"), QString());
    for (int k = 0; k < int(filas.size()); ++k) {
        const tablas::Legajo& l = *filas[size_t(k)].legajo;
        st.setInteger(param("l", k), filas[size_t(k)].numero);
        st.setString(param("n", k), l.nombre.trimmed());
        st.setString(param("td", k), l.tipo_dni.trimmed());
        st.setString(param("nd", k), l.nro_dni.trimmed());
        st.setDate(param("nac", k), l.nacimiento);
        st.setString(param("loc", k), l.localidad.trimmed());
        st.setInteger(param("cat", k), l.categoria.value_or(0));
        st.setInteger(param("af", k), l.afiliado.value_or(0));
        st.setString(param("dom", k), l.domicilio.trimmed());
        st.setString(param("tel", k), l.telefono.trimmed());
        st.setDate(param("fb", k), l.fecha_baja);
        st.setDate(param("fi", k), l.fecha_inicio);
        st.setString(param("cuil", k), l.cuil);
        st.setInteger(param("mb", k), l.motivo_baja.value_or(0));
        st.setString(param("mail", k), l.mail.trimmed());
        st.setString(param("cbu", k), l.cbu.trimmed());
        st.setString(param("cel", k), l.celular.trimmed());
        st.setString(param("conv", k), l.convenio.trimmed());
        st.setString(param("edif", k), l.edificio.trimmed());
        st.setString(param("domlab", k), l.domicilio_laboral.trimmed());
        st.setString(param("maillab", k), l.mail_laboral.trimmed());
        st.setString(param("tellab", k), l.telefono_laboral.trimmed());
        st.setString(param("loclab", k), l.localidad_laboral.trimmed());
    }
    st.execute();
}

EscrituraLineas::EscrituraLineas(Transaccion& tr, qint64 empresa, QString periodo, QDate dia)
    : EscrituraEnBloques(tr, {{"e", "integer"}, {"p", "varchar(4)"}, {"f", "date"}}, columnasLinea(), kFilaLinea,
                         kLineasPorBloque),
      empresa_(empresa),
      periodo_(std::move(periodo)),
      dia_(dia) {}

void EscrituraLineas::escribir(std::span<const tablas::LineaLiquidacion> filas) {
    Sentencia& st = para(int(filas.size()));
    st.setInteger(QStringLiteral("e"), empresa_);
    st.setString(QStringLiteral("p"), periodo_);
    st.setDate(QStringLiteral("f"), dia_);
    for (int k = 0; k < int(filas.size()); ++k) {
        const tablas::LineaLiquidacion& q = filas[size_t(k)];
        st.setString(param("c", k), q.cuil);
        // The amounts are converted by reglas::valores and bound one parameter per amount per row,
        // in kImportes order.
        const reglas::Importes importes = reglas::valores(q.importes);
        for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
            st.setMoney(param(reglas::kImportes[i].linea, k), importes[i]);
    }
    st.execute();
}

const QString kFilaRegistro = QStringLiteral("insert into \"registro\" values(:c,:p,:f") +
                              parametrosImportes(&reglas::NombreImporte::registro) + QStringLiteral(")");

void registrarEnvio(Transaccion& tr, const Registro& r) {
    Sentencia st(tr);
    st.setSql(kFilaRegistro);
    st.setString(QStringLiteral("c"), r.cuit);
    st.setString(QStringLiteral("p"), reglas::periodoConBarra(r.periodo));
    // The log row's date is stored as a timestamp at midnight of r.dia.
    st.setDateTime(QStringLiteral("f"), QDateTime(r.dia, QTime(0, 0)));
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i)
        st.setMoney(QLatin1String(reglas::kImportes[i].registro), r.sumas[i]);
    st.execute();
    st.close();
}

qint64 numeroDeTransaccion(Transaccion& tr) {
    Sentencia st(tr);
    // The number is read inside the same transaction, so it is the one buscarEnvio later compares
    // with the log row's rdb$record_version.
    st.setSql(QStringLiteral("select current_transaction as \"t\" from rdb$database"));
    st.execute();
    const qint64 t = st.field(QStringLiteral("t")).asInteger();
    st.close();
    return t;
}

EstadoEnServidor buscarEnvio(const Conexion& servidor, qint64 transaccion, const QString& cuit,
                             std::chrono::milliseconds plazo) {
    using reloj = std::chrono::steady_clock;
    // Each attempt gets only the time left: the new connection's connect timeout and its watchdog
    // both use resta.
    const auto limite = reloj::now() + plazo;
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj::now());
        // A program asked to end does not wait for the answer: the sending's note stays.
        if (resta.count() <= 0 || interrupcion::solicitada()) return EstadoEnServidor::Desconocido;
        try {
            // A connection of its own, so the check runs apart from the sending's connection and
            // transaction.
            const std::unique_ptr<Conexion> d = servidor.otra(resta);
            d->abrir();
            const std::unique_ptr<db::Watchdog> vigia = d->vigia(resta);
            // The watchdog is armed before any request, so a server that stops answering has this
            // connection broken off once resta passes.
            vigia->arm();
            Transaccion tr(*d, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
            Sentencia st(tr);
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
            // The transaction is rolled back and the connection closed before the answer is
            // decided. An exception anywhere above skips straight to the wait below.
            tr.rollback();
            d->cerrar();
            // A row found means Recibido even while the transaction still shows. No row with the
            // transaction gone means NoRecibido. No row while it still runs means waiting and
            // asking again.
            if (registrado) return EstadoEnServidor::Recibido;
            if (!enCurso) return EstadoEnServidor::NoRecibido;
        } catch (const std::exception&) {
            // Not reachable yet, or the new connection failed too: tried again while time remains.
        }
        // The wait between attempts is 200 ms, or less when the deadline is nearer; a remainder
        // already past makes sleep_for return at once.
        std::this_thread::sleep_for(
            std::min(std::chrono::milliseconds(200),
                     std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj::now())));
    }
}

std::optional<int> versionDelServidor(Conexion& servidor) {
    // The version question holds the connection only while it is asked.
    struct Cerrar {
        Conexion& c;
        ~Cerrar() { c.cerrar(); }
    } cerrar{servidor};
    servidor.abrir();
    Transaccion tr(servidor, db::TransactionOptions::readCommitted(), db::DefaultAction::Rollback);
    Sentencia sql(tr);
    sql.setSql(QStringLiteral("select * from \"kernel\" where \"codigo\" = 'VER' "));
    sql.execute();
    std::optional<int> version;
    // With no VER row in kernel the result stays std::nullopt.
    if (sql.recordCount() > 0) version = sql.field(QStringLiteral("valor")).asInteger();
    sql.close();
    return version;
}

}  // namespace norvalia
