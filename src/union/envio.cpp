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

ResultadoEnvio EnvioPeriodo::enviar(const QString& periodo, const OpcionesEnvio& op,
                                    const AvisosEnvio& avisos) {
    ResultadoEnvio r;
    ArchivoExporta archivo(op.clave);
    db::Database& servidor = Tnorvalia_.database();
    QString etapa = QStringLiteral("al conectar con la base de Norvalia");
    try {
        // An earlier failure closed the connection: open it again.
        if (!servidor.isOpen()) servidor.open();
        texporta_.setActive(true);
        Tnorvalia_.setActive(true);

        etapa = QStringLiteral("al leer los datos de la cooperativa");
        sqlexporta_.setSql(QStringLiteral("select * from \"empresa\""));
        sqlexporta_.execute();
        if (sqlexporta_.recordCount() == 0) {
            avisos.mensaje(QStringLiteral("Faltan los datos generales de la cooperativa.\n"
                                          "Puede hacerlo desde el menu general - datos cooperativa"));
            sqlexporta_.close();
            r.fin = FinEnvio::SinEmpresa;
            return r;
        }
        const QString cuit = sqlexporta_.field(QStringLiteral("cuit")).asString().trimmed();
        avisos.progreso(QStringLiteral("Iniciando proceso ...."));

        etapa = QStringLiteral("al buscar la cooperativa en NORVALIA");
        sqlnorvalia_.setSql(QStringLiteral("select * from \"empresa\" where \"cuit\" = :ct"));
        sqlnorvalia_.setString(QStringLiteral("ct"), cuit);
        sqlnorvalia_.execute();
        qint64 codigo = 0;
        qint64 inspeccion = 0;
        if (sqlnorvalia_.recordCount() > 0) {
            codigo = sqlnorvalia_.field(QStringLiteral("codigo")).asInteger();
            inspeccion = sqlnorvalia_.field(QStringLiteral("inspeccion")).asInteger();
            sqlnorvalia_.close();
        } else {
            etapa = QStringLiteral("al registrar la cooperativa en NORVALIA");
            sqlnorvalia_.setSql(QStringLiteral("select max(\"codigo\") as \"ui\" from \"empresa\""));
            sqlnorvalia_.execute();
            codigo = sqlnorvalia_.field(QStringLiteral("ui")).asInteger() + 1;
            sqlnorvalia_.setSql(QStringLiteral(
                "insert into \"empresa\" values(:c,:n,:d,:l,:t,:em,:ct,:o,0,:f)"));
            sqlnorvalia_.setInteger(QStringLiteral("c"), codigo);
            sqlnorvalia_.setString(QStringLiteral("n"), sqlexporta_.field(QStringLiteral("nombre")).asString());
            sqlnorvalia_.setString(QStringLiteral("d"), sqlexporta_.field(QStringLiteral("domicilio")).asString());
            sqlnorvalia_.setString(QStringLiteral("l"), sqlexporta_.field(QStringLiteral("localidad")).asString());
            sqlnorvalia_.setString(QStringLiteral("t"), sqlexporta_.field(QStringLiteral("telefono")).asString());
            sqlnorvalia_.setString(QStringLiteral("em"), sqlexporta_.field(QStringLiteral("email")).asString());
            sqlnorvalia_.setString(QStringLiteral("ct"), sqlexporta_.field(QStringLiteral("cuit")).asString());
            sqlnorvalia_.setString(QStringLiteral("o"), QString());
            sqlnorvalia_.setDate(QStringLiteral("f"), db::dayZero());
            sqlnorvalia_.execute();
            sqlnorvalia_.close();
        }
        sqlexporta_.close();

        etapa = QStringLiteral("al buscar una liquidacion anterior del periodo en NORVALIA");
        sqlnorvalia_.setSql(QStringLiteral(
            "select * from \"liqcoop\" where \"empresa\" = :e and \"periodo\" = :p"));
        sqlnorvalia_.setInteger(QStringLiteral("e"), codigo);
        sqlnorvalia_.setString(QStringLiteral("p"), periodo);
        sqlnorvalia_.execute();
        const bool habiaLineas = sqlnorvalia_.recordCount() > 0;
        sqlnorvalia_.close();
        if (habiaLineas) {
            if (!avisos.sobrescribirLiquidacion()) {
                r.fin = FinEnvio::NoSobrescribe;
                return r;
            }
            etapa = QStringLiteral("al borrar la liquidacion anterior del periodo en NORVALIA");
            sqlnorvalia_.setSql(QStringLiteral(
                "delete from \"liqcoop\" where \"empresa\" = :e and \"periodo\" = :p"));
            sqlnorvalia_.setInteger(QStringLiteral("e"), codigo);
            sqlnorvalia_.setString(QStringLiteral("p"), periodo);
            sqlnorvalia_.execute();
        }
        avisos.progreso(QStringLiteral("CUIT de la Cooperativa chequeado."));
        avisos.progreso(QStringLiteral("Enviando Legajos "));

        etapa = QStringLiteral("al crear el archivo exportable");
        r.archivo = QDir(op.carpetaExporta).filePath(nombreArchivoExporta(cuit, periodo));
        archivo.crear(r.archivo);
        archivo.escribirLinea(cuit);

        // Every row costs a round trip to the server: the per-row statements are prepared
        // once here and only their changing parameters are set inside the loops.
        etapa = QStringLiteral("al preparar el envio de los legajos");
        db::Statement afiliacion(servidor, Tnorvalia_);
        afiliacion.setSql(QStringLiteral(
            "select \"afiliado\" from \"legajos\" where \"legajo\" = :l and \"empresa\" = :e"));
        afiliacion.setInteger(QStringLiteral("e"), codigo);
        if (inspeccion == 1) afiliacion.prepare();

        db::Statement legajo(servidor, Tnorvalia_);
        legajo.setSql(QStringLiteral(
            "update or insert into \"legajos\" values (:l,:n,:e,:td,:nd,:nac,:loc,:dest,:cat,:af,"
            ":dom,:tel,:fb,:fi,:cuil,:mb,:mail,:cbu,:cel,:conv,:edif,0,'',:actual,:obs,:domlab,"
            ":maillab,:tellab,:loclab)"));
        legajo.prepare();
        legajo.setInteger(QStringLiteral("e"), codigo);
        legajo.setInteger(QStringLiteral("dest"), 0);
        legajo.setString(QStringLiteral("actual"),
                         QStringLiteral("Importacion ") + fechaCorta(op.hoy, op.locale));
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

            if (inspeccion == 1) {
                afiliacion.setInteger(QStringLiteral("l"), *numero);
                afiliacion.execute();
                const bool rechazado = afiliacion.recordCount() > 0 &&
                                       afiliacion.field(QStringLiteral("afiliado")).asInteger() == 0 &&
                                       l.afiliado.value_or(0) == 1;
                afiliacion.close();
                if (rechazado) {
                    avisos.mensaje(QStringLiteral(
                        "La unica Afiliacion valida es la realizada en las Oficinas de Norvalia Velmora.\n"
                        "Se interrumpe el proceso.\nDNI : ") + dni +
                        QStringLiteral(" no esta afiliado en Norvalia."));
                    deshacer();
                    try { archivo.cerrar(); } catch (const ErrorArchivo&) {}
                    r.fin = FinEnvio::AfiliacionRechazada;
                    return r;
                }
            }

            legajo.setInteger(QStringLiteral("l"), *numero);
            legajo.setString(QStringLiteral("n"), l.nombre.trimmed());
            legajo.setString(QStringLiteral("td"), l.tipo_dni.trimmed());
            legajo.setString(QStringLiteral("nd"), dni);
            legajo.setDate(QStringLiteral("nac"), l.nacimiento);
            legajo.setString(QStringLiteral("loc"), l.localidad.trimmed());
            legajo.setInteger(QStringLiteral("cat"), l.categoria.value_or(0));
            legajo.setInteger(QStringLiteral("af"), l.afiliado.value_or(0));
            legajo.setString(QStringLiteral("dom"), l.domicilio.trimmed());
            legajo.setString(QStringLiteral("tel"), l.telefono.trimmed());
            legajo.setDate(QStringLiteral("fb"), l.fecha_baja);
            legajo.setDate(QStringLiteral("fi"), l.fecha_inicio);
            legajo.setString(QStringLiteral("cuil"), l.cuil);
            legajo.setInteger(QStringLiteral("mb"), l.motivo_baja.value_or(0));
            legajo.setString(QStringLiteral("mail"), l.mail.trimmed());
            legajo.setString(QStringLiteral("cbu"), l.cbu.trimmed());
            legajo.setString(QStringLiteral("cel"), l.celular.trimmed());
            legajo.setString(QStringLiteral("conv"), l.convenio.trimmed());
            legajo.setString(QStringLiteral("edif"), l.edificio.trimmed());
            legajo.setString(QStringLiteral("domlab"), l.domicilio_laboral.trimmed());
            legajo.setString(QStringLiteral("maillab"), l.mail_laboral.trimmed());
            legajo.setString(QStringLiteral("tellab"), l.telefono_laboral.trimmed());
            legajo.setString(QStringLiteral("loclab"), l.localidad_laboral.trimmed());
            legajo.execute();

            ++r.legajos;
            etapa = QStringLiteral("al escribir el legajo de %1 (DNI %2) en el archivo exportable")
                        .arg(l.nombre.trimmed(), dni);
            archivo.escribirLinea(lineaLegajo(l, op.locale));
            etapa = QStringLiteral("al leer los legajos locales");
            sqlexporta_.next();
        }
        sqlexporta_.close();
        avisos.progreso(QStringLiteral("Se enviaron %1 legajos a NORVALIA").arg(r.legajos));

        etapa = QStringLiteral("al preparar el envio de la liquidacion");
        db::Statement linea(servidor, Tnorvalia_);
        linea.setSql(QStringLiteral("insert into \"liqcoop\" values(:e,:p,:c,:s,:cts,:cs,:sv,:aj,:f)"));
        linea.prepare();
        linea.setInteger(QStringLiteral("e"), codigo);
        linea.setString(QStringLiteral("p"), periodo);
        linea.setDate(QStringLiteral("f"), op.hoy);

        etapa = QStringLiteral("al leer la liquidacion local del periodo");
        sqlexporta_.setSql(QStringLiteral("select * from \"liquidacion\" where \"periodo\" = :p"));
        sqlexporta_.setString(QStringLiteral("p"), periodo);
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

            etapa = QStringLiteral("al escribir la liquidacion del CUIL %1 en el archivo exportable")
                        .arg(q.cuil.trimmed());
            archivo.escribirLinea(lineaLiquidacion(q, op.locale));
            r.sueldos += s;
            r.cuotas += cts;
            r.contribuciones += cs;
            r.servicios += sv;
            r.ajustes += aj;
            ++r.lineas;
            etapa = QStringLiteral("al leer la liquidacion local del periodo");
            sqlexporta_.next();
        }
        avisos.progreso(QStringLiteral("Se enviaron %1 legajos liquidados").arg(r.lineas));

        etapa = QStringLiteral("al marcar el periodo como enviado");
        sqlexporta_.clear();
        sqlexporta_.add(QStringLiteral("update \"enviado\" set \"enviado\" = 1,\"fecha_envio\" = :fe "));
        sqlexporta_.add(QStringLiteral("where \"periodo\" = :p"));
        sqlexporta_.setDate(QStringLiteral("fe"), op.hoy);
        sqlexporta_.setString(QStringLiteral("p"), periodo);
        sqlexporta_.execute();
        sqlexporta_.close();

        etapa = QStringLiteral("al registrar el envio en NORVALIA");
        sqlnorvalia_.setSql(QStringLiteral(
            "insert into \"registro\" values(:c,:p,:f,:sdo,:cta,:con,:serv,:aj)"));
        sqlnorvalia_.setString(QStringLiteral("c"), cuit);
        sqlnorvalia_.setString(QStringLiteral("p"), periodoConBarra(periodo));
        sqlnorvalia_.setDateTime(QStringLiteral("f"), QDateTime(op.hoy, QTime(0, 0)));
        sqlnorvalia_.setMoney(QStringLiteral("sdo"), r.sueldos);
        sqlnorvalia_.setMoney(QStringLiteral("cta"), r.cuotas);
        sqlnorvalia_.setMoney(QStringLiteral("con"), r.contribuciones);
        sqlnorvalia_.setMoney(QStringLiteral("serv"), r.servicios);
        sqlnorvalia_.setMoney(QStringLiteral("aj"), r.ajustes);
        sqlnorvalia_.execute();
        sqlnorvalia_.close();
    } catch (const ErrorDocumento& e) {
        deshacer();
        try { archivo.cerrar(); } catch (const ErrorArchivo&) {}
        avisos.mensaje(e.mensaje);
        r.fin = FinEnvio::Error;
        return r;
    } catch (const std::exception& e) {
        QString detalle;
        if (auto* d = dynamic_cast<const db::DbError*>(&e)) detalle = d->message();
        else if (auto* f = dynamic_cast<const ErrorArchivo*>(&e)) detalle = f->mensaje();
        else detalle = QString::fromLocal8Bit(e.what());
        deshacer();
        try { archivo.cerrar(); } catch (const ErrorArchivo&) {}
        // The server may be gone: drop the connection so that the next attempt opens a new one.
        try { servidor.close(); } catch (const std::exception&) {}
        avisos.mensaje(mensajeError(etapa, detalle));
        r.fin = FinEnvio::Error;
        return r;
    }

    // Commit stage. The file is completed first, so that a file that cannot be completed
    // leaves nothing committed; then the local database, then the server.
    try {
        archivo.cerrar();
        texporta_.commit();
        Tnorvalia_.commit();
    } catch (const std::exception&) {
        deshacer();
        try { archivo.cerrar(); } catch (const ErrorArchivo&) {}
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
