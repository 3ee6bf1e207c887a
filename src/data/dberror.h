#pragma once
#include <stdexcept>
#include <string>
#include <vector>
#include <QString>
#include <utility>

#include "plataforma/error_escritura.h"

namespace db {

// The code of a request given up on because the server did not answer within the connection's
// request timeout (Database::setRequestTimeout); not one of Firebird's.
inline constexpr long kRequestTimeout = -1001;
// The code of a request refused because this workstation no longer holds the company it works
// on (another one took it over); not one of Firebird's.
inline constexpr long kEmpresaNoRetenida = -1002;

// The one error type of the data layer: carries Firebird's own message text, its error
// codes (the gds codes of the status vector, first one first) and the operating system's
// error number when the server gave one (a failed file operation), so windows can show
// the text unchanged and tell the common causes apart.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, long code = 0)
        : std::runtime_error(message.toStdString()), message_(message) {
        if (code != 0) codes_.push_back(code);
    }
    DbError(const QString& message, std::vector<long> codes, int unixError = 0, int windowsError = 0)
        : std::runtime_error(message.toStdString()),
          message_(message),
          codes_(std::move(codes)),
          unixError_(unixError),
          windowsError_(windowsError) {}
    // A private file that could not be written, for callers that handle it as any other failure.
    explicit DbError(const privado::ErrorDeEscritura& e) : DbError(e.mensaje(), {}, e.numero()) {}
    const QString& message() const { return message_; }
    long code() const { return codes_.empty() ? 0 : codes_.front(); }
    const std::vector<long>& codes() const { return codes_; }
    bool hasCode(long code) const;
    int unixError() const { return unixError_; }        // errno, 0 when none
    int windowsError() const { return windowsError_; }  // GetLastError(), 0 when none

private:
    QString message_;
    std::vector<long> codes_;
    int unixError_ = 0;
    int windowsError_ = 0;
};

// The common causes of a failure, each with a Spanish sentence that says what happened
// and what to do; Firebird's and gbak's own texts are English and stay for support.
enum class CausaError {
    Otra,                 // none of these: the original text alone
    ServidorInaccesible,  // the server cannot be reached
    ConexionPerdida,      // the connection broke or the server shut it
    UsuarioOClave,        // user name or password refused
    DatosEnUso,           // another transaction holds the same rows (another sending still open)
    DiscoLleno,
    SinPermiso,  // the folder or file cannot be written
    ArchivoNoEncontrado,
    BackupIncompleto,     // the backup file ends early or is damaged: no restore can come from it
    SinCifrado,           // the server offers no encrypted link (or it was not encrypted)
    IngresoInseguro,      // no login method in common: the server wants one that exposes the password
    ServidorDesconocido,  // the server's name does not resolve
    SinRespuesta,         // the server took the connection but did not answer in time
    PedidoSinRespuesta,   // a request got no answer within the request timeout: the link was closed
    EmpresaNoRetenida,    // another workstation holds the company now: nothing was written
};

CausaError causaDe(const DbError& e);
// gbak reports through its output text only; `restaurando` tells a restore (the backup file
// must exist) from a backup (its folder must take the file).
CausaError causaDeGbak(const QString& salida, bool restaurando);
QString fraseDeCausa(CausaError causa);

// The text for a message box: the Spanish sentence of the cause first, then the original
// text under "Detalle:"; the original text alone when the cause is none of the common ones.
QString textoParaUsuario(const std::exception& e);
QString textoParaUsuario(CausaError causa, const QString& original);

// Runs `escribir`; a private file that could not be written fails as a DbError (its system
// error number kept), for callers that handle every failure of theirs as one.
template <typename F>
decltype(auto) conErrorDeDatos(F&& escribir) {
    try {
        return std::forward<F>(escribir)();
    } catch (const privado::ErrorDeEscritura& e) {
        throw DbError(e);
    }
}

}  // namespace db
