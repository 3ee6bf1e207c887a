#include "union/envio.h"

#include <QDateTime>
#include <QDir>
#include <limits>
#include <stdexcept>

#include "data/database.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "union/exportfile.h"
#include "union/periodo_envio.h"

namespace envio {

std::optional<int> legajoDeDocumento(const QString& nroDni) {
    bool ok = false;
    const qlonglong v = nroDni.trimmed().toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

namespace {

// Raised for a document number that is not a number: its message names the employee.
class ErrorDocumento : public std::runtime_error {
public:
    explicit ErrorDocumento(const QString& m) : std::runtime_error(m.toStdString()), mensaje(m) {}
    QString mensaje;
};

QString mensajeError(const QString& etapa, const QString& detalle) {
    return QStringLiteral("No se pudo completar el envio a NORVALIA: se produjo un error %1.\n%2\n"
                          "No se guardo ningun dato del envio.")
        .arg(etapa, detalle);
}

}  // namespace

EnvioPeriodo::EnvioPeriodo(db::Transaction& texporta, db::Statement& sqlexporta,
                           db::Transaction& Tnorvalia, db::Statement& sqlnorvalia)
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
    Corrida(db::Statement& sqlexporta, db::Statement& sqlnorvalia, db::Transaction& Tnorvalia,
            const QString& periodo, const OpcionesEnvio& op, const AvisosEnvio& avisos, ResultadoEnvio& r)
        : sqlexporta_(sqlexporta), sqlnorvalia_(sqlnorvalia), Tnorvalia_(Tnorvalia),
          periodo_(periodo), op_(op), avisos_(avisos), r_(r), archivo_(op.clave) {}

    // What the step running now does, for the message when it fails.
    QString etapa = QStringLiteral("al conectar con la base de Norvalia");

    bool leerEmpresaLocal();
    void buscarORegistrarEmpresa();
    bool reemplazarLineasAnteriores();
    void crearArchivo();
    bool enviarLegajos();
    void enviarLiquidacion();
    void marcarPeriodoEnviado();
    void registrarEnvio();
    ArchivoExporta& archivo() { return archivo_; }

private:
    db::Database& servidor() const { return Tnorvalia_.database(); }
    void setLegajo(db::Statement& st, const LegajoLocal& l, int numero) const;

    db::Statement& sqlexporta_;
    db::Statement& sqlnorvalia_;
    db::Transaction& Tnorvalia_;
    const QString periodo_;
    const OpcionesEnvio& op_;
    const AvisosEnvio& avisos_;
    ResultadoEnvio& r_;
    ArchivoExporta archivo_;
    QString cuit_;
    qint64 codigo_ = 0;
    qint64 inspeccion_ = 0;
};

bool Corrida::leerEmpresaLocal() {
    etapa = QStringLiteral("al leer los datos de la cooperativa");
    sqlexporta_.setSql(QStringLiteral("select * from \"empresa\""));
    sqlexporta_.execute();
    if (sqlexporta_.recordCount() == 0) {
        avisos_.mensaje(QStringLiteral("Faltan los datos generales de la cooperativa.\n"
                                       "Puede hacerlo desde el menu general - datos cooperativa"));
        sqlexporta_.close();
        return false;
    }
    // The statement stays on the company row for the registration.
    cuit_ = sqlexporta_.field(QStringLiteral("cuit")).asString().trimmed();
    avisos_.progreso(QStringLiteral("Iniciando proceso ...."));
    return true;
}

void Corrida::buscarORegistrarEmpresa() {
    etapa = QStringLiteral("al buscar la cooperativa en NORVALIA");
    sqlnorvalia_.setSql(QStringLiteral("select * from \"empresa\" where \"cuit\" = :ct"));
    sqlnorvalia_.setString(QStringLiteral("ct"), cuit_);
    sqlnorvalia_.execute();
    if (sqlnorvalia_.recordCount() > 0) {
        codigo_ = sqlnorvalia_.field(QStringLiteral("codigo")).asInteger();
        inspeccion_ = sqlnorvalia_.field(QStringLiteral("inspeccion")).asInteger();
        sqlnorvalia_.close();
        sqlexporta_.close();
        return;
    }
    etapa = QStringLiteral("al registrar la cooperativa en NORVALIA");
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
    sqlnorvalia_.execute();
    sqlnorvalia_.close();
    sqlexporta_.close();
}

bool Corrida::reemplazarLineasAnteriores() {
    etapa = QStringLiteral("al buscar una liquidacion anterior del periodo en NORVALIA");
    sqlnorvalia_.setSql(QStringLiteral("select * from \"liqcoop\" where \"empresa\" = :e and \"periodo\" = :p"));
    sqlnorvalia_.setInteger(QStringLiteral("e"), codigo_);
    sqlnorvalia_.setString(QStringLiteral("p"), periodo_);
    sqlnorvalia_.execute();
    const bool habiaLineas = sqlnorvalia_.recordCount() > 0;
    sqlnorvalia_.close();
    if (habiaLineas) {
        if (!avisos_.sobrescribirLiquidacion()) return false;
        etapa = QStringLiteral("al borrar la liquidacion anterior del periodo en NORVALIA");
        sqlnorvalia_.setSql(QStringLiteral("delete from \"liqcoop\" where \"empresa\" = :e and \"periodo\" = :p"));
        sqlnorvalia_.setInteger(QStringLiteral("e"), codigo_);
        sqlnorvalia_.setString(QStringLiteral("p"), periodo_);
        sqlnorvalia_.execute();
    }
    avisos_.progreso(QStringLiteral("CUIT de la Cooperativa chequeado."));
    avisos_.progreso(QStringLiteral("Enviando Legajos "));
    return true;
}

void Corrida::crearArchivo() {
    etapa = QStringLiteral("al crear el archivo exportable");
    r_.archivo = QDir(op_.carpetaExporta).filePath(nombreArchivoExporta(cuit_, periodo_));
    archivo_.crear(r_.archivo);
    archivo_.escribirLinea(cuit_);
}

void Corrida::setLegajo(db::Statement& st, const LegajoLocal& l, int numero) const {
    st.setInteger(QStringLiteral("l"), numero);
    st.setString(QStringLiteral("n"), l.nombre.trimmed());
    st.setString(QStringLiteral("td"), l.tipo_dni.trimmed());
    st.setString(QStringLiteral("nd"), l.nro_dni.trimmed());
    st.setDate(QStringLiteral("nac"), l.nacimiento);
    st.setString(QStringLiteral("loc"), l.localidad.trimmed());
    st.setInteger(QStringLiteral("cat"), l.categoria.value_or(0));
    st.setInteger(QStringLiteral("af"), l.afiliado.value_or(0));
    st.setString(QStringLiteral("dom"), l.domicilio.trimmed());
    st.setString(QStringLiteral("tel"), l.telefono.trimmed());
    st.setDate(QStringLiteral("fb"), l.fecha_baja);
    st.setDate(QStringLiteral("fi"), l.fecha_inicio);
    st.setString(QStringLiteral("cuil"), l.cuil);
    st.setInteger(QStringLiteral("mb"), l.motivo_baja.value_or(0));
    st.setString(QStringLiteral("mail"), l.mail.trimmed());
    st.setString(QStringLiteral("cbu"), l.cbu.trimmed());
    st.setString(QStringLiteral("cel"), l.celular.trimmed());
    st.setString(QStringLiteral("conv"), l.convenio.trimmed());
    st.setString(QStringLiteral("edif"), l.edificio.trimmed());
    st.setString(QStringLiteral("domlab"), l.domicilio_laboral.trimmed());
    st.setString(QStringLiteral("maillab"), l.mail_laboral.trimmed());
    st.setString(QStringLiteral("tellab"), l.telefono_laboral.trimmed());
    st.setString(QStringLiteral("loclab"), l.localidad_laboral.trimmed());
}

bool Corrida::enviarLegajos() {
    // Every row costs a round trip to the server: the per-row statements are prepared
    // once here and only their changing parameters are set inside the loop.
    etapa = QStringLiteral("al preparar el envio de los legajos");
    db::Statement afiliacion(servidor(), Tnorvalia_);
    afiliacion.setSql(QStringLiteral(
        "select \"afiliado\" from \"legajos\" where \"legajo\" = :l and \"empresa\" = :e"));
    afiliacion.setInteger(QStringLiteral("e"), codigo_);
    if (inspeccion_ == 1) afiliacion.prepare();

    db::Statement legajo(servidor(), Tnorvalia_);
    legajo.setSql(QStringLiteral(
        "update or insert into \"legajos\" values (:l,:n,:e,:td,:nd,:nac,:loc,:dest,:cat,:af,"
        ":dom,:tel,:fb,:fi,:cuil,:mb,:mail,:cbu,:cel,:conv,:edif,0,'',:actual,:obs,:domlab,"
        ":maillab,:tellab,:loclab)"));
    legajo.prepare();
    legajo.setInteger(QStringLiteral("e"), codigo_);
    legajo.setInteger(QStringLiteral("dest"), 0);
    legajo.setString(QStringLiteral("actual"), QStringLiteral("Importacion ") + fechaCorta(op_.hoy));
    legajo.setString(QStringLiteral("obs"), QString());

    etapa = QStringLiteral("al leer los legajos locales");
    sqlexporta_.setSql(QStringLiteral("select * from \"legajos\""));
    sqlexporta_.execute();
    while (!sqlexporta_.eof()) {
        const LegajoLocal l = leerLegajoLocal(sqlexporta_);
        const QString dni = l.nro_dni.trimmed();
        etapa = QStringLiteral("al enviar el legajo de %1 (DNI %2)").arg(l.nombre.trimmed(), dni);
        const std::optional<int> numero = legajoDeDocumento(dni);
        if (!numero)
            throw ErrorDocumento(QStringLiteral(
                "El numero de documento \"%1\" del legajo de %2 (CUIL %3) no es un numero valido.\n"
                "Se interrumpe el proceso. No se guardo ningun dato del envio.")
                .arg(dni, l.nombre.trimmed(), l.cuil.trimmed()));

        if (inspeccion_ == 1) {
            afiliacion.setInteger(QStringLiteral("l"), *numero);
            afiliacion.execute();
            const bool rechazado = afiliacion.recordCount() > 0 &&
                                   afiliacion.field(QStringLiteral("afiliado")).asInteger() == 0 &&
                                   l.afiliado.value_or(0) == 1;
            afiliacion.close();
            if (rechazado) {
                avisos_.mensaje(QStringLiteral(
                    "La unica Afiliacion valida es la realizada en las Oficinas de Norvalia Velmora.\n"
                    "Se interrumpe el proceso.\nDNI : ") + dni + QStringLiteral(" no esta afiliado en Norvalia."));
                return false;
            }
        }

        setLegajo(legajo, l, *numero);
        legajo.execute();
        ++r_.legajos;
        etapa = QStringLiteral("al escribir el legajo de %1 (DNI %2) en el archivo exportable")
                    .arg(l.nombre.trimmed(), dni);
        archivo_.escribirLinea(lineaLegajo(l));
        etapa = QStringLiteral("al leer los legajos locales");
        sqlexporta_.next();
    }
    sqlexporta_.close();
    avisos_.progreso(QStringLiteral("Se enviaron %1 legajos a NORVALIA").arg(r_.legajos));
    return true;
}

void Corrida::enviarLiquidacion() {
    etapa = QStringLiteral("al preparar el envio de la liquidacion");
    db::Statement linea(servidor(), Tnorvalia_);
    linea.setSql(QStringLiteral("insert into \"liqcoop\" values(:e,:p,:c,:s,:cts,:cs,:sv,:aj,:f)"));
    linea.prepare();
    linea.setInteger(QStringLiteral("e"), codigo_);
    linea.setString(QStringLiteral("p"), periodo_);
    linea.setDate(QStringLiteral("f"), op_.hoy);

    etapa = QStringLiteral("al leer la liquidacion local del periodo");
    sqlexporta_.setSql(QStringLiteral("select * from \"liquidacion\" where \"periodo\" = :p"));
    sqlexporta_.setString(QStringLiteral("p"), periodo_);
    sqlexporta_.execute();
    while (!sqlexporta_.eof()) {
        const LineaLiquidacion q = leerLineaLiquidacion(sqlexporta_);
        etapa = QStringLiteral("al enviar la liquidacion del CUIL %1").arg(q.cuil.trimmed());
        const db::Money s = q.sueldo.value_or(db::Money());
        const db::Money cts = q.cuota_sindical.value_or(db::Money());
        const db::Money cs = q.contribucion_solidaria.value_or(db::Money());
        const db::Money sv = q.servicios.value_or(db::Money());
        const db::Money aj = q.ajustes.value_or(db::Money());
        linea.setString(QStringLiteral("c"), q.cuil);
        linea.setMoney(QStringLiteral("s"), s);
        linea.setMoney(QStringLiteral("cts"), cts);
        linea.setMoney(QStringLiteral("cs"), cs);
        linea.setMoney(QStringLiteral("sv"), sv);
        linea.setMoney(QStringLiteral("aj"), aj);
        linea.execute();

        etapa = QStringLiteral("al escribir la liquidacion del CUIL %1 en el archivo exportable").arg(q.cuil.trimmed());
        archivo_.escribirLinea(lineaLiquidacion(q));
        r_.sueldos += s;
        r_.cuotas += cts;
        r_.contribuciones += cs;
        r_.servicios += sv;
        r_.ajustes += aj;
        ++r_.lineas;
        etapa = QStringLiteral("al leer la liquidacion local del periodo");
        sqlexporta_.next();
    }
    avisos_.progreso(QStringLiteral("Se enviaron %1 legajos liquidados").arg(r_.lineas));
}

void Corrida::marcarPeriodoEnviado() {
    etapa = QStringLiteral("al marcar el periodo como enviado");
    sqlexporta_.clear();
    sqlexporta_.add(QStringLiteral("update \"enviado\" set \"enviado\" = 1,\"fecha_envio\" = :fe "));
    sqlexporta_.add(QStringLiteral("where \"periodo\" = :p"));
    sqlexporta_.setDate(QStringLiteral("fe"), op_.hoy);
    sqlexporta_.setString(QStringLiteral("p"), periodo_);
    sqlexporta_.execute();
    sqlexporta_.close();
}

void Corrida::registrarEnvio() {
    etapa = QStringLiteral("al registrar el envio en NORVALIA");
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
}

}  // namespace

ResultadoEnvio EnvioPeriodo::enviar(const QString& periodo, const OpcionesEnvio& op,
                                    const AvisosEnvio& avisos) {
    ResultadoEnvio r;
    Corrida corrida(sqlexporta_, sqlnorvalia_, Tnorvalia_, periodo, op, avisos, r);
    db::Database& servidor = Tnorvalia_.database();
    auto cerrarArchivo = [&corrida] {
        try { corrida.archivo().cerrar(); } catch (const ErrorArchivo&) {}
    };
    try {
        // An earlier failure closed the connection: open it again.
        if (!servidor.isOpen()) servidor.open();
        texporta_.setActive(true);
        Tnorvalia_.setActive(true);

        // The early ends leave both transactions open, as they are.
        if (!corrida.leerEmpresaLocal()) {
            r.fin = FinEnvio::SinEmpresa;
            return r;
        }
        corrida.buscarORegistrarEmpresa();
        if (!corrida.reemplazarLineasAnteriores()) {
            r.fin = FinEnvio::NoSobrescribe;
            return r;
        }
        corrida.crearArchivo();
        if (!corrida.enviarLegajos()) {
            deshacer();
            cerrarArchivo();
            r.fin = FinEnvio::AfiliacionRechazada;
            return r;
        }
        corrida.enviarLiquidacion();
        corrida.marcarPeriodoEnviado();
        corrida.registrarEnvio();
    } catch (const ErrorDocumento& e) {
        deshacer();
        cerrarArchivo();
        avisos.mensaje(e.mensaje);
        r.fin = FinEnvio::Error;
        return r;
    } catch (const std::exception& e) {
        QString detalle;
        if (auto* d = dynamic_cast<const db::DbError*>(&e)) detalle = d->message();
        else if (auto* f = dynamic_cast<const ErrorArchivo*>(&e)) detalle = f->mensaje();
        else detalle = QString::fromLocal8Bit(e.what());
        deshacer();
        cerrarArchivo();
        // The server may be gone: drop the connection so that the next attempt opens a new one.
        try { servidor.close(); } catch (const std::exception&) {}
        avisos.mensaje(mensajeError(corrida.etapa, detalle));
        r.fin = FinEnvio::Error;
        return r;
    }

    // Commit stage. The file is completed first, so that a file that cannot be completed
    // leaves nothing committed; then the local database, then the server.
    try {
        corrida.archivo().cerrar();
        texporta_.commit();
        Tnorvalia_.commit();
    } catch (const std::exception&) {
        deshacer();
        cerrarArchivo();
        try { servidor.close(); } catch (const std::exception&) {}
        avisos.mensaje(QStringLiteral("Se produjo un error en la generacion del archivo exportable."));
        r.fin = FinEnvio::ErrorAlConfirmar;
        return r;
    }
    avisos.mensaje(QStringLiteral("Datos enviados a NORVALIA con exito."));
    r.fin = FinEnvio::Completo;
    return r;
}

}  // namespace envio
