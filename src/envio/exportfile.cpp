/*
 * Builds, masks, writes and reads back the export file that goes with a sent period. Each employee
 * becomes a "Leg;" line and each liquidation line a "Liq" line, every field followed by ';'.
 * lineaEnArchivo turns a line into CP1252 bytes, blanks its control bytes, masks it with a byte
 * derived from the key and adds CRLF. ArchivoExporta writes those lines through
 * privado::EscrituraSegura, either to a temporary name confirmed later (crearProvisorio,
 * escribirLinea, cerrar, confirmar) or confirmed on cerrar (crear), and keeps a SHA-256 of every
 * byte written. leerArchivoExporta splits on CRLF and undoes the mask with DesenmascararLinea.
 */
#include "envio/exportfile.h"

#include <QRegularExpression>

#include "plataforma/archivo_privado.h"
#include "data/cp1252.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "reglas/cuil.h"
#include "core/settings.h"

namespace envio {

QString claveExportaPredeterminada() { return Settings::defaultExportKey(); }

QByteArray bytesDeTexto(const QString& texto) { return cp1252::codificar(texto); }
QString textoDeBytes(const QByteArray& bytes) { return cp1252::decodificar(bytes); }

// Starts from the key's length modulo 256 and XORs in every key byte; for the two bytes 0x01, 0x02
// that is 2 ^ 1 ^ 2 = 1.
quint8 byteDeMascara(const QByteArray& clave) {
    quint8 b = quint8(clave.size() % 256);
    for (char c : clave) b ^= quint8(c);
    return b;
}

// Each byte is XORed with the mask, then inverted, so the length is kept and applying it twice
// gives the line back; byte 0x41 with mask 0x01 gives 0x40, inverted 0xBF.
QByteArray EnmascararLinea(const QByteArray& linea, const QByteArray& clave) {
    const quint8 m = byteDeMascara(clave);
    QByteArray out(linea.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < linea.size(); ++i) out[i] = char(quint8(~(quint8(linea[i]) ^ m)));
    return out;
}

QString campoTexto(const QString& valor) { return cp1252::textoDeCampo(valor).trimmed(); }

// Day and month are padded to two digits and the year to four; an invalid date gives an empty
// field.
QString fechaCorta(const QDate& fecha) {
    if (!fecha.isValid()) return QString();
    const QLatin1Char cero('0');
    return QStringLiteral("%1/%2/%3")
        .arg(fecha.day(), 2, 10, cero)
        .arg(fecha.month(), 2, 10, cero)
        .arg(fecha.year(), 4, 10, cero);
}

// The database's day zero stands for no date and leaves the field empty.
QString campoFecha(const QDate& valor) { return db::isDayZero(valor) ? QString() : fechaCorta(valor); }

QString campoEntero(const std::optional<qint64>& valor) { return valor ? QString::number(*valor) : QString(); }

// An absent amount leaves the field empty; a present one is written with a decimal comma instead
// of the point.
QString campoImporte(const std::optional<db::Money>& valor) {
    if (!valor) return QString();
    QString t = valor->toPlainString();
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

namespace {

// Every field, even an empty one, is followed by ';', so each line ends in ';' and two empty
// fields in a row give ";;".
QString unirCampos(QString inicio, const QStringList& campos) {
    for (const QString& c : campos) {
        inicio += c;
        inicio += QLatin1Char(';');
    }
    return inicio;
}

}  // namespace

QString lineaLegajo(const tablas::Legajo& l) {
    return unirCampos(QStringLiteral("Leg;"), {
                                                  campoTexto(l.nro_dni),
                                                  campoTexto(l.nombre),
                                                  campoTexto(l.tipo_dni),
                                                  campoFecha(l.nacimiento),
                                                  campoTexto(l.localidad),
                                                  campoEntero(l.categoria),
                                                  campoEntero(l.afiliado),
                                                  campoTexto(l.domicilio),
                                                  campoTexto(l.telefono),
                                                  campoFecha(l.fecha_baja),
                                                  campoFecha(l.fecha_inicio),
                                                  campoTexto(l.cuil),
                                                  campoEntero(l.motivo_baja),
                                                  campoTexto(l.mail),
                                                  campoTexto(l.cbu),
                                                  campoTexto(l.celular),
                                                  campoTexto(l.convenio),
                                                  campoTexto(l.edificio),
                                                  campoTexto(l.domicilio_laboral),
                                                  campoTexto(l.localidad_laboral),
                                                  campoTexto(l.telefono_laboral),
                                                  campoTexto(l.mail_laboral),
                                              });
}

QString lineaLiquidacion(const tablas::LineaLiquidacion& l) {
    // The period follows "Liq" as stored, with no separator.
    QStringList campos{campoTexto(l.cuil)};
    // One field per amount slot up to kCantidadImportes; absent amounts still take their empty
    // place.
    for (std::size_t i = 0; i < reglas::kCantidadImportes; ++i) campos << campoImporte(l.importes[i]);
    return unirCampos(QStringLiteral("Liq") + cp1252::textoDeCampo(l.periodo) + QLatin1Char(';'), campos);
}

// Gives "<key from the CUIT>p<period>.nrv"; an invalid CUIT comes out as ErrorArchivo, the error
// the sending handles for files.
QString nombreArchivoExporta(const QString& cuit, const QString& periodo) {
    try {
        return cuil::claveParaArchivo(cuit) + QLatin1Char('p') + periodo + QStringLiteral(".nrv");
    } catch (const cuil::CuitInvalido& e) {
        throw ErrorArchivo(QString::fromStdString(e.what()));
    }
}

QString nombreProvisorio(const QString& rutaFinal, qint64 pid, unsigned serie) {
    return privado::nombreTemporal(rutaFinal, pid, serie);
}

std::optional<qint64> pidDeProvisorio(const QString& nombre) {
    // Matches "<name>.nrv.<pid>-<n>.tmp" and takes the pid; digits too many for a qint64 fail the
    // conversion and give no pid.
    static const QRegularExpression forma(QStringLiteral("^.+\\.nrv\\.(\\d+)-\\d+\\.tmp$"));
    const QRegularExpressionMatch m = forma.match(nombre);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 pid = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(pid) : std::nullopt;
}

QStringList limpiarProvisoriosExporta(const QString& carpeta, const std::function<bool(qint64)>& vivo) {
    QStringList quitados;
    // A file that cannot be removed stays and is left out of the returned list.
    for (const QString& path : privado::dejadosPorMuertos(carpeta, QStringLiteral("*.tmp"), pidDeProvisorio, vivo))
        if (QFile::remove(path)) quitados << path;
    return quitados;
}

namespace {

// The data layer's error, with its errno, as the sending's file error.
[[noreturn]] void comoErrorArchivo(const privado::ErrorDeEscritura& e) { throw ErrorArchivo(e.mensaje(), e.numero()); }

}  // namespace

ArchivoExporta::~ArchivoExporta() = default;  // an unconfirmed file is removed

void ArchivoExporta::crearProvisorio(const QString& rutaFinal) {
    // A name of its own per attempt ("<final>.<pid>-<n>.tmp"), readable by its owner only:
    // the file holds personal data of every employee.
    escritura_.reset();
    // The hash restarts with each attempt, so sha256() covers only the bytes of the current file.
    hash_.reset();
    try {
        escritura_ = std::make_unique<privado::EscrituraSegura>(rutaFinal);
    } catch (const privado::ErrorDeEscritura& e) {
        comoErrorArchivo(e);
    }
    // Marks a file that still needs confirmar() to reach its final name.
    provisorio_ = true;
}

void ArchivoExporta::crear(const QString& ruta) {
    crearProvisorio(ruta);
    // Same writer, but cerrar() confirms it at once under the final name.
    provisorio_ = false;
}

bool ArchivoExporta::abierto() const { return escritura_ && escritura_->abierta(); }

QString ArchivoExporta::ruta() const {
    if (!escritura_) return QString();
    // While open or unconfirmed the file lives at its temporary path; after confirmation it is at
    // the final one.
    return abierto() || provisorio_ ? escritura_->rutaTemporal() : escritura_->rutaFinal();
}

QString ArchivoExporta::rutaFinal() const { return escritura_ && provisorio_ ? escritura_->rutaFinal() : QString(); }

void ArchivoExporta::confirmar() {
    if (!escritura_) return;
    try {
        escritura_->confirmar();
    } catch (const privado::ErrorDeEscritura& e) {
        comoErrorArchivo(e);
    }
    provisorio_ = false;
}

void ArchivoExporta::descartar() noexcept {
    // Only an unconfirmed file is dropped; a confirmed one keeps its writer, and ruta() still
    // gives the final path.
    if (escritura_ && provisorio_) escritura_.reset();
    provisorio_ = false;
}

QByteArray lineaEnArchivo(const QString& texto, const QByteArray& clave) {
    QByteArray plano = bytesDeTexto(texto);
    for (char& b : plano)
        if (quint8(b) < 0x20 || b == 0x7F) b = ' ';
    QByteArray datos = EnmascararLinea(plano, clave);
    datos.append("\r\n", 2);
    return datos;
}

void ArchivoExporta::escribirLinea(const QString& texto) {
    // The line is encoded before the open check; the hash takes the masked bytes with their CRLF
    // only after the write succeeded.
    const QByteArray datos = lineaEnArchivo(texto, clave_);
    if (!abierto()) throw ErrorArchivo(QStringLiteral("No se pudo escribir en el archivo exportable: no esta abierto"));
    try {
        escritura_->escribir(datos);
    } catch (const privado::ErrorDeEscritura& e) {
        comoErrorArchivo(e);
    }
    hash_.addData(datos);
}

QString ArchivoExporta::sha256() const { return QString::fromLatin1(hash_.result().toHex()); }

void ArchivoExporta::cerrar() {
    if (!abierto()) return;
    try {
        // A provisional file is finished but stays at its temporary name until confirmar(); one
        // made by crear() is confirmed here.
        if (provisorio_)
            escritura_->terminar();
        else
            escritura_->confirmar();
    } catch (const privado::ErrorDeEscritura& e) {
        comoErrorArchivo(e);
    }
}

QStringList leerArchivoExporta(const QString& ruta, const QByteArray& clave) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorArchivo(QStringLiteral("No se pudo abrir el archivo %1: %2").arg(ruta, f.errorString()));
    const QByteArray todo = f.readAll();
    QStringList lineas;
    qsizetype desde = 0;
    while (desde < todo.size()) {
        qsizetype fin = todo.indexOf("\r\n", desde);
        // The rest is taken as the last line; desde then passes the end and the loop stops, and a
        // final CRLF adds no empty line, nor does an empty file give any.
        if (fin < 0) fin = todo.size();  // a last line without its end (a cut file)
        lineas << textoDeBytes(DesenmascararLinea(todo.mid(desde, fin - desde), clave));
        desde = fin + 2;
    }
    return lineas;
}

}  // namespace envio
