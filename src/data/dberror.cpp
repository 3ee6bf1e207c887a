/*
 * Sorts a failure into one of the common causes and builds the message-box text for it. causaDe
 * reads a DbError's gds codes in a fixed order of precedence and falls back to the operating
 * system's error numbers; causaDeGbak does the same by searching gbak's output text. fraseDeCausa
 * gives the Spanish sentence of a cause, and textoParaUsuario joins that sentence with the
 * original text. The order of the tests decides the result whenever one failure carries several
 * codes or phrases at once.
 */
#include "data/dberror.h"

#include <algorithm>
#include <initializer_list>

namespace db {
namespace {

// Firebird's gds codes (iberror.h), written out so that this stays apart from the client API.
constexpr long kNetworkError = 335544721;           // isc_network_error
constexpr long kNetLookupErr = 335544704;           // isc_net_lookup_err: host not found
constexpr long kNetInitError = 335544719;           // isc_net_init_error
constexpr long kNetConnectErr = 335544722;          // isc_net_connect_err
constexpr long kNetConnectListenErr = 335544723;    // isc_net_connect_listen_err
constexpr long kUnavailable = 335544375;            // isc_unavailable
constexpr long kNetReadErr = 335544726;             // isc_net_read_err
constexpr long kNetWriteErr = 335544727;            // isc_net_write_err
constexpr long kConnLost = 335544648;               // isc_conn_lost
constexpr long kLostDbConnection = 335544741;       // isc_lost_db_connection
constexpr long kAttShutdown = 335544856;            // isc_att_shutdown: "connection shutdown"
constexpr long kShutdown = 335544528;               // isc_shutdown: database shut down
constexpr long kShutinprog = 335544506;             // isc_shutinprog
constexpr long kNetServerShutdown = 335544971;      // isc_net_server_shutdown
constexpr long kLogin = 335544472;                  // isc_login
constexpr long kLockConflict = 335544345;           // isc_lock_conflict
constexpr long kDeadlock = 335544336;               // isc_deadlock
constexpr long kUpdateConflict = 335544451;         // isc_update_conflict
constexpr long kConcurrentTransaction = 335544878;  // isc_concurrent_transaction
constexpr long kLockTimeout = 335544510;            // isc_lock_timeout
constexpr long kUniqueKeyViolation = 335544665;     // isc_unique_key_violation
constexpr long kNoDup = 335544349;                  // isc_no_dup
constexpr long kWirecryptIncompatible = 335545064;  // isc_wirecrypt_incompatible
constexpr long kMissWirecrypt = 335545065;          // isc_miss_wirecrypt
constexpr long kWirecryptKey = 335545066;           // isc_wirecrypt_key
constexpr long kWirecryptPlugin = 335545067;        // isc_wirecrypt_plugin
constexpr long kLoginError = 335545106;             // isc_login_error: no login method in common
constexpr long kConnectReject = 335544421;          // isc_connect_reject: no answer within connect_timeout
constexpr int kEtimedout = 110;                     // ETIMEDOUT

// True when the error carries at least one of the listed codes, at any position of its status
// vector, not only the first; an empty list gives false.
bool algunCodigo(const DbError& e, std::initializer_list<long> codigos) {
    return std::any_of(codigos.begin(), codigos.end(), [&e](long c) { return e.hasCode(c); });
}

// The Unix number is tried first, and the Windows number decides only when the Unix one matches
// none of its cases; both zero (no system error reported) ends in Otra. Example: unixError 0 and
// windowsError 112 give DiscoLleno.
CausaError causaDelSistema(int unixError, int windowsError) {
    switch (unixError) {
        case 28:   // ENOSPC
        case 122:  // EDQUOT
            return CausaError::DiscoLleno;
        case 1:
        case 13:
        case 30:
            return CausaError::SinPermiso;  // EPERM, EACCES, EROFS
        case 2:
            return CausaError::ArchivoNoEncontrado;  // ENOENT
        default:
            break;
    }
    switch (windowsError) {
        case 39:
        case 112:
            return CausaError::DiscoLleno;  // ERROR_HANDLE_DISK_FULL, ERROR_DISK_FULL
        case 5:
        case 19:
            return CausaError::SinPermiso;  // ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT
        case 2:
        case 3:
            return CausaError::ArchivoNoEncontrado;  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
        default:
            break;
    }
    return CausaError::Otra;
}

}  // namespace

// Searches every code of the status vector, not just code(). A DbError built from a message and
// code 0 holds no codes at all, so hasCode(0) is false for it.
bool DbError::hasCode(long code) const { return std::find(codes_.begin(), codes_.end(), code) != codes_.end(); }

CausaError causaDe(const DbError& e) {
    // The program's own codes are tested before any Firebird code, so a request timeout or a lost
    // company decides the cause whatever other codes come with it.
    if (e.hasCode(kRequestTimeout)) return CausaError::PedidoSinRespuesta;
    if (e.hasCode(kEmpresaNoRetenida)) return CausaError::EmpresaNoRetenida;
    // A broken connection also carries isc_network_error: the more telling codes come first.
    if (algunCodigo(e, {kNetReadErr, kNetWriteErr, kConnLost, kLostDbConnection, kAttShutdown, kShutdown, kShutinprog,
                        kNetServerShutdown}))
        return CausaError::ConexionPerdida;
    // Any of the four wire-encryption codes maps to SinCifrado before the login and reachability
    // tests below are reached.
    if (algunCodigo(e, {kWirecryptIncompatible, kMissWirecrypt, kWirecryptKey, kWirecryptPlugin}))
        return CausaError::SinCifrado;
    if (e.hasCode(kLoginError)) return CausaError::IngresoInseguro;
    // Must stay ahead of the reachability test further down, whose list also holds kNetLookupErr
    // and would otherwise report an unknown host as merely unreachable.
    if (e.hasCode(kNetLookupErr)) return CausaError::ServidorDesconocido;
    // isc_network_error counts as "no answer in time" only when errno is ETIMEDOUT; with any other
    // errno (say 111) it falls through to ServidorInaccesible. This test must stay ahead of that
    // list, which also holds kNetworkError.
    if (e.hasCode(kConnectReject) || (e.hasCode(kNetworkError) && e.unixError() == kEtimedout))
        return CausaError::SinRespuesta;
    if (algunCodigo(e,
                    {kNetworkError, kNetLookupErr, kNetInitError, kNetConnectErr, kNetConnectListenErr, kUnavailable}))
        return CausaError::ServidorInaccesible;
    // Tested only after every network code, so a failure that carries both a network code and
    // isc_login is reported as a network cause.
    if (e.hasCode(kLogin)) return CausaError::UsuarioOClave;
    // Lock waits, deadlocks, update conflicts and duplicate keys all map to DatosEnUso: another
    // transaction holds or has just written the same rows.
    if (algunCodigo(e, {kLockConflict, kDeadlock, kUpdateConflict, kConcurrentTransaction, kLockTimeout,
                        kUniqueKeyViolation, kNoDup}))
        return CausaError::DatosEnUso;
    // No gds code matched: the system error numbers decide, and Otra results when they do not
    // either.
    return causaDelSistema(e.unixError(), e.windowsError());
}

// Searches gbak's English output case-insensitively, and the first test that matches wins.
// Example: output holding both "disk full" and "Permission denied" yields DiscoLleno, because that
// test comes first.
CausaError causaDeGbak(const QString& salida, bool restaurando) {
    const auto tiene = [&salida](const char* t) { return salida.contains(QLatin1String(t), Qt::CaseInsensitive); };
    // gbak asks for another volume when a backup's write fails for lack of space; when
    // restoring, the same question means that the backup file ends early (a truncated copy).
    if (tiene("Press return to reopen")) return restaurando ? CausaError::BackupIncompleto : CausaError::DiscoLleno;
    // The three phrases cover the wording of different platforms for the same lack of space.
    if (tiene("No space left on device") || tiene("disk full") || tiene("not enough space"))
        return CausaError::DiscoLleno;
    if (tiene("Permission denied") || tiene("Access is denied") || tiene("Read-only file system"))
        return CausaError::SinPermiso;
    // Firebird's login refusal text; it is tested ahead of the network phrases, so it wins when
    // both appear in the output.
    if (tiene("Your user name and password are not defined")) return CausaError::UsuarioOClave;
    // The client settings it was given refuse a link in clear or a login other than Srp.
    if (tiene("wire encryption")) return CausaError::SinCifrado;
    if (tiene("Error occurred during login")) return CausaError::IngresoInseguro;
    // Tested before the reachability phrase below, so output that mentions both a broken link and
    // the generic network failure reports the broken link.
    if (tiene("Error reading data from the connection") || tiene("Error writing data to the connection") ||
        tiene("connection shutdown") || tiene("Connection lost"))
        return CausaError::ConexionPerdida;
    if (tiene("Failed to locate host machine")) return CausaError::ServidorDesconocido;
    // The generic network failure comes after the more specific host-lookup and lost-connection
    // phrases.
    if (tiene("Unable to complete network request")) return CausaError::ServidorInaccesible;
    // Tested before "cannot open backup file", so when both appear the system's own phrase decides
    // and the restore/backup distinction below is not used.
    if (tiene("No such file or directory") || tiene("cannot find the file") || tiene("cannot find the path"))
        return CausaError::ArchivoNoEncontrado;
    // The backup file itself could not be opened: missing when restoring, not writable when backing up.
    if (tiene("cannot open backup file")) return restaurando ? CausaError::ArchivoNoEncontrado : CausaError::SinPermiso;
    return CausaError::Otra;
}

// Otra gives an empty string, which textoParaUsuario takes to mean that no sentence applies.
QString fraseDeCausa(CausaError causa) {
    switch (causa) {
        case CausaError::Otra:
            return QString();
        case CausaError::ServidorInaccesible:
            return QStringLiteral(
                "No se pudo conectar con el servidor de la base de datos: no responde o no se "
                "puede llegar a el por la red. Verifique la conexion e intentelo nuevamente en "
                "unos minutos.");
        case CausaError::ConexionPerdida:
            return QStringLiteral(
                "Se perdio la conexion con el servidor de la base de datos (se corto la red o el "
                "servidor la cerro). Lo que no se habia confirmado no quedo guardado. Intentelo "
                "nuevamente en unos minutos.");
        case CausaError::UsuarioOClave:
            return QStringLiteral(
                "El servidor de la base de datos rechazo el usuario o la clave. Verifique los "
                "datos de acceso o comuniquese con soporte.");
        case CausaError::DatosEnUso:
            return QStringLiteral(
                "Otra operacion esta modificando los mismos datos en este momento (por ejemplo, "
                "otro envio de este periodo que el servidor todavia no termino). Espere unos "
                "minutos e intentelo nuevamente.");
        case CausaError::DiscoLleno:
            return QStringLiteral("No hay espacio libre en el disco. Libere espacio e intentelo nuevamente.");
        case CausaError::SinPermiso:
            return QStringLiteral(
                "No se puede escribir en la carpeta o el archivo: verifique que la carpeta exista "
                "y que se tenga permiso de escritura en ella.");
        case CausaError::ArchivoNoEncontrado:
            return QStringLiteral("No se encontro el archivo o la carpeta indicados.");
        case CausaError::BackupIncompleto:
            return QStringLiteral(
                "El archivo de backup esta incompleto o danado (termina antes de lo esperado): no se "
                "puede recuperar la Base de Datos con el. La Base de Datos actual no se modifico. "
                "Use otra copia del backup.");
        case CausaError::SinCifrado:
            return QStringLiteral(
                "El servidor de la base de datos no ofrece una conexion cifrada, y los datos personales "
                "no pueden viajar sin cifrar: se cerro la conexion sin enviar ningun dato. "
                "Comuniquese con el administrador del servidor o con soporte.");
        case CausaError::IngresoInseguro:
            return QStringLiteral(
                "El servidor de la base de datos no acepto el ingreso seguro del programa (puede "
                "ofrecer solo el ingreso antiguo, que no protege la clave ni los datos): se rechazo "
                "la conexion sin enviar la clave ni ningun dato. Comuniquese con el administrador "
                "del servidor o con soporte.");
        case CausaError::ServidorDesconocido:
            return QStringLiteral(
                "No se encontro el servidor de la base de datos por su nombre: el nombre no existe o "
                "no se puede resolver en la red. Verifique el nombre del servidor en la "
                "configuracion y la conexion a Internet.");
        case CausaError::SinRespuesta:
            return QStringLiteral(
                "El servidor de la base de datos no respondio a tiempo al pedido de conexion. "
                "Verifique la conexion e intentelo nuevamente en unos minutos.");
        case CausaError::PedidoSinRespuesta:
            return QStringLiteral(
                "El servidor de la base de datos dejo de responder y se cancelo la operacion: lo que no "
                "se habia confirmado no quedo guardado y los datos de la pantalla siguen ahi. Verifique "
                "la red; la proxima accion vuelve a conectar con el servidor.");
        case CausaError::EmpresaNoRetenida:
            return QStringLiteral(
                "Esta computadora ya no tiene abierta la empresa: mientras no respondia, la abrio otra "
                "computadora. No se grabo nada y los datos de la pantalla siguen ahi; cierre las ventanas "
                "de la empresa o cambie de empresa.");
    }
    // Reached only for a value that matches none of the enumerators (an integer cast to
    // CausaError), and gives the same empty text as Otra.
    return QString();
}

// Three shapes: no sentence gives the original text untouched (not trimmed); a blank original
// gives the sentence alone; otherwise the sentence, a blank line, "Detalle:" and the trimmed
// original.
QString textoParaUsuario(CausaError causa, const QString& original) {
    QString frase = fraseDeCausa(causa);
    if (frase.isEmpty()) return original;
    if (original.trimmed().isEmpty()) return frase;
    return frase + QStringLiteral("\n\nDetalle:\n") + original.trimmed();
}

// A DbError is classified by its codes. A private write error is first turned into a DbError that
// keeps its system number as unixError, so causaDelSistema can still tell a full disk or a refused
// permission. Any other exception shows its what() text, read as UTF-8, with no sentence.
QString textoParaUsuario(const std::exception& e) {
    if (const auto* d = dynamic_cast<const DbError*>(&e)) return textoParaUsuario(causaDe(*d), d->message());
    if (const auto* w = dynamic_cast<const privado::ErrorDeEscritura*>(&e)) return textoParaUsuario(DbError(*w));
    return QString::fromUtf8(e.what());
}

}  // namespace db
