// Two offices' programs, each a process of its own with its own local database, send the
// same company's period to the union's server at the same moment. Whatever the order in
// which the server takes their requests, the server ends with one company row and one set
// of the period's lines, those of a sending that completed; a sending that did not complete
// says that another one is in progress and keeps nothing on its side.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <iostream>
#include <memory>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "server_support.h"
#include "support/testdb.h"
#include "envio/envio.h"
#include "norvalia/norvalia_store.h"
#include "envio/exportfile.h"

using namespace envio;

namespace {

// In this mode the test program is one office's program sending the period: the variable
// holds the folder of its local database and export files.
constexpr const char* kComoEmisor = "NORVALIA_PRUEBA_EMISOR";
// The server database both send to, and the files that line up their start.
constexpr const char* kServidor = "NORVALIA_PRUEBA_EMISOR_SERVIDOR";
constexpr const char* kLargada = "NORVALIA_PRUEBA_EMISOR_LARGADA";  // written by the test: start now

const QString kPeriodo = QStringLiteral("0324");
const QDate kHoy(2024, 4, 10);
const QString kCuit = QStringLiteral("30712345678");
const QString kExito = QStringLiteral("Datos enviados a NORVALIA con exito.");
const QString kOtroEnvio = QStringLiteral(
    "Otro envio de esta cooperativa a NORVALIA esta en curso en este momento.\n"
    "No se guardo ningun dato del envio. Intentelo nuevamente en unos minutos.\n"
    "Si un envio anterior quedo cortado (se cerro el programa o se corto la conexion), "
    "el servidor de NORVALIA libera por si solo sus datos en unos minutos.");

const char* kLocal = R"SQL(
insert into "empresa" values ('30712345678 ', 'COOP TEST', 'CALLE 1', 'CAB', '4444', 'a@b.c');
insert into "legajos" values ('20123456789', 'PEREZ JUAN', 0, 'DNI', '12345678', '1980-01-31', 'CAB', 0, null, 1, 1,
  'DOM 1', '555', null, '2020-02-01', -1, 'p@x', 'CBU1', '15', '502/07', 'ED1', 'DL1', 'LPL', 'TL1', 'ML1');
insert into "legajos" values ('27234567890', 'GOMEZ ANA', 0, 'DNI', '23456789', null, 'LPL', 0, 2, 0, 1,
  'DOM 2', '', '2024-03-31', null, 1, '', '', '', '502/07', '', '', '', '', '');
insert into "liquidacion" values ('0324', '20123456789', 500, 20, 0, 5, 0, 0);
insert into "liquidacion" values ('0324', '27234567890', 1000.5, 0, 15.0075, 0, -1.25, 0);
insert into "enviado" values ('0324', '2024-04-01', 0, 0, null, 0, 0);
)SQL";

QString archivoListo(const QString& carpeta) { return QDir(carpeta).filePath("listo"); }
QString archivoResultado(const QString& carpeta) { return QDir(carpeta).filePath("resultado.json"); }

// The sender: connects as the program does (read committed, no wait, on both sides), says
// it is ready, waits for the start and sends, then writes how it ended for the test.
int comoEmisor(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString carpeta = qEnvironmentVariable(kComoEmisor);
    const auto c = servidor::desdeEntorno();
    if (!c) return 2;
    db::Database local, server;
    local.setDatabaseName(QDir(carpeta).filePath("norvalia.fdb"));
    local.setParams({"user_name=sysdba"});
    local.open();
    server.setDatabaseName(qEnvironmentVariable(kServidor));
    server.setParams(c->params());
    server.open();
    db::Transaction texporta(local, db::Transaction::readCommitted());
    norvalia::Conexion conexionUnion(server);
    norvalia::Transaccion Tnorvalia(conexionUnion, db::TransactionOptions::readCommitted());

    QFile listo(archivoListo(carpeta));
    if (!listo.open(QIODevice::WriteOnly)) return 3;
    listo.close();
    const QString largada = qEnvironmentVariable(kLargada);
    QDeadlineTimer plazo(60000);
    while (!QFile::exists(largada)) {
        if (plazo.hasExpired()) return 4;
        QThread::usleep(200);
    }

    OpcionesEnvio op;
    op.carpetaExporta = carpeta;
    op.clave = bytesDeTexto(claveExportaPredeterminada());
    op.hoy = kHoy;
    QJsonArray mensajes;
    AvisosEnvio av;
    av.progreso = [](const QString&) {};
    av.mensaje = [&mensajes](const QString& m) { mensajes.append(m); };
    av.sobrescribirLiquidacion = [] { return true; };  // the user answers "Si"
    const ResultadoEnvio r = EnvioPeriodo(texporta, Tnorvalia).enviar(kPeriodo, op, av);

    QFile out(archivoResultado(carpeta));
    if (!out.open(QIODevice::WriteOnly)) return 5;
    out.write(QJsonDocument(QJsonObject{{"fin", int(r.fin)}, {"mensajes", mensajes}}).toJson());
    return 0;
}

// One office: its folder (local database, export files, the sender's files) and what its
// sending writes on the server, told apart from the other office's by names and salaries.
struct Oficina {
    QTemporaryDir carpeta;
    QString localPath;
    std::vector<QStringList> legajos;  // legajo, nombre
    std::vector<QStringList> lineas;   // cuil, sueldo
    std::unique_ptr<QProcess> proceso;
    std::optional<FinEnvio> fin;
    QStringList mensajes;

    QString enviado() const {
        return testdb::scalar(localPath, "select \"enviado\" from \"enviado\" where \"periodo\" = '0324'");
    }
    QStringList archivos() const { return QDir(carpeta.path()).entryList({"*.nrv", "*.tmp"}, QDir::Files); }
};

class EnvioDosProcesos : public ::testing::Test {
protected:
    void SetUp() override {
        const auto c = servidor::desdeEntorno();
        if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)";
        base = std::make_unique<servidor::BaseUnion>(*c);
        for (size_t i = 0; i < oficinas.size(); ++i) {
            Oficina& o = oficinas[i];
            ASSERT_TRUE(o.carpeta.isValid());
            o.localPath = testdb::createLocalDatabase(o.carpeta.path());
            testdb::exec(o.localPath, kLocal);
            const QString prefijo = i == 0 ? QString() : QStringLiteral("OTRO ");
            testdb::exec(o.localPath, QStringLiteral("update \"legajos\" set \"nombre\" = '%1' || \"nombre\";"
                                                     "update \"liquidacion\" set \"sueldo\" = \"sueldo\" + %2")
                                          .arg(prefijo)
                                          .arg(i));
            o.legajos = {{"12345678", prefijo + "PEREZ JUAN"}, {"23456789", prefijo + "GOMEZ ANA"}};
            o.lineas = {{"20123456789", QString::number(500 + i)},
                        {"27234567890", QString::number(1000.5 + double(i))}};
        }
    }

    void TearDown() override {
        for (Oficina& o : oficinas)
            if (o.proceso && o.proceso->state() != QProcess::NotRunning) {
                o.proceso->kill();
                o.proceso->waitForFinished(5000);
            }
    }

    // Both senders started, connected and waiting; then both let go at once.
    void enviarALaVez(const QString& largada) {
        for (Oficina& o : oficinas) {
            QFile::remove(archivoListo(o.carpeta.path()));
            QFile::remove(archivoResultado(o.carpeta.path()));
            o.fin.reset();
            o.mensajes.clear();
            o.proceso = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kComoEmisor, o.carpeta.path());
            env.insert(kServidor, base->conexion());
            env.insert(kLargada, largada);
            o.proceso->setProcessEnvironment(env);
            o.proceso->setProgram(QCoreApplication::applicationFilePath());
            o.proceso->setProcessChannelMode(QProcess::ForwardedChannels);
            o.proceso->start();
            ASSERT_TRUE(o.proceso->waitForStarted(30000));
        }
        QDeadlineTimer plazo(60000);
        for (Oficina& o : oficinas) {
            while (!QFile::exists(archivoListo(o.carpeta.path())) && o.proceso->state() == QProcess::Running &&
                   !plazo.hasExpired())
                QThread::msleep(1);
            ASSERT_TRUE(QFile::exists(archivoListo(o.carpeta.path()))) << "a sender never got ready";
        }
        QFile go(largada);
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        go.close();
        for (Oficina& o : oficinas) {
            ASSERT_TRUE(o.proceso->waitForFinished(60000)) << "a sender did not end";
            ASSERT_EQ(o.proceso->exitStatus(), QProcess::NormalExit);
            ASSERT_EQ(o.proceso->exitCode(), 0);
            QFile f(archivoResultado(o.carpeta.path()));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QJsonObject r = QJsonDocument::fromJson(f.readAll()).object();
            o.fin = FinEnvio(r.value("fin").toInt());
            for (const auto& m : r.value("mensajes").toArray()) o.mensajes << m.toString();
        }
    }

    std::unique_ptr<servidor::BaseUnion> base;
    std::array<Oficina, 2> oficinas;

    void rondas();
};

TEST_F(EnvioDosProcesos, OneCompanyRowAndOneSetOfLinesWhateverTheOrder) { rondas(); }

// The union's own server may lack the unique key on the CUIT: still one company row.
TEST_F(EnvioDosProcesos, WithoutTheServersUniqueKeyStillOneCompanyRow) {
    base->exec("alter table \"empresa\" drop constraint \"uq_empresa_cuit\"");
    rondas();
}

void EnvioDosProcesos::rondas() {
    struct Caso {
        const char* nombre;
        bool registrada;        // the server knows the company already
        bool lineasAnteriores;  // and holds lines of the period from an earlier sending
    };
    const Caso casos[] = {
        {"new company", false, false},
        {"registered company", true, false},
        {"registered company with earlier lines", true, true},
    };
    constexpr int kVueltas = 3;
    QTemporaryDir largadas;
    ASSERT_TRUE(largadas.isValid());
    int vuelta = 0;
    for (int n = 0; n < kVueltas; ++n) {
        for (const Caso& c : casos) {
            ++vuelta;
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(c.nombre).arg(n + 1).toStdString());
            base->exec(
                "delete from \"registro\"; delete from \"liqcoop\"; delete from \"legajos\"; "
                "delete from \"empresa\"");
            if (c.registrada)
                base->exec(
                    "insert into \"empresa\" values (3, 'COOP TEST', '', '', '', '', '30712345678', '', 0, "
                    "'1899-12-30')");
            if (c.lineasAnteriores)
                base->exec("insert into \"liqcoop\" values (3, '0324', '20123456789', 1, 1, 1, 1, 1, '2024-04-01')");
            for (Oficina& o : oficinas) {
                testdb::exec(o.localPath, "update \"enviado\" set \"enviado\" = 0, \"fecha_envio\" = '2024-04-01'");
                for (const QString& a : o.archivos()) QFile::remove(QDir(o.carpeta.path()).filePath(a));
            }

            enviarALaVez(largadas.filePath(QString::number(vuelta)));
            if (HasFatalFailure()) return;

            std::vector<const Oficina*> completas;
            for (const Oficina& o : oficinas) {
                const std::string quien = o.localPath.toStdString();
                if (*o.fin == FinEnvio::Completo) {
                    completas.push_back(&o);
                    EXPECT_EQ(o.mensajes, QStringList{kExito}) << quien;
                    EXPECT_EQ(o.enviado(), "1") << quien;
                    EXPECT_EQ(o.archivos(), QStringList{kCuit + "p0324.nrv"}) << quien;
                } else {
                    EXPECT_EQ(int(*o.fin), int(FinEnvio::Error)) << quien << ": " << o.mensajes.join("|").toStdString();
                    EXPECT_EQ(o.mensajes, QStringList{kOtroEnvio}) << quien;
                    EXPECT_EQ(o.enviado(), "0") << quien;
                    EXPECT_TRUE(o.archivos().isEmpty()) << quien << ": " << o.archivos().join(",").toStdString();
                }
            }
            const int completos = int(completas.size());
            std::cout << "[ outcome  ] " << c.nombre << ", round " << n + 1 << ": " << completos
                      << " of 2 sendings completed" << std::endl;
            ASSERT_GE(completos, 1) << "one of two sendings at once always gets through";

            // The server: the company once, each sending that completed logged once, and
            // the employees and the period's lines of one sending that completed (the
            // later one when the two did not overlap and both went through).
            EXPECT_EQ(base->count("empresa", "\"cuit\" = '30712345678'"), 1);
            EXPECT_EQ(base->count("empresa"), 1);
            EXPECT_EQ(base->count("registro", "\"cuit\" = '30712345678' and \"periodo\" = '03/2024'"), completos);
            EXPECT_EQ(base->count("registro"), completos);
            const auto legajos = base->rows("select \"legajo\", \"nombre\" from \"legajos\" order by 1");
            const auto lineas = base->rows("select \"cuil\", \"sueldo\" from \"liqcoop\" order by 1");
            const Oficina* deQuien = nullptr;
            for (const Oficina* o : completas)
                if (o->lineas == lineas) deQuien = o;
            ASSERT_NE(deQuien, nullptr) << "the period's lines on the server are not those of one completed sending: "
                                        << ::testing::PrintToString(lineas);
            EXPECT_EQ(legajos, deQuien->legajos) << "employees and lines come from the same sending";
            EXPECT_EQ(base->count("liqcoop", "\"empresa\" <> (select \"codigo\" from \"empresa\")"), 0);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kComoEmisor)) return comoEmisor(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
