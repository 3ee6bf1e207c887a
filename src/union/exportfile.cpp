/*
 * Turns employee and settlement rows into ';'-separated text lines, encodes them as cp1252 and
 * masks each byte with one value derived from the key before writing CRLF-ended lines.
 * ArchivoExporta writes to a temporary name that is unique per process and attempt. confirmar
 * renames it to the final name, and descartar or the destructor remove it, so a final name appears
 * only for a completed file. Temporary files left by processes that are no longer alive are
 * removed by limpiarProvisoriosExporta. leerArchivoExporta undoes the masking line by line.
 */
#include "union/exportfile.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <atomic>
#include <filesystem>
#include <system_error>

#include "data/archivo_privado.h"
#include "data/cp1252.h"
#include "data/dates.h"
#include "core/settings.h"

namespace envio {

QString claveExportaPredeterminada() { return Settings::defaultExportKey(); }

QByteArray bytesDeTexto(const QString& texto) { return cp1252::codificar(texto); }
QString textoDeBytes(const QByteArray& bytes) { return cp1252::decodificar(bytes); }

// The mask byte is the key's length modulo 256, XORed with every key byte; for the key "ab" that
// is 2 ^ 0x61 ^ 0x62 = 0x01.
quint8 byteDeMascara(const QByteArray& clave) {
    quint8 b = quint8(clave.size() % 256);
    for (char c : clave) b ^= quint8(c);
    return b;
}

// Each byte is XORed with the mask and then inverted, so the length is kept: with mask 0x01, 0x41
// becomes ~0x40 = 0xBF.
QByteArray EnmascararLinea(const QByteArray& linea, const QByteArray& clave) {
    const quint8 m = byteDeMascara(clave);
    QByteArray out(linea.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < linea.size(); ++i) out[i] = char(quint8(~(quint8(linea[i]) ^ m)));
    return out;
}

// Every text field is trimmed after its cp1252 conversion; only the period in lineaLiquidacion is
// left untrimmed.
QString campoTexto(const QString& valor) { return cp1252::textoDeCampo(valor).trimmed(); }

// An invalid date gives an empty field; otherwise the day and month are zero-padded to two digits
// and the year to four, separated by '/'.
QString fechaCorta(const QDate& fecha) {
    if (!fecha.isValid()) return QString();
    const QLatin1Char cero('0');
    return QStringLiteral("%1/%2/%3").arg(fecha.day(), 2, 10, cero).arg(fecha.month(), 2, 10, cero)
        .arg(fecha.year(), 4, 10, cero);
}

// The database's day-zero value stands for "no date" and is written as an empty field.
QString campoFecha(const QDate& valor) { return db::isDayZero(valor) ? QString() : fechaCorta(valor); }

QString campoEntero(const std::optional<qint64>& valor) {
    return valor ? QString::number(*valor) : QString();
}

// Absent amounts are empty; the point of toPlainString's text becomes a comma, so "12.5" is
// written "12,5".
QString campoImporte(const std::optional<db::Money>& valor) {
    if (!valor) return QString();
    QString t = valor->toPlainString();
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

namespace {

// Every field, the last one included, is followed by ';': "Leg;" with fields "a" and "b" gives
// "Leg;a;b;".
QString unirCampos(QString inicio, const QStringList& campos) {
    for (const QString& c : campos) {
        inicio += c;
        inicio += QLatin1Char(';');
    }
    return inicio;
}

}  // namespace

// Twenty-two fields follow "Leg;"; their order here is the layout of the employee line, and an
// empty field still keeps its ';'.
QString lineaLegajo(const LegajoLocal& l) {
    return unirCampos(QStringLiteral("Leg;"), {
        campoTexto(l.nro_dni), campoTexto(l.nombre), campoTexto(l.tipo_dni),
        campoFecha(l.nacimiento), campoTexto(l.localidad), campoEntero(l.categoria),
        campoEntero(l.afiliado), campoTexto(l.domicilio), campoTexto(l.telefono),
        campoFecha(l.fecha_baja), campoFecha(l.fecha_inicio), campoTexto(l.cuil),
        campoEntero(l.motivo_baja), campoTexto(l.mail), campoTexto(l.cbu),
        campoTexto(l.celular), campoTexto(l.convenio), campoTexto(l.edificio),
        campoTexto(l.domicilio_laboral), campoTexto(l.localidad_laboral),
        campoTexto(l.telefono_laboral), campoTexto(l.mail_laboral),
    });
}

QString lineaLiquidacion(const LineaLiquidacion& l) {
    // The period follows "Liq" as stored, with no separator.
    return unirCampos(QStringLiteral("Liq") + cp1252::textoDeCampo(l.periodo) + QLatin1Char(';'), {
        campoTexto(l.cuil), campoImporte(l.sueldo), campoImporte(l.cuota_sindical),
        campoImporte(l.contribucion_solidaria), campoImporte(l.servicios),
        campoImporte(l.ajustes),
    });
}

// The CUIT is trimmed and the period used as given: " X " and "0324" give "Xp0324.nrv".
QString nombreArchivoExporta(const QString& cuit, const QString& periodo) {
    return cuit.trimmed() + QLatin1Char('p') + periodo + QStringLiteral(".nrv");
}

// Appends ".<pid>-<serie>.tmp" to the full final path, which is the shape pidDeProvisorio
// recognises.
QString nombreProvisorio(const QString& rutaFinal, qint64 pid, unsigned serie) {
    return QStringLiteral("%1.%2-%3.tmp").arg(rutaFinal).arg(pid).arg(serie);
}

// Matches only names ending in ".nrv.<digits>-<digits>.tmp" and returns the first number; a number
// too large for qint64 fails toLongLong and gives nothing.
std::optional<qint64> pidDeProvisorio(const QString& nombre) {
    static const QRegularExpression forma(QStringLiteral("^.+\\.nrv\\.(\\d+)-\\d+\\.tmp$"));
    const QRegularExpressionMatch m = forma.match(nombre);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 pid = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(pid) : std::nullopt;
}

// Only the files that privado::dejadosPorMuertos reports for "*.tmp" (judged with pidDeProvisorio
// and the liveness test) are tried, and only those actually removed are returned.
QStringList limpiarProvisoriosExporta(const QString& carpeta, const std::function<bool(qint64)>& vivo) {
    QStringList quitados;
    for (const QString& path : privado::dejadosPorMuertos(carpeta, QStringLiteral("*.tmp"), pidDeProvisorio, vivo))
        if (QFile::remove(path)) quitados << path;
    return quitados;
}

// A pending temporary file is deleted rather than kept; a file opened with crear has no pending
// name and is only closed.
ArchivoExporta::~ArchivoExporta() {
    if (!rutaFinal_.isEmpty()) descartar();
    if (file_.isOpen()) file_.close();
}

// Any earlier pending attempt is deleted first; rutaFinal_ is set only after the open succeeds, so
// a throw leaves nothing pending.
void ArchivoExporta::crearProvisorio(const QString& rutaFinal) {
    descartar();
    if (file_.isOpen()) file_.close();
    // A name of its own per attempt, so that two sendings from one folder never share it.
    static std::atomic<unsigned> serie{0};
    const QString ruta = nombreProvisorio(rutaFinal, QCoreApplication::applicationPid(), ++serie);
    file_.setFileName(ruta);
    // The file holds personal data of every employee: only its owner may read it.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw ErrorArchivo(QStringLiteral("No se pudo crear el archivo %1: %2").arg(rutaFinal, file_.errorString()));
    rutaFinal_ = rutaFinal;
}

// Closing first makes a flush failure throw before the rename. Without a pending name, it only
// closes. If the rename fails, rutaFinal_ stays set, so descartar or the destructor still remove
// the temporary file.
void ArchivoExporta::confirmar() {
    cerrar();
    if (rutaFinal_.isEmpty()) return;
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(file_.fileName()).toStdString(),
                            QFile::encodeName(rutaFinal_).toStdString(), error);
    if (error)
        throw ErrorArchivo(QStringLiteral("No se pudo guardar el archivo %1: %2")
                               .arg(rutaFinal_, QString::fromLocal8Bit(error.message().c_str())));
    rutaFinal_.clear();
}

// Does nothing unless a temporary file is pending; it never throws, so the destructor can call it.
void ArchivoExporta::descartar() noexcept {
    if (rutaFinal_.isEmpty()) return;
    if (file_.isOpen()) file_.close();
    QFile::remove(file_.fileName());
    rutaFinal_.clear();
}

// Writes directly under the given name, truncating it, with no temporary name, so confirmar and
// descartar only close it.
void ArchivoExporta::crear(const QString& ruta) {
    if (file_.isOpen()) file_.close();
    file_.setFileName(ruta);
    // Unbuffered: a failed write shows at the line that failed, not at the close.
    // Personal data: readable by the owner only.
    if (!privado::abrir(file_, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw ErrorArchivo(QStringLiteral("No se pudo crear el archivo %1: %2").arg(ruta, file_.errorString()));
}

// Control bytes and DEL become spaces before masking, so the plain line carries no line break of
// its own; the CRLF is appended after masking and stays unmasked.
void ArchivoExporta::escribirLinea(const QString& texto) {
    QByteArray plano = bytesDeTexto(texto);
    for (char& b : plano)
        if (quint8(b) < 0x20 || b == 0x7F) b = ' ';
    QByteArray datos = EnmascararLinea(plano, clave_);
    datos.append("\r\n", 2);
    // A closed file or a short write throws at once; unbuffered writing makes the count reflect
    // this very line.
    if (!file_.isOpen() || file_.write(datos) != datos.size())
        throw ErrorArchivo(QStringLiteral("No se pudo escribir en el archivo %1: %2")
                               .arg(file_.fileName(), file_.errorString()));
}

// The file is closed even when the flush fails; both the flush result and the device error are
// checked afterwards.
void ArchivoExporta::cerrar() {
    if (!file_.isOpen()) return;
    const bool ok = file_.flush();
    file_.close();
    if (!ok || file_.error() != QFileDevice::NoError)
        throw ErrorArchivo(QStringLiteral("No se pudo completar el archivo %1: %2")
                               .arg(file_.fileName(), file_.errorString()));
}

// The whole file is read at once. An empty file gives no lines, and a final CRLF adds no empty
// line because the loop stops at the end.
QStringList leerArchivoExporta(const QString& ruta, const QByteArray& clave) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorArchivo(QStringLiteral("No se pudo abrir el archivo %1: %2").arg(ruta, f.errorString()));
    const QByteArray todo = f.readAll();
    QStringList lineas;
    qsizetype desde = 0;
    while (desde < todo.size()) {
        qsizetype fin = todo.indexOf("\r\n", desde);
        if (fin < 0) fin = todo.size();  // a last line without its end (a cut file)
        lineas << textoDeBytes(DesenmascararLinea(todo.mid(desde, fin - desde), clave));
        // Skipping two bytes past a missing line end moves beyond the size, which ends the loop.
        desde = fin + 2;
    }
    return lineas;
}

}  // namespace envio
