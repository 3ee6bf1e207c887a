// Firebird's and gbak's English texts get a Spanish sentence for the common causes, chosen
// by the error codes; the original text stays underneath.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <set>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "data/database.h"
#include "data/dberror.h"
#include "support/testdb.h"

// Lets gtest print a QString as quoted text when a comparison of two QStrings fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using db::CausaError;
using db::DbError;

// causaDe decides from the Firebird codes together with the operating system error, given once as
// a unix value and once as a Windows value. Identical code lists can lead to different causes
// because of that error alone.
TEST(DbError, CauseFromTheCodes) {
    struct Caso {
        const char* nombre;
        std::vector<long> codigos;
        int unixError;
        int windowsError;
        CausaError causa;
    };
    const Caso casos[] = {
        {"host down", {335544721, 335544722}, 111, 0, CausaError::ServidorInaccesible},
        {"network error alone", {335544721}, 0, 0, CausaError::ServidorInaccesible},
        // As the client library reports a name that does not resolve (seen on this machine).
        {"host unknown", {335544721, 335544704, 335544706}, 0, 0, CausaError::ServidorDesconocido},
        {"connect timed out", {335544721, 335544722}, 110, 0, CausaError::SinRespuesta},
        {"no answer within connect_timeout", {335544421}, 0, 0, CausaError::SinRespuesta},
        {"wire encryption refused", {335545064}, 0, 0, CausaError::SinCifrado},
        {"wire encryption plugin missing", {335545065}, 0, 0, CausaError::SinCifrado},
        {"no login method in common", {335545106}, 0, 0, CausaError::IngresoInseguro},
        {"unavailable", {335544375}, 0, 0, CausaError::ServidorInaccesible},
        {"read error", {335544721, 335544726}, 104, 0, CausaError::ConexionPerdida},
        {"write error", {335544721, 335544727}, 32, 0, CausaError::ConexionPerdida},
        {"connection shutdown", {335544856}, 0, 0, CausaError::ConexionPerdida},
        {"database shutdown", {335544528}, 0, 0, CausaError::ConexionPerdida},
        {"connection lost", {335544741}, 0, 0, CausaError::ConexionPerdida},
        // A request given up on: the abort's own codes say the link broke, but the cause is the wait.
        {"request timeout", {db::kRequestTimeout, 335544721, 335544726}, 0, 0, CausaError::PedidoSinRespuesta},
        {"company taken by another workstation", {db::kEmpresaNoRetenida}, 0, 0, CausaError::EmpresaNoRetenida},
        {"login", {335544472}, 0, 0, CausaError::UsuarioOClave},
        {"unique key", {335544665}, 0, 0, CausaError::DatosEnUso},
        {"duplicate in index", {335544349}, 0, 0, CausaError::DatosEnUso},
        {"lock conflict", {335544345, 335544878}, 0, 0, CausaError::DatosEnUso},
        {"update conflict", {335544336, 335544451, 335544878}, 0, 0, CausaError::DatosEnUso},
        {"disk full", {335544344, 335544737}, 28, 0, CausaError::DiscoLleno},
        {"disk full on Windows", {335544344, 335544737}, 0, 112, CausaError::DiscoLleno},
        {"read-only folder", {335544344, 335544733}, 13, 0, CausaError::SinPermiso},
        {"read-only file system", {335544344, 335544733}, 30, 0, CausaError::SinPermiso},
        {"access denied on Windows", {335544344, 335544734}, 0, 5, CausaError::SinPermiso},
        {"file not found", {335544344, 335544734}, 2, 0, CausaError::ArchivoNoEncontrado},
        {"path not found on Windows", {335544344, 335544734}, 0, 3, CausaError::ArchivoNoEncontrado},
        {"syntax error", {335544569, 335544436}, 0, 0, CausaError::Otra},
        {"no code", {}, 0, 0, CausaError::Otra},
    };
    for (const Caso& c : casos) {
        // Only the codes and the two OS errors vary; the message is always "texto", so the checks
        // below can find it in the output.
        const DbError e("texto", c.codigos, c.unixError, c.windowsError);
        EXPECT_EQ(db::causaDe(e), c.causa) << c.nombre;
        const QString texto = db::textoParaUsuario(e);
        // Otra adds nothing and returns the original text. Every known cause puts its sentence
        // first and the original text last, after a "Detalle:" line.
        if (c.causa == CausaError::Otra) {
            EXPECT_EQ(texto, "texto") << c.nombre;
        } else {
            EXPECT_TRUE(texto.startsWith(db::fraseDeCausa(c.causa))) << c.nombre;
            EXPECT_TRUE(texto.endsWith("\nDetalle:\ntexto")) << c.nombre;
        }
    }
}

TEST(DbError, EveryCommonCauseHasItsOwnSentence) {
    // Collecting the sentences in a set shows that the 14 causes give 14 different texts.
    std::set<QString> frases;
    for (CausaError c : {CausaError::ServidorInaccesible, CausaError::ConexionPerdida, CausaError::UsuarioOClave,
                         CausaError::DatosEnUso, CausaError::DiscoLleno, CausaError::SinPermiso,
                         CausaError::ArchivoNoEncontrado, CausaError::BackupIncompleto, CausaError::SinCifrado,
                         CausaError::IngresoInseguro, CausaError::ServidorDesconocido, CausaError::SinRespuesta,
                         CausaError::PedidoSinRespuesta, CausaError::EmpresaNoRetenida}) {
        const QString f = db::fraseDeCausa(c);
        EXPECT_FALSE(f.isEmpty());
        frases.insert(f);
    }
    EXPECT_EQ(frases.size(), 14u);
    EXPECT_TRUE(db::fraseDeCausa(CausaError::Otra).isEmpty());
    // Any other exception keeps its own text.
    EXPECT_EQ(db::textoParaUsuario(std::runtime_error("otro error")), "otro error");
}

TEST(DbError, CauseFromGbaksOutput) {
    struct Caso {
        QString salida;
        bool restaurando;
        CausaError causa;
    };
    // causaDeGbak reads only gbak's text and whether it was restoring. The same volume prompt
    // means a full disk when backing up but an incomplete backup file when restoring. The same
    // "cannot open backup file" means a missing file when restoring and no permission when backing
    // up.
    const Caso casos[] = {
        {"Done with volume #0, \"/dev/full\"\tPress return to reopen that file, or type a new\n"
         "\tname followed by return to open a different file.  Name: \n\nERROR: Backup incomplete",
         false, CausaError::DiscoLleno},
        // Restoring, the same question comes from a backup file that ends early.
        {"Done with volume #0, \"/x/norvalia.fbk\"\tPress return to reopen that file, or type a new\n"
         "\tname followed by return to open a different file.  Name: \n\nERROR: Backup incomplete",
         true, CausaError::BackupIncompleto},
        {"gbak: ERROR:    No space left on device", true, CausaError::DiscoLleno},
        {"gbak: ERROR:cannot open backup file /x/norvalia.fbk\ngbak:Exiting before completion due to errors", true,
         CausaError::ArchivoNoEncontrado},
        {"gbak: ERROR:cannot open backup file /x/norvalia.fbk\ngbak:Exiting before completion due to errors", false,
         CausaError::SinPermiso},
        {"gbak: ERROR:I/O error during \"open\" operation for file \"/x/n.fdb\"\n"
         "gbak: ERROR:    Error while trying to open file\ngbak: ERROR:    No such file or directory",
         false, CausaError::ArchivoNoEncontrado},
        {"gbak: ERROR:    Permission denied", true, CausaError::SinPermiso},
        {"gbak: ERROR:Your user name and password are not defined. Ask your database administrator", false,
         CausaError::UsuarioOClave},
        {"gbak: ERROR:Unable to complete network request to host \"x\".", false, CausaError::ServidorInaccesible},
        {"gbak: ERROR:Unable to complete network request to host \"x\".\n"
         "gbak: ERROR:    Failed to locate host machine.",
         false, CausaError::ServidorDesconocido},
        {"gbak: ERROR:Error reading data from the connection.", false, CausaError::ConexionPerdida},
        // A server's link refused by the rules gbak was given (gbak's own text, seen on loopback servers).
        {"gbak: ERROR:Incompatible wire encryption levels requested on client and server\n"
         "gbak:Exiting before completion due to errors",
         false, CausaError::SinCifrado},
        {"gbak: ERROR:Error occurred during login, please check server firebird.log for details\n"
         "gbak:Exiting before completion due to errors",
         false, CausaError::IngresoInseguro},
        {"gbak: ERROR:action cancelled by trigger (0) to preserve data integrity", false, CausaError::Otra},
        {"", true, CausaError::Otra},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(db::causaDeGbak(c.salida, c.restaurando), c.causa) << c.salida.toStdString();
        const QString texto = db::textoParaUsuario(db::causaDeGbak(c.salida, c.restaurando), c.salida);
        if (c.causa != CausaError::Otra) {
            // The user text ends with gbak's output with its surrounding whitespace trimmed.
            EXPECT_TRUE(texto.endsWith(c.salida.trimmed())) << c.salida.toStdString();
        }
    }
}

// Real failures of the client library carry the codes the table above relies on.
TEST(DbError, RealFailuresCarryTheirCodes) {
    // Only the embedded client is needed here, to get the library's own errors for a file that
    // does not exist.
    testdb::initEmbedded();
    QTemporaryDir dir;

    db::Database faltante;
    faltante.setDatabaseName(dir.filePath("no_existe.fdb"));
    faltante.setParams({"user_name=sysdba"});
    try {
        faltante.open();
        FAIL() << "opened a missing file";
    } catch (const DbError& e) {
        EXPECT_EQ(db::causaDe(e), CausaError::ArchivoNoEncontrado) << e.message().toStdString();
        EXPECT_TRUE(db::textoParaUsuario(e).endsWith(e.message()));
    }

    // A port on loopback where nothing listens: bound and closed again by this test.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind picks a free loopback port, which
    // getsockname then reads back before the socket is closed.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    db::Database lejos;
    // Firebird's host/port:path form aims the client at that closed port, so the connection is
    // refused.
    lejos.setDatabaseName(QStringLiteral("127.0.0.1/%1:/tmp/union.fdb").arg(ntohs(a.sin_port)));
    lejos.setParams({"user_name=sysdba", "password=x"});
    try {
        lejos.open();
        FAIL() << "connected to a closed port";
    } catch (const DbError& e) {
        EXPECT_EQ(db::causaDe(e), CausaError::ServidorInaccesible) << e.message().toStdString();
    }

    const QString servidor = qEnvironmentVariable("NORVALIA_TEST_SERVER");
    // Without the test server configured, the check for a wrong password is skipped; the two
    // checks above have already run.
    if (servidor.isEmpty()) return;  // the wrong password needs the test server
    db::Database clave;
    clave.setDatabaseName(servidor);
    // The user comes from the environment and the password is deliberately wrong, so the server
    // refuses the login.
    clave.setParams({"user_name=" + qEnvironmentVariable("NORVALIA_TEST_SERVER_USER"), "password=incorrecta"});
    try {
        clave.open();
        FAIL() << "a wrong password was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(db::causaDe(e), CausaError::UsuarioOClave) << e.message().toStdString();
    }
}
