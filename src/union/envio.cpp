#include "union/envio.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "data/database.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "core/interrupcion.h"
#include "union/envio_datos.h"
#include "union/exportfile.h"
#include "union/historial_datos.h"
#include "union/periodo_envio.h"

namespace envio {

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
// goes last. A failure of no common cause keeps its own text in the middle, as it always did.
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

// The commit's answer was lost and the server could not be asked afterwards.
QString mensajeSinConfirmar(const Motivo& m) {
    return conMotivo(QStringLiteral("No se pudo confirmar si NORVALIA recibio el envio: se perdio la respuesta del "
                                    "servidor al confirmarlo y no se lo pudo consultar despues.\nEl periodo no "
                                    "quedo marcado como enviado. Antes de enviarlo nuevamente, consulte con "
                                    "NORVALIA: si ya tiene la liquidacion del periodo, el nuevo envio preguntara "
                                    "si se sobreescribe la anterior y la reemplazara."),
                     m);
}

}  // namespace

EnvioPeriodo::EnvioPeriodo(db::Transaction& texporta, db::Statement& sqlexporta, db::Transaction& Tnorvalia,
                           db::Statement& sqlnorvalia)
    : texporta_(texporta), sqlexporta_(sqlexporta), Tnorvalia_(Tnorvalia), sqlnorvalia_(sqlnorvalia) {}

void EnvioPeriodo::deshacer() {
    for (db::Statement* s : {&sqlexporta_, &sqlnorvalia_}) {
        try {
            s->close();
        } catch (const std::exception&) {
        }
    }
    for (db::Transaction* t : {&texporta_, &Tnorvalia_}) {
        try {
            t->setActive(false);
        } catch (const std::exception&) {
            // A rollback that fails (the server is gone) still leaves nothing committed.
        }
    }
}

namespace {

// One sending: the working values of the steps and the statements they share.
class Corrida {
public:
    Corrida(db::Statement& sqlexporta, db::Statement& sqlnorvalia, db::Transaction& Tnorvalia, const QString& periodo,
            const OpcionesEnvio& op, const AvisosEnvio& avisos, ResultadoEnvio& r, Vigia& vigia)
        : sqlexporta_(sqlexporta),
          sqlnorvalia_(sqlnorvalia),
          Tnorvalia_(Tnorvalia),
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
        vigia_.armar();
    }

    bool leerEmpresaLocal();
    void buscarORegistrarEmpresa();
    bool reemplazarLineasAnteriores();
    void crearArchivo();
    bool enviarLegajos();
    void enviarLiquidacion();
    void marcarPeriodoEnviado();
    void registrarEnvio();
    ArchivoExporta& archivo() { return archivo_; }
    const QString& cuit() const { return cuit_; }
    qint64 transaccionServidor() const { return transaccion_; }

private:
    db::Database& servidor() const { return Tnorvalia_.database(); }
    // Two sendings of one company write the same rows (its employees, its period's lines):
    // the one that meets the other's uncommitted rows stops with nothing written.
    static void siOtroEnvio(const db::DbError& e) {
        if (esChoqueDeClave(e)) throw ErrorDocumento(mensajeOtroEnvio());
    }
    // Runs a statement on the server, telling a clash with another sending as such (an error
    // after the time-out is the broken connection's, told by the caller).
    void ejecutar(db::Statement& st) const {
        try {
            st.execute();
        } catch (const db::DbError& e) {
            if (!vigia_.vencido()) siOtroEnvio(e);
            throw;
        }
    }
    void setLegajo(db::Statement& st, const LegajoLocal& l, int numero, const QString& sufijo) const;
    template <typename Fila, typename Comunes, typename Poner, typename Etapa>
    void enviarBloque(SentenciaEnBloques& bloques, const std::vector<Fila>& filas, size_t desde, int cuantas,
                      const Comunes& comunes, const Poner& poner, const Etapa& etapaDeFila);
    // After each block: the window shows how far the sending got, and may stop it.
    void avanzar() {
        vigia_.armar();
        if (avisos_.avance && !avisos_.avance(r_.legajos, totalLegajos, r_.lineas, totalLineas)) throw EnvioCancelado();
        // The program is asked to end (a signal): nothing is committed yet, so it stops here.
        if (interrupcion::solicitada()) throw EnvioCancelado();
    }
    // The user's time to answer is not the server's.
    template <typename F>
    auto preguntar(F&& f) {
        vigia_.desarmar();
        auto respuesta = f();
        vigia_.armar();
        return respuesta;
    }

    db::Statement& sqlexporta_;
    db::Statement& sqlnorvalia_;
    db::Transaction& Tnorvalia_;
    const QString periodo_;
    const OpcionesEnvio& op_;
    const AvisosEnvio& avisos_;
    ResultadoEnvio& r_;
    Vigia& vigia_;
    ArchivoExporta archivo_;
    QString cuit_;
    qint64 codigo_ = 0;
    qint64 inspeccion_ = 0;
    qint64 transaccion_ = 0;  // the sending's transaction on the server, which wrote its log row
    std::vector<LegajoLocal> legajos_;
    std::vector<LineaLiquidacion> lineas_;

public:
    int totalLegajos = 0;
    int totalLineas = 0;
};

bool Corrida::leerEmpresaLocal() {
    fase(QStringLiteral("al leer los datos de la cooperativa"));
    sqlexporta_.setSql(QStringLiteral("select * from \"empresa\""));
    sqlexporta_.execute();
    if (sqlexporta_.recordCount() == 0) {
        preguntar([this] {
            avisos_.mensaje(
                QStringLiteral("Faltan los datos generales de la cooperativa.\n"
                               "Puede hacerlo desde el menu general - datos cooperativa"));
            return true;
        });
        sqlexporta_.close();
        return false;
    }
    // The statement stays on the company row for the registration.
    cuit_ = sqlexporta_.field(QStringLiteral("cuit")).asString().trimmed();
    avisos_.progreso(QStringLiteral("Iniciando proceso ...."));
    return true;
}

void Corrida::buscarORegistrarEmpresa() {
    fase(QStringLiteral("al buscar la cooperativa en NORVALIA"));
    // The company's row stays locked until this sending ends: another sending of the same
    // company that reads it meanwhile stops here, before it decides anything from what the
    // server holds. Without the lock, a sending that found no lines of the period could
    // write its own next to those another sending committed in the meantime.
    const auto encontrada = [this] {
        sqlnorvalia_.setSql(QStringLiteral("select * from \"empresa\" where \"cuit\" = :ct with lock"));
        sqlnorvalia_.setString(QStringLiteral("ct"), cuit_);
        ejecutar(sqlnorvalia_);
        if (sqlnorvalia_.recordCount() == 0) return false;
        codigo_ = sqlnorvalia_.field(QStringLiteral("codigo")).asInteger();
        inspeccion_ = sqlnorvalia_.field(QStringLiteral("inspeccion")).asInteger();
        sqlnorvalia_.close();
        sqlexporta_.close();
        return true;
    };
    if (encontrada()) return;
    fase(QStringLiteral("al registrar la cooperativa en NORVALIA"));
    // A server whose company table has no unique key on the CUIT would take two registrations
    // of one company. The registration then keeps the table to itself: the transaction, which
    // holds nothing yet, starts again reserving it, and looks for the company once more.
    sqlnorvalia_.close();
    if (!cuitUnicoEnServidor(servidor(), Tnorvalia_)) {
        Tnorvalia_.rollback();
        Tnorvalia_.setParams(Tnorvalia_.params() +
                             QStringList{QLatin1String(db::Transaction::kProtectedWrite) + QStringLiteral("empresa")});
        try {
            Tnorvalia_.start();
        } catch (const db::DbError& e) {
            // Another transaction writes the table: another sending in progress.
            if (!vigia_.vencido()) siOtroEnvio(e);
            throw;
        }
        if (encontrada()) return;
    }
    inspeccion_ = 0;
    sqlnorvalia_.setSql(QStringLiteral("select max(\"codigo\") as \"ui\" from \"empresa\""));
    sqlnorvalia_.execute();
    codigo_ = sqlnorvalia_.field(QStringLiteral("ui")).asInteger() + 1;
    sqlnorvalia_.setSql(QStringLiteral("insert into \"empresa\" values(:c,:n,:d,:l,:t,:em,:ct,:o,0,:f)"));
    sqlnorvalia_.setInteger(QStringLiteral("c"), codigo_);
    const auto local = [this](const char* columna) { return sqlexporta_.field(QLatin1String(columna)).asString(); };
    sqlnorvalia_.setString(QStringLiteral("n"), local("nombre"));
    sqlnorvalia_.setString(QStringLiteral("d"), local("domicilio"));
    sqlnorvalia_.setString(QStringLiteral("l"), local("localidad"));
    sqlnorvalia_.setString(QStringLiteral("t"), local("telefono"));
    sqlnorvalia_.setString(QStringLiteral("em"), local("email"));
    sqlnorvalia_.setString(QStringLiteral("ct"), local("cuit"));
    sqlnorvalia_.setString(QStringLiteral("o"), QString());
    sqlnorvalia_.setDate(QStringLiteral("f"), db::dayZero());
    // The company's CUIT and its code are unique on the server: a clash is another sending
    // registering the same company (or, for the code, another company) at this moment.
    ejecutar(sqlnorvalia_);
    sqlnorvalia_.close();
    sqlexporta_.close();
}

bool Corrida::reemplazarLineasAnteriores() {
    fase(QStringLiteral("al buscar una liquidacion anterior del periodo en NORVALIA"));
    sqlnorvalia_.setSql(QStringLiteral("select * from \"liqcoop\" where \"empresa\" = :e and \"periodo\" = :p"));
    sqlnorvalia_.setInteger(QStringLiteral("e"), codigo_);
    sqlnorvalia_.setString(QStringLiteral("p"), periodo_);
    sqlnorvalia_.execute();
    const bool habiaLineas = sqlnorvalia_.recordCount() > 0;
    sqlnorvalia_.close();
    if (habiaLineas) {
        if (!preguntar([this] { return avisos_.sobrescribirLiquidacion(); })) return false;
        fase(QStringLiteral("al borrar la liquidacion anterior del periodo en NORVALIA"));
        sqlnorvalia_.setSql(QStringLiteral("delete from \"liqcoop\" where \"empresa\" = :e and \"periodo\" = :p"));
        sqlnorvalia_.setInteger(QStringLiteral("e"), codigo_);
        sqlnorvalia_.setString(QStringLiteral("p"), periodo_);
        ejecutar(sqlnorvalia_);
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

void Corrida::setLegajo(db::Statement& st, const LegajoLocal& l, int numero, const QString& sufijo) const {
    const auto nombre = [&sufijo](const char* n) { return QLatin1String(n) + sufijo; };
    st.setInteger(nombre("l"), numero);
    st.setString(nombre("n"), l.nombre.trimmed());
    st.setString(nombre("td"), l.tipo_dni.trimmed());
    st.setString(nombre("nd"), l.nro_dni.trimmed());
    st.setDate(nombre("nac"), l.nacimiento);
    st.setString(nombre("loc"), l.localidad.trimmed());
    st.setInteger(nombre("cat"), l.categoria.value_or(0));
    st.setInteger(nombre("af"), l.afiliado.value_or(0));
    st.setString(nombre("dom"), l.domicilio.trimmed());
    st.setString(nombre("tel"), l.telefono.trimmed());
    st.setDate(nombre("fb"), l.fecha_baja);
    st.setDate(nombre("fi"), l.fecha_inicio);
    st.setString(nombre("cuil"), l.cuil);
    st.setInteger(nombre("mb"), l.motivo_baja.value_or(0));
    st.setString(nombre("mail"), l.mail.trimmed());
    st.setString(nombre("cbu"), l.cbu.trimmed());
    st.setString(nombre("cel"), l.celular.trimmed());
    st.setString(nombre("conv"), l.convenio.trimmed());
    st.setString(nombre("edif"), l.edificio.trimmed());
    st.setString(nombre("domlab"), l.domicilio_laboral.trimmed());
    st.setString(nombre("maillab"), l.mail_laboral.trimmed());
    st.setString(nombre("tellab"), l.telefono_laboral.trimmed());
    st.setString(nombre("loclab"), l.localidad_laboral.trimmed());
}

namespace {

// The server's employee write, as the row's statement of a block; the types are those of
// the local columns the values come from, so that a block never refuses what one row took.
const QString kFilaLegajo = QStringLiteral(
    "update or insert into \"legajos\" values (:l,:n,:e,:td,:nd,:nac,:loc,:dest,:cat,:af,"
    ":dom,:tel,:fb,:fi,:cuil,:mb,:mail,:cbu,:cel,:conv,:edif,0,'',:actual,:obs,:domlab,"
    ":maillab,:tellab,:loclab)");

std::vector<ColumnaBloque> columnasLegajo() {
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

const QString kFilaLinea = QStringLiteral("insert into \"liqcoop\" values(:e,:p,:c,:s,:cts,:cs,:sv,:aj,:f)");

std::vector<ColumnaBloque> columnasLinea() {
    return {{"c", "varchar(11)"},    {"s", "numeric(18,4)"},  {"cts", "numeric(18,4)"},
            {"cs", "numeric(18,4)"}, {"sv", "numeric(18,4)"}, {"aj", "numeric(18,4)"}};
}

}  // namespace

template <typename Fila, typename Comunes, typename Poner, typename Etapa>
void Corrida::enviarBloque(SentenciaEnBloques& bloques, const std::vector<Fila>& filas, size_t desde, int cuantas,
                           const Comunes& comunes, const Poner& poner, const Etapa& etapaDeFila) {
    db::Statement& st = bloques.para(cuantas);
    comunes(st);
    for (int k = 0; k < cuantas; ++k) poner(st, filas[desde + size_t(k)], SentenciaEnBloques::filaParam({}, k));
    try {
        st.execute();
        return;
    } catch (const db::DbError& e) {
        if (vigia_.vencido()) throw;
        siOtroEnvio(e);
        // A refused block leaves nothing of itself behind. Sent again row by row, the row
        // that fails names itself in the message, as it would have alone.
    }
    for (int k = 0; k < cuantas; ++k) {
        fase(etapaDeFila(filas[desde + size_t(k)]));
        db::Statement& unaFila = bloques.para(1);
        comunes(unaFila);
        poner(unaFila, filas[desde + size_t(k)], SentenciaEnBloques::filaParam({}, 0));
        ejecutar(unaFila);
    }
    // Every row went through on its own: the block's refusal was not about its rows.
    throw db::DbError(QStringLiteral("El servidor rechazo un bloque de filas que acepta una por una."));
}

bool Corrida::enviarLegajos() {
    fase(QStringLiteral("al leer los legajos locales"));
    legajos_ = leerLegajosLocales(sqlexporta_);
    const std::vector<LegajoLocal>& legajos = legajos_;
    // The lines are read now too, so that the progress knows both totals from the start.
    fase(QStringLiteral("al leer la liquidacion local del periodo"));
    lineas_ = leerLiquidacionLocal(sqlexporta_, periodo_);
    totalLegajos = int(legajos.size());
    totalLineas = int(lineas_.size());
    avanzar();

    // Every check comes before any write, in the order the rows are sent: a document number
    // that is not a number, then a member the server's records refuse. The server's records
    // are read once; each row sent changes what a later row with the same number finds.
    QSet<int> noAfiliados;
    if (inspeccion_ == 1) {
        fase(QStringLiteral("al preparar el envio de los legajos"));
        noAfiliados = legajosNoAfiliados(servidor(), Tnorvalia_, codigo_);
    }
    std::vector<int> numeros;
    numeros.reserve(legajos.size());
    for (const LegajoLocal& l : legajos) {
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
        numeros.push_back(*numero);
    }

    fase(QStringLiteral("al preparar el envio de los legajos"));
    SentenciaEnBloques bloques(
        servidor(), Tnorvalia_,
        {{"e", "integer"}, {"dest", "integer"}, {"actual", "varchar(40)"}, {"obs", "varchar(100)"}}, columnasLegajo(),
        kFilaLegajo, kLegajosPorBloque);
    const QString actual = QStringLiteral("Importacion ") + fechaCorta(op_.hoy);
    const auto comunes = [&](db::Statement& st) {
        st.setInteger(QStringLiteral("e"), codigo_);
        st.setInteger(QStringLiteral("dest"), 0);
        st.setString(QStringLiteral("actual"), actual);
        st.setString(QStringLiteral("obs"), QString());
    };
    // The record number travels beside its row: it was worked out in the checks above.
    std::vector<std::pair<const LegajoLocal*, int>> filas;
    filas.reserve(legajos.size());
    for (size_t i = 0; i < legajos.size(); ++i) filas.push_back({&legajos[i], numeros[i]});
    const auto poner = [this](db::Statement& st, const std::pair<const LegajoLocal*, int>& f, const QString& sufijo) {
        setLegajo(st, *f.first, f.second, sufijo);
    };
    const auto etapaDeFila = [](const std::pair<const LegajoLocal*, int>& f) {
        return QStringLiteral("al enviar el legajo de %1 (DNI %2)")
            .arg(f.first->nombre.trimmed(), f.first->nro_dni.trimmed());
    };

    for (size_t desde = 0; desde < filas.size(); desde += size_t(bloques.filasPorBloque())) {
        const int cuantas = int(std::min(filas.size() - desde, size_t(bloques.filasPorBloque())));
        fase(QStringLiteral("al preparar el envio de los legajos"));
        bloques.para(cuantas);
        fase(QStringLiteral("al enviar los legajos"));
        enviarBloque(bloques, filas, desde, cuantas, comunes, poner, etapaDeFila);
        for (int k = 0; k < cuantas; ++k) {
            const LegajoLocal& l = *filas[desde + size_t(k)].first;
            ++r_.legajos;
            fase(QStringLiteral("al escribir el legajo de %1 (DNI %2) en el archivo exportable")
                     .arg(l.nombre.trimmed(), l.nro_dni.trimmed()));
            archivo_.escribirLinea(lineaLegajo(l));
        }
        avanzar();
    }
    avisos_.progreso(QStringLiteral("Se enviaron %1 legajos a NORVALIA").arg(r_.legajos));
    return true;
}

void Corrida::enviarLiquidacion() {
    const std::vector<LineaLiquidacion>& lineas = lineas_;
    fase(QStringLiteral("al preparar el envio de la liquidacion"));
    SentenciaEnBloques bloques(servidor(), Tnorvalia_, {{"e", "integer"}, {"p", "varchar(4)"}, {"f", "date"}},
                               columnasLinea(), kFilaLinea, kLineasPorBloque);
    const auto comunes = [&](db::Statement& st) {
        st.setInteger(QStringLiteral("e"), codigo_);
        st.setString(QStringLiteral("p"), periodo_);
        st.setDate(QStringLiteral("f"), op_.hoy);
    };
    const auto poner = [](db::Statement& st, const LineaLiquidacion& q, const QString& sufijo) {
        st.setString(QStringLiteral("c") + sufijo, q.cuil);
        st.setMoney(QStringLiteral("s") + sufijo, q.sueldo.value_or(db::Money()));
        st.setMoney(QStringLiteral("cts") + sufijo, q.cuota_sindical.value_or(db::Money()));
        st.setMoney(QStringLiteral("cs") + sufijo, q.contribucion_solidaria.value_or(db::Money()));
        st.setMoney(QStringLiteral("sv") + sufijo, q.servicios.value_or(db::Money()));
        st.setMoney(QStringLiteral("aj") + sufijo, q.ajustes.value_or(db::Money()));
    };
    const auto etapaDeFila = [](const LineaLiquidacion& q) {
        return QStringLiteral("al enviar la liquidacion del CUIL %1").arg(q.cuil.trimmed());
    };
    // The block for the first rows is prepared before any is sent, as the one-row statement was.
    if (!lineas.empty()) bloques.para(int(std::min(lineas.size(), size_t(bloques.filasPorBloque()))));

    for (size_t desde = 0; desde < lineas.size(); desde += size_t(bloques.filasPorBloque())) {
        const int cuantas = int(std::min(lineas.size() - desde, size_t(bloques.filasPorBloque())));
        fase(QStringLiteral("al preparar el envio de la liquidacion"));
        bloques.para(cuantas);
        fase(QStringLiteral("al enviar la liquidacion"));
        enviarBloque(bloques, lineas, desde, cuantas, comunes, poner, etapaDeFila);
        for (int k = 0; k < cuantas; ++k) {
            const LineaLiquidacion& q = lineas[desde + size_t(k)];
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
    avisos_.progreso(QStringLiteral("Se enviaron %1 legajos liquidados").arg(r_.lineas));
}

void Corrida::marcarPeriodoEnviado() {
    fase(QStringLiteral("al marcar el periodo como enviado"));
    sqlexporta_.clear();
    sqlexporta_.add(QStringLiteral("update \"enviado\" set \"enviado\" = 1,\"fecha_envio\" = :fe "));
    sqlexporta_.add(QStringLiteral("where \"periodo\" = :p"));
    sqlexporta_.setDate(QStringLiteral("fe"), op_.hoy);
    sqlexporta_.setString(QStringLiteral("p"), periodo_);
    sqlexporta_.execute();
    sqlexporta_.close();
    // The sending as it went, kept in the same transaction as the mark.
    r_.notaHistorial =
        historial::guardarEnvio(sqlexporta_.transaction(), periodo_, QDateTime(op_.hoy, QTime::currentTime()), r_,
                                legajos_, lineas_, archivo_.sha256());
}

void Corrida::registrarEnvio() {
    fase(QStringLiteral("al registrar el envio en NORVALIA"));
    sqlnorvalia_.setSql(QStringLiteral("insert into \"registro\" values(:c,:p,:f,:sdo,:cta,:con,:serv,:aj)"));
    sqlnorvalia_.setString(QStringLiteral("c"), cuit_);
    sqlnorvalia_.setString(QStringLiteral("p"), periodoConBarra(periodo_));
    sqlnorvalia_.setDateTime(QStringLiteral("f"), QDateTime(op_.hoy, QTime(0, 0)));
    sqlnorvalia_.setMoney(QStringLiteral("sdo"), r_.sueldos);
    sqlnorvalia_.setMoney(QStringLiteral("cta"), r_.cuotas);
    sqlnorvalia_.setMoney(QStringLiteral("con"), r_.contribuciones);
    sqlnorvalia_.setMoney(QStringLiteral("serv"), r_.servicios);
    sqlnorvalia_.setMoney(QStringLiteral("aj"), r_.ajustes);
    sqlnorvalia_.execute();
    sqlnorvalia_.close();
    // The row's own mark on the server: should the commit's answer be lost, the server is
    // asked for the row this transaction wrote, which no other sending can have written.
    sqlnorvalia_.setSql(QStringLiteral("select current_transaction as \"t\" from rdb$database"));
    sqlnorvalia_.execute();
    transaccion_ = sqlnorvalia_.field(QStringLiteral("t")).asInteger();
    sqlnorvalia_.close();
}

}  // namespace

ResultadoEnvio EnvioPeriodo::enviar(const QString& periodo, const OpcionesEnvio& op, const AvisosEnvio& avisos) {
    ResultadoEnvio r;
    db::Database& servidor = Tnorvalia_.database();
    // A registration's reservation of the company table lasts for its transaction only.
    struct SinReserva {
        db::Transaction& t;
        void operator()() const {
            if (t.active()) return;
            QStringList p = t.params();
            if (p.removeIf(
                    [](const QString& x) { return x.startsWith(QLatin1String(db::Transaction::kProtectedWrite)); }) > 0)
                t.setParams(p);
        }
        ~SinReserva() {
            try {
                (*this)();
            } catch (const std::exception&) {
            }
        }
    } sinReserva{Tnorvalia_};
    sinReserva();
    // A server that stops answering (a link that holds the traffic) would leave a request
    // waiting for ever: past the time given, the connection is broken off and the request fails.
    Vigia vigia(op.plazoRespuesta, [&servidor] { servidor.abortConnection(); });
    Corrida corrida(sqlexporta_, sqlnorvalia_, Tnorvalia_, periodo, op, avisos, r, vigia);
    // A sending that does not complete leaves the file of an earlier one as it was.
    auto cerrarArchivo = [&corrida] { corrida.archivo().descartar(); };
    // Ends a sending that leaves nothing on this side: the local transaction rolled back,
    // the file removed, and the message given.
    auto terminar = [&](FinEnvio fin, const QString& mensaje) {
        vigia.desarmar();
        deshacer();
        cerrarArchivo();
        avisos.mensaje(mensaje);
        r.fin = fin;
        return r;
    };
    // A request to end the program before the commit stage breaks off the request the server
    // is answering, however long it would take: nothing is committed yet, so the sending rolls
    // back and the program can end at once. From the commit stage on, the sending ends first.
    std::mutex mInterrumpir;
    bool interrumpible = false;
    std::atomic<bool> interrumpida{false};
    std::optional<interrupcion::Vigilante> vigilante;
    auto noInterrumpir = [&] {
        std::lock_guard<std::mutex> lock(mInterrumpir);
        interrumpible = false;
    };
    // Ends a sending that wrote nothing that stays: both sides rolled back, the file removed.
    auto terminarSinGuardar = [&](FinEnvio fin, const QString& mensaje, bool cerrarConexion) {
        noInterrumpir();
        vigia.desarmar();
        // The server may be gone: drop the connection so that the next attempt opens a new one.
        if (cerrarConexion || vigia.vencido() || interrumpida) {
            deshacer();
            try {
                servidor.close();
            } catch (const std::exception&) {
            }
        }
        if (interrumpida) return terminar(FinEnvio::Cancelado, mensajeCancelado());
        return vigia.vencido() ? terminar(FinEnvio::SinRespuesta, mensajeSinRespuesta()) : terminar(fin, mensaje);
    };
    try {
        // An earlier failure closed the connection: open it again.
        if (!servidor.isOpen()) servidor.open();
        {
            std::lock_guard<std::mutex> lock(mInterrumpir);
            interrumpible = true;
        }
        vigilante.emplace([&] {
            std::lock_guard<std::mutex> lock(mInterrumpir);
            if (!interrumpible) return;
            interrumpida = true;
            servidor.abortConnection();
        });
        vigia.armar();
        texporta_.setActive(true);
        Tnorvalia_.setActive(true);

        // The early ends leave both transactions open, as they are.
        if (!corrida.leerEmpresaLocal()) {
            if (interrumpida) throw EnvioCancelado();
            r.fin = FinEnvio::SinEmpresa;
            return r;
        }
        corrida.buscarORegistrarEmpresa();
        if (!corrida.reemplazarLineasAnteriores()) {
            if (interrumpida) throw EnvioCancelado();
            r.fin = FinEnvio::NoSobrescribe;
            return r;
        }
        corrida.crearArchivo();
        if (!corrida.enviarLegajos()) {
            vigia.desarmar();
            deshacer();
            cerrarArchivo();
            r.fin = FinEnvio::AfiliacionRechazada;
            return r;
        }
        corrida.enviarLiquidacion();
        corrida.marcarPeriodoEnviado();
        corrida.registrarEnvio();
    } catch (const EnvioCancelado&) {
        return terminarSinGuardar(FinEnvio::Cancelado, mensajeCancelado(), false);
    } catch (const ErrorDocumento& e) {
        return terminarSinGuardar(FinEnvio::Error, e.mensaje, false);
    } catch (const std::exception& e) {
        return terminarSinGuardar(FinEnvio::Error, mensajeError(corrida.etapa, motivoDe(e)), true);
    }

    // The commit stage is never broken off; a request to end that came before it ends the
    // sending here, with nothing committed.
    noInterrumpir();
    if (interrumpida || interrupcion::solicitada())
        return terminarSinGuardar(FinEnvio::Cancelado, mensajeCancelado(), false);

    // Commit stage. The file is completed first, so that a file that cannot be completed
    // leaves nothing committed; then the server, so that a period is never marked as sent
    // while the union has nothing of it; then the local mark.
    try {
        corrida.archivo().cerrar();
    } catch (const std::exception&) {
        return terminarSinGuardar(FinEnvio::ErrorAlConfirmar,
                                  QStringLiteral("Se produjo un error en la generacion del archivo exportable."), true);
    }
    if (avisos.confirmando) avisos.confirmando();
    // The late note, when the server's answer to the commit was lost and its outcome was
    // asked for on a new connection.
    QString nota;
    try {
        vigia.armar();
        Tnorvalia_.commit();
        vigia.desarmar();
    } catch (const std::exception& e) {
        const Motivo m = motivoDe(e);
        if (!vigia.vencido() && !conexionCortada(e))
            return terminarSinGuardar(FinEnvio::ErrorAlConfirmar, mensajeCommitRechazado(m), true);
        // The commit may have been taken or not: the server is asked, not guessed.
        vigia.desarmar();
        try {
            Tnorvalia_.rollback();
        } catch (const std::exception&) {
        }
        try {
            servidor.close();
        } catch (const std::exception&) {
        }
        switch (buscarEnvioEnServidor(servidor, corrida.transaccionServidor(), corrida.cuit(), op.plazoRespuesta)) {
            case EstadoEnServidor::Recibido:
                nota = QStringLiteral(
                    "\nLa respuesta del servidor a la confirmacion del envio se perdio; se verifico "
                    "despues, con una nueva conexion, que NORVALIA recibio todos los datos.");
                break;
            case EstadoEnServidor::NoRecibido:
                return terminar(FinEnvio::ErrorAlConfirmar, mensajeNoRecibido(m));
            case EstadoEnServidor::Desconocido:
                return terminar(FinEnvio::SinConfirmar, mensajeSinConfirmar(m));
        }
    }
    try {
        texporta_.commit();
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
