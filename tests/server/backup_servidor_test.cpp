// "Backup" of a company on the office's server travels as the program's own connections do:
// encrypted, Srp only. Against real servers on loopback: a server that would take clear text, or
// only the legacy login, is refused with its cause and no file is left (the manual and the
// automatic backup alike); the usual server gives a complete backup, and a listener between
// the program and the server reads no name nor CUIL of the company.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "backup/backup.h"
#include "backup/backup_automatico.h"
#include "backup/backup_servidor.h"
#include "core/empresa_abierta.h"
#include "core/empresa_servidor.h"
#include "core/settings.h"
#include "data/dberror.h"
#include "data/embedded.h"
#include "modal/modal.h"
#include "periodo_generado.h"
#include "server_support.h"
#include "support/testdb.h"

using db::CausaError;

namespace {

const QString kCuit = QStringLiteral("30712345679");
constexpr int kLegajos = 30;

// A company database on a server, with kLegajos employees and their lines, opened as the program
// opens it: the backup settings come from the open company in the list.
class EmpresaEnServidor {
public:
    explicit EmpresaEnServidor(const servidor::Conexion& c)
        : conexion(c), base(c, {QStringLiteral("local_schema.sql"), QStringLiteral("local_seed.sql")}) {
        base.exec(QStringLiteral("delete from \"empresa\";"));
        db::Database d;
        d.setDatabaseName(base.conexion());
        d.setParams(c.params());
        d.open();
        generado::cargarLocal(d, kCuit, kLegajos);
        d.close();
    }
    ~EmpresaEnServidor() {
        empresa_abierta::fijarLista({}, QString());
        empresa_abierta::fijarActual(-1);
    }

    // The settings "Backup" reads with this company open, reached through `puerto`.
    backup::BackupConfig abrir(int puerto) {
        const QString nombre = base.conexionPorPuerto(puerto);
        Settings s = Settings::defaults(tmp.path());
        s.localDatabase = nombre;
        s.backupFolder = tmp.filePath(QStringLiteral("bkp"));
        Settings::setCurrent(s);
        empresa_abierta::fijarLista({{nombre, kCuit, QString(), conexion.usuario, conexion.clave}},
                                    tmp.filePath(QStringLiteral("norvalia.ini")));
        empresa_abierta::fijarActual(0);
        return backup::BackupConfig::fromSettings();
    }

    // Everything in the backup folder and below it: what a failed backup must not leave.
    QStringList dejado() const {
        QStringList out;
        const QDir bkp(tmp.filePath(QStringLiteral("bkp")));
        for (const QString& n : bkp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            const QFileInfo f(bkp.filePath(n));
            if (f.isDir() && QDir(f.filePath()).isEmpty()) continue;  // the empty folders it makes
            out << n;
        }
        return out;
    }

    servidor::Conexion conexion;
    servidor::BaseUnion base;
    QTemporaryDir tmp;
};

// Whether bytes a listener read hold any name or CUIL of the company.
bool muestraDatos(const QByteArray& capturado) {
    for (int i = 0; i < kLegajos; ++i)
        if (capturado.contains(generado::cuil(i).toLatin1()) || capturado.contains(generado::nombre(i).toUtf8()))
            return true;
    return capturado.contains(kCuit.toLatin1());
}

// gbak as Firebird's defaults run it, with the login alone: what "Backup" must never be.
bool gbakConfiado(const servidor::Conexion& c, const QString& nombre, const QString& archivo) {
    QProcess p;
    QProcessEnvironment env = db::embeddedEnvironment();
    env.insert(QStringLiteral("ISC_USER"), c.usuario);
    env.insert(QStringLiteral("ISC_PASSWORD"), c.clave);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(backup::locateGbak(QString()), {QStringLiteral("-b"), nombre, archivo});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct Rechazante {
    QString variable;
    CausaError causa;
};

void PrintTo(const Rechazante& r, std::ostream* os) { *os << r.variable.toStdString(); }

class BackupRechazado : public ::testing::TestWithParam<Rechazante> {
protected:
    void SetUp() override {
        modal::setResponder([](const modal::Request&) { return 0; });
    }
    void TearDown() override { modal::clearResponder(); }
};

TEST_P(BackupRechazado, IsRefusedWithItsCauseAndLeavesNoFile) {
    const auto c = servidor::desdeEntorno(GetParam().variable);
    if (!c) GTEST_SKIP() << GetParam().variable.toStdString() << " no esta definido (scripts/test.sh lo inicia)";
    EmpresaEnServidor empresa(*c);

    // Firebird's defaults take this server, and the company travels in clear: the danger is real.
    {
        servidor::Relevo relevo(servidor::puertoDelServidor(*c));
        ASSERT_TRUE(gbakConfiado(*c, empresa.base.conexionPorPuerto(relevo.puerto()),
                                 empresa.tmp.filePath(QStringLiteral("confiado.fbk"))));
        EXPECT_TRUE(muestraDatos(relevo.recibidoPorClientes())) << "the capture reads clear text";
    }

    servidor::Relevo relevo(servidor::puertoDelServidor(*c));
    const backup::BackupConfig config = empresa.abrir(relevo.puerto());
    const QString frase = db::fraseDeCausa(GetParam().causa);

    modal::clearLog();
    hacerBackup(nullptr, config);
    ASSERT_EQ(modal::log().size(), 1u);
    const QString mensaje = modal::log().front().text;
    EXPECT_TRUE(mensaje.startsWith(QString::fromLatin1(backup::kBackupFallido) + QLatin1Char('\n') + frase))
        << mensaje.toStdString();
    EXPECT_FALSE(QFileInfo::exists(config.backupFile()));

    // The automatic backup at the exit takes the same road.
    const automaticos::Resultado r = automaticos::hacer(config);
    EXPECT_FALSE(r.hecho);
    EXPECT_TRUE(r.motivo.contains(frase)) << r.motivo.toStdString();
    EXPECT_TRUE(empresa.dejado().isEmpty()) << empresa.dejado().join(QLatin1Char(' ')).toStdString();

    // Neither the login's legacy hash nor any of the company's data crossed the link.
    EXPECT_FALSE(relevo.enviadoPorClientes().contains("Legacy_Auth"));
    EXPECT_FALSE(muestraDatos(relevo.recibidoPorClientes()));

    // gbak itself, with the root it is given and without the program's check first, refuses
    // the link too, and its text names the same cause.
    db::Database oficina;
    empresa_servidor::configurar(oficina, empresa_abierta::lista().front());
    const QString carpeta = empresa.tmp.filePath(QStringLiteral("solo_gbak"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    backup::BackupConfig solo = config;
    solo.clientRoot = backup_servidor::escribirRaiz(carpeta, oficina.config()).raiz;
    ASSERT_FALSE(solo.clientRoot.isEmpty());
    const QString archivo = QDir(carpeta).filePath(QStringLiteral("solo.fbk"));
    const backup::ToolResult gbak =
        backup::runGbak(solo, backup::backupParameters(solo.user, solo.databaseFile, archivo));
    EXPECT_FALSE(gbak.ok);
    EXPECT_EQ(db::causaDeGbak(gbak.output, false), GetParam().causa) << gbak.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(archivo));
}

INSTANTIATE_TEST_SUITE_P(
    Servidores, BackupRechazado,
    ::testing::Values(Rechazante{QStringLiteral("NORVALIA_TEST_SERVER_SIN_CIFRADO"), CausaError::SinCifrado},
                      Rechazante{QStringLiteral("NORVALIA_TEST_SERVER_SOLO_LEGACY"), CausaError::IngresoInseguro}),
    [](const ::testing::TestParamInfo<Rechazante>& p) { return p.index == 0 ? "SinCifrado" : "SoloLegacy"; });

// The office's own server: the backup is complete (it restores with every employee), and what
// crossed the link, both ways, holds no name nor CUIL.
TEST(BackupServidor, TheOfficeServerGivesACompleteBackupThatNoListenerReads) {
    const auto c = servidor::desdeEntorno(QStringLiteral("NORVALIA_TEST_SERVER_OFICINA"));
    if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER_OFICINA no esta definido (scripts/test.sh lo inicia)";
    EmpresaEnServidor empresa(*c);
    servidor::Relevo relevo(servidor::puertoDelServidor(*c));
    const backup::BackupConfig config = empresa.abrir(relevo.puerto());
    modal::setResponder([](const modal::Request&) { return 0; });
    modal::clearLog();
    hacerBackup(nullptr, config);
    modal::clearResponder();
    ASSERT_EQ(modal::log().size(), 1u);
    EXPECT_TRUE(modal::log().front().text.startsWith(QStringLiteral("Backup realizado con Exito")))
        << modal::log().front().text.toStdString();

    const QByteArray recibido = relevo.recibidoPorClientes();
    EXPECT_GT(recibido.size(), 10000) << "the relay carried the backup";
    EXPECT_FALSE(muestraDatos(recibido));
    EXPECT_FALSE(muestraDatos(relevo.enviadoPorClientes()));

    // What the file holds: the company and every employee.
    backup::BackupConfig local;
    local.gbak = config.gbak;
    local.programDir = empresa.tmp.path();
    local.user = QStringLiteral("SYSDBA");
    const QString restaurada = empresa.tmp.filePath(QStringLiteral("restaurada.fdb"));
    const backup::ToolResult r =
        backup::runGbak(local, backup::restoreParameters(local.user, config.backupFile(), restaurada));
    ASSERT_TRUE(r.ok) << r.output.toStdString();
    EXPECT_EQ(testdb::scalar(restaurada, QStringLiteral("select count(*) from \"legajos\"")),
              QString::number(kLegajos));
    EXPECT_EQ(testdb::scalar(restaurada, QStringLiteral("select \"cuit\" from \"empresa\"")), kCuit);
}

// The automatic backup names a file by the CUIT it reads from a local database; a database on
// a server is never opened that way, with the local engine's login and no link rules.
TEST(BackupServidor, TheCuitOfAServerDatabaseIsNotReadWithTheLocalLogin) {
    const auto c = servidor::desdeEntorno(QStringLiteral("NORVALIA_TEST_SERVER_OFICINA"));
    if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER_OFICINA no esta definido (scripts/test.sh lo inicia)";
    EmpresaEnServidor empresa(*c);
    servidor::Relevo relevo(servidor::puertoDelServidor(*c));
    EXPECT_EQ(automaticos::cuitDeLaBase(empresa.base.conexionPorPuerto(relevo.puerto())), "00000000000");
    EXPECT_TRUE(relevo.enviadoPorClientes().isEmpty()) << relevo.enviadoPorClientes().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    testdb::initEmbedded();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
