// The union's link carries every employee's personal data. Against real servers on loopback:
// the usual server gives an encrypted (and, unless turned off, compressed) link; a server that
// offers no encryption, or only the legacy login, is refused with its own cause before anything
// is written, and the sending leaves nothing on it; a listener between the program and the
// server reads no CUIL of a sending.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "core/modulo_norvalia.h"
#include "core/settings.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "periodo_generado.h"
#include "server_support.h"
#include "support/testdb.h"
#include "envio/envio.h"
#include "norvalia/norvalia_store.h"
#include "envio/exportfile.h"

using db::CausaError;

namespace {

const QString kCuit = QStringLiteral("30712345678");
const QString kSinCifrado = QStringLiteral("NORVALIA_TEST_SERVER_SIN_CIFRADO");
const QString kSoloLegacy = QStringLiteral("NORVALIA_TEST_SERVER_SOLO_LEGACY");

// The union connection exactly as the program makes it from its settings.
void comoNorvalia(db::Database& d, const QString& nombre, const servidor::Conexion& c, bool compresion = true,
                  int plazoConexion = 15) {
    Settings s = Settings::defaults(QDir::tempPath());
    s.unionDatabase = nombre;
    s.unionUser = c.usuario;
    s.unionPassword = c.clave;
    s.unionCompression = compresion;
    s.unionConnectTimeout = plazoConexion;
    configurarBaseNorvalia(d, s);
}

// The way the connection was refused: its cause, and the error itself.
std::optional<db::DbError> rechazo(db::Database& d) {
    try {
        d.open();
    } catch (const db::DbError& e) {
        return e;
    }
    return std::nullopt;
}

// An office with a company, n employees and their lines of period 0324, ready to send.
class Oficina {
public:
    explicit Oficina(int n) {
        local.setDatabaseName(testdb::createLocalDatabase(tmp.path(), false));
        local.setParams({"user_name=sysdba"});
        local.open();
        generado::cargarLocal(local, kCuit, n);
    }
    envio::ResultadoEnvio enviar(db::Database& server) {
        db::Transaction texporta(local);
        norvalia::Conexion conexionUnion(server);
        norvalia::Transaccion Tnorvalia(conexionUnion);
        envio::OpcionesEnvio op;
        op.carpetaExporta = tmp.path();
        op.clave = envio::bytesDeTexto(envio::claveExportaPredeterminada());
        envio::AvisosEnvio av;
        av.progreso = [](const QString&) {};
        av.mensaje = [this](const QString& m) { mensajes << m; };
        av.sobrescribirLiquidacion = [] { return true; };
        return envio::EnvioPeriodo(texporta, Tnorvalia).enviar("0324", op, av);
    }
    QString enviadoLocal() const {
        return testdb::scalar(local.databaseName(), "select \"enviado\" from \"enviado\" where \"periodo\" = '0324'");
    }

    QTemporaryDir tmp;
    db::Database local;
    QStringList mensajes;
};

TEST(EnlaceNorvalia, TheUsualServerGivesAnEncryptedLinkCompressedAsTheSettingsSay) {
    SALTAR_SIN_SERVIDOR();
    const auto c = *servidor::desdeEntorno();
    servidor::BaseUnion base(c);
    for (const bool compresion : {true, false}) {
        db::Database d;
        comoNorvalia(d, base.conexion(), c, compresion);
        d.open();
        const db::LinkState link = d.linkState();
        EXPECT_TRUE(link.network);
        EXPECT_TRUE(link.encrypted);
        EXPECT_EQ(link.compressed, compresion);
        // What the server itself says of this connection.
        db::Transaction tr(d, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
        db::Statement st(d, tr);
        st.setSql(
            "select rdb$get_context('SYSTEM', 'WIRE_ENCRYPTED') as \"e\", "
            "rdb$get_context('SYSTEM', 'WIRE_COMPRESSED') as \"c\" from rdb$database");
        st.execute();
        EXPECT_EQ(st.field("e").asString(), "TRUE");
        EXPECT_EQ(st.field("c").asString(), compresion ? "TRUE" : "FALSE");
        st.close();
        tr.rollback();
        d.close();
    }
}

TEST(EnlaceNorvalia, CompressionIsOnUnlessTheSettingsTurnItOff) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("norvalia.ini");
    EXPECT_TRUE(Settings::load(dir.path()).unionCompression);
    for (const auto& [valor, esperado] : {std::pair{"0", false}, std::pair{"1", true}}) {
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("union/compresion", valor);
        }
        EXPECT_EQ(Settings::load(dir.path()).unionCompression, esperado) << valor;
    }
    db::Database d;
    configurarEnlaceNorvalia(d, false);
    EXPECT_TRUE(d.config().contains("WireCompression = false"));
    EXPECT_TRUE(d.config().contains("WireCrypt = Required"));
    EXPECT_TRUE(d.config().contains("AuthClient = Srp256, Srp"));
    EXPECT_TRUE(d.requiresEncryption());
}

// Servers that would take clear text: each one refused with its own cause, and a sending
// through the union connection leaves nothing on it.
struct Rechazante {
    QString variable;
    CausaError causa;
};

void PrintTo(const Rechazante& r, std::ostream* os) { *os << r.variable.toStdString(); }

class ServidorRechazado : public ::testing::TestWithParam<Rechazante> {};

TEST_P(ServidorRechazado, IsRefusedWithItsCauseAndTheSendingLeavesNothingOnIt) {
    const auto c = servidor::desdeEntorno(GetParam().variable);
    if (!c) GTEST_SKIP() << GetParam().variable.toStdString() << " no esta definido (scripts/test.sh lo inicia)";
    servidor::BaseUnion base(*c);

    // A client with Firebird's default settings connects and sends in clear: the danger is real.
    {
        db::Database confiado;
        confiado.setDatabaseName(base.conexion());
        confiado.setParams(c->params());
        confiado.open();
        const db::LinkState link = confiado.linkState();
        EXPECT_TRUE(link.network);
        EXPECT_FALSE(link.encrypted);
    }

    db::Database union_;
    comoNorvalia(union_, base.conexion(), *c);
    const auto e = rechazo(union_);
    ASSERT_TRUE(e.has_value()) << "the union connection opened on a server that takes clear text";
    EXPECT_EQ(db::causaDe(*e), GetParam().causa) << e->message().toStdString();
    EXPECT_FALSE(union_.isOpen());
    const QString mensaje = mensajeSinConexionNorvalia(*e);
    EXPECT_TRUE(mensaje.startsWith("No hay conexion con la base de Norvalia.\n" + db::fraseDeCausa(GetParam().causa)))
        << mensaje.toStdString();
    EXPECT_TRUE(mensaje.endsWith("\n\nDetalle:\n" + e->message().trimmed())) << mensaje.toStdString();

    // The sending opens the connection itself when it is closed: it stops there.
    Oficina oficina(20);
    const envio::ResultadoEnvio r = oficina.enviar(union_);
    EXPECT_EQ(r.fin, envio::FinEnvio::Error);
    ASSERT_EQ(oficina.mensajes.size(), 1);
    EXPECT_TRUE(oficina.mensajes[0].contains(db::fraseDeCausa(GetParam().causa))) << oficina.mensajes[0].toStdString();
    EXPECT_TRUE(oficina.mensajes[0].contains("No se guardo ningun dato del envio."))
        << oficina.mensajes[0].toStdString();
    for (const char* tabla : {"empresa", "legajos", "liqcoop", "registro"}) EXPECT_EQ(base.count(tabla), 0) << tabla;
    EXPECT_EQ(oficina.enviadoLocal(), "0");
}

INSTANTIATE_TEST_SUITE_P(Servidores, ServidorRechazado,
                         ::testing::Values(Rechazante{kSinCifrado, CausaError::SinCifrado},
                                           Rechazante{kSoloLegacy, CausaError::IngresoInseguro}),
                         [](const ::testing::TestParamInfo<Rechazante>& p) {
                             return p.index == 0 ? "SinCifrado" : "SoloLegacy";
                         });

// The program's own check, whatever the client library made of the settings: a connection that
// asks for nothing in particular still does not stay open over a clear link.
TEST(EnlaceNorvalia, TheConnectionItselfIsCheckedBeforeAnyStatement) {
    const auto c = servidor::desdeEntorno(kSinCifrado);
    if (!c) GTEST_SKIP() << kSinCifrado.toStdString() << " no esta definido (scripts/test.sh lo inicia)";
    servidor::BaseUnion base(*c);
    db::Database d;
    d.setDatabaseName(base.conexion());
    d.setParams(c->params());
    d.setRequireEncryption(true);
    const auto e = rechazo(d);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(db::causaDe(*e), CausaError::SinCifrado);
    EXPECT_TRUE(e->message().contains("WIRE_ENCRYPTED")) << e->message().toStdString();
    EXPECT_FALSE(d.isOpen());
}

// A file opened in process has no link to encrypt: the demo union database still opens.
TEST(EnlaceNorvalia, AFileOpenedInProcessPasses) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    db::Database d;
    d.setDatabaseName(testdb::createUnionDatabase(dir.path()));
    d.setParams({"user_name=sysdba"});
    configurarEnlaceNorvalia(d, true);
    d.open();
    EXPECT_FALSE(d.linkState().network);
    d.close();
}

// Every refused connection the user can meet names its own cause.
TEST(EnlaceNorvalia, RefusedConnectionsEachNameTheirCause) {
    SALTAR_SIN_SERVIDOR();
    const auto c = *servidor::desdeEntorno();
    servidor::BaseUnion base(c);
    std::set<QString> frases;
    const auto probar = [&](const char* caso, db::Database& d, CausaError esperada) {
        const auto e = rechazo(d);
        ASSERT_TRUE(e.has_value()) << caso;
        EXPECT_EQ(db::causaDe(*e), esperada) << caso << ": " << e->message().toStdString();
        frases.insert(db::fraseDeCausa(esperada));
    };
    {
        servidor::Conexion mala = c;
        mala.clave = "incorrecta";
        db::Database d;
        comoNorvalia(d, base.conexion(), mala);
        probar("wrong password", d, CausaError::UsuarioOClave);
    }
    {
        db::Database d;
        comoNorvalia(d, base.conexionPorPuerto(servidor::puertoLibre()), c);
        probar("nothing listens", d, CausaError::ServidorInaccesible);
    }
    {
        // The server takes the connection and never answers within the time given.
        servidor::Relevo relevo(servidor::puertoDelServidor(c));
        relevo.retener();
        db::Database d;
        comoNorvalia(d, base.conexionPorPuerto(relevo.puerto()), c, true, 1);
        probar("no answer", d, CausaError::SinRespuesta);
        relevo.soltar();
    }
    EXPECT_EQ(frases.size(), 3u);
}

// What a listener between the office and the union reads: no CUIL of the sending. Compression
// off, so that only the encryption hides them; on a server that takes clear text the same
// capture does show them.
TEST(EnlaceNorvalia, TheBytesOnTheWireHoldNoCuilOfTheSending) {
    SALTAR_SIN_SERVIDOR();
    constexpr int n = 30;
    const auto sinCuil = [](const QByteArray& capturado) {
        EXPECT_GT(capturado.size(), 10000) << "the relay saw the sending";
        for (int i = 0; i < n; ++i)
            if (capturado.contains(generado::cuil(i).toLatin1())) return false;
        return !capturado.contains(kCuit.toLatin1());
    };
    {
        const auto c = *servidor::desdeEntorno();
        servidor::BaseUnion base(c);
        servidor::Relevo relevo(servidor::puertoDelServidor(c));
        Oficina oficina(n);
        db::Database server;
        comoNorvalia(server, base.conexionPorPuerto(relevo.puerto()), c, false);
        ASSERT_EQ(oficina.enviar(server).fin, envio::FinEnvio::Completo) << oficina.mensajes.join('\n').toStdString();
        EXPECT_EQ(base.count("liqcoop"), n);
        EXPECT_TRUE(sinCuil(relevo.enviadoPorClientes()));
        server.close();
    }
    const auto claro = servidor::desdeEntorno(kSinCifrado);
    if (!claro) return;
    servidor::BaseUnion base(*claro);
    servidor::Relevo relevo(servidor::puertoDelServidor(*claro));
    Oficina oficina(n);
    db::Database server;
    server.setDatabaseName(base.conexionPorPuerto(relevo.puerto()));
    server.setParams(claro->params());
    ASSERT_EQ(oficina.enviar(server).fin, envio::FinEnvio::Completo) << oficina.mensajes.join('\n').toStdString();
    EXPECT_FALSE(sinCuil(relevo.enviadoPorClientes())) << "the capture reads clear text";
    server.close();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    testdb::initEmbedded();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
