#pragma once
#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <functional>
#include <memory>
#include "plataforma/archivo_privado.h"
#include "data/money.h"
#include "tablas/legajos.h"
#include "tablas/liquidacion.h"

// The export file left beside the program by every sending: the company line, one "Leg;"
// line per employee and one "Liq" line per settlement line, each line scrambled with a
// 16-character key and ended by an unscrambled CR LF.
namespace envio {

// The built-in key. Its scramble byte is 0xE9: a printable or accented character never
// scrambles to CR or LF, so a reader may split the file on CR LF.
QString claveExportaPredeterminada();

// The file holds single-byte text in Windows-1252, the code page of the union's reader; the
// key goes through the same conversion (the built-in key has the same bytes in Latin-1).
QByteArray bytesDeTexto(const QString& texto);
QString textoDeBytes(const QByteArray& bytes);

// Length of the key modulo 256, combined by exclusive or with every byte of the key.
quint8 byteDeMascara(const QByteArray& clave);
// Each byte becomes the 8-bit complement of (byte xor scramble byte). Applying it twice with
// the same key gives the text back, so the same operation un-scrambles.
QByteArray EnmascararLinea(const QByteArray& linea, const QByteArray& clave);
inline QByteArray DesenmascararLinea(const QByteArray& linea, const QByteArray& clave) {
    return EnmascararLinea(linea, clave);
}

// Field text, the same on every machine whatever its language settings: texts trimmed, with
// ";" and control characters as a blank so that no stored text can shift the fields or
// break the line; dates "dd/MM/yyyy" (empty for no date or day zero); integers in decimal;
// amounts as plain decimals with a decimal comma, no thousands separator, no trailing
// zeros; empty for a column without value.
QString campoTexto(const QString& valor);
QString campoFecha(const QDate& valor);
QString campoEntero(const std::optional<qint64>& valor);
QString campoImporte(const std::optional<db::Money>& valor);
// "dd/MM/yyyy": the date form of the file and of the server's "Importacion " text.
QString fechaCorta(const QDate& fecha);

// The lines of a local employee row and a local settlement line.
QString lineaLegajo(const tablas::Legajo& l);
QString lineaLiquidacion(const tablas::LineaLiquidacion& l);
// A line's bytes in the file: scrambled, a control character inside it as a blank, ended by CR LF.
QByteArray lineaEnArchivo(const QString& texto, const QByteArray& clave);
// CUIT + "p" + period + ".nrv"; throws ErrorArchivo when the CUIT is not eleven digits.
QString nombreArchivoExporta(const QString& cuit, const QString& periodo);

// The name a sending writes its export file under until it completes, beside the final name:
// "<final>.<pid>-<n>.tmp". From such a name of an export file (".nrv"), the pid of the process
// that wrote it, which tells whether the sending can still be running; nothing for any other name.
QString nombreProvisorio(const QString& rutaFinal, qint64 pid, unsigned serie);
std::optional<qint64> pidDeProvisorio(const QString& nombre);

// Removes the provisional files that a sending killed outright left in the export folder,
// only where the process that wrote them is gone. Returns the removed files.
QStringList limpiarProvisoriosExporta(const QString& carpeta,
                                      const std::function<bool(qint64)>& vivo = privado::procesoVivo);

class ErrorArchivo : public std::runtime_error {
public:
    // `numero`: the system's error number (errno) when the system refused, 0 otherwise.
    explicit ErrorArchivo(const QString& mensaje, int numero = 0)
        : std::runtime_error(mensaje.toStdString()), mensaje_(mensaje), numero_(numero) {}
    const QString& mensaje() const { return mensaje_; }
    int numero() const { return numero_; }

private:
    QString mensaje_;
    int numero_;
};

// Writes scrambled lines; every write reaches the file system at once and is checked. A
// control character inside a line is written as a blank: only the line end ends a line.
// The lines go into a temporary file beside the final name (privado::EscrituraSegura): a
// link planted at either name is never followed.
class ArchivoExporta {
public:
    explicit ArchivoExporta(QByteArray clave) : clave_(std::move(clave)) {}
    ~ArchivoExporta();
    ArchivoExporta(const ArchivoExporta&) = delete;
    ArchivoExporta& operator=(const ArchivoExporta&) = delete;

    // The file takes its name at cerrar(), replacing a file of the same name.
    void crear(const QString& ruta);
    // The final name is untouched until confirmar() puts the complete file there.
    void crearProvisorio(const QString& rutaFinal);
    void escribirLinea(const QString& texto);
    void cerrar();  // throws when the file could not be completed
    // Completes the provisional file and renames it over the final name (throws on failure,
    // leaving the final name as it was).
    void confirmar();
    // Closes and removes a provisional file; the final name is left as it was. Never throws.
    void descartar() noexcept;
    bool abierto() const;
    QString ruta() const;       // the name the lines are written under now
    QString rutaFinal() const;  // empty unless the file is provisional
    // Hex SHA-256 of the bytes written since the file was created.
    QString sha256() const;

private:
    QByteArray clave_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    std::unique_ptr<privado::EscrituraSegura> escritura_;
    bool provisorio_ = false;
};

// Reads an export file back: the un-scrambled lines, split on CR LF.
QStringList leerArchivoExporta(const QString& ruta, const QByteArray& clave);

}  // namespace envio
