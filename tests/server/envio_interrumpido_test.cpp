// A sending cut off at each of its stages, by SIGKILL or by SIGTERM. The sending runs in a
// process of its own with the send window and the program's own signal handling, on a link to
// the union's server through a relay the test holds; then the program itself starts on the
// same local database. Whatever the stage, afterwards the union's server and the local mark,
// history and export file agree: the server keeps a sending exactly when the local side
// records it. SIGTERM while the union's commit waits on a frozen link ends the process at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <utility>

#include "app/menu.h"
#include "plataforma/signals.h"
#include "app/window_registry.h"
#include "plataforma/interrupcion.h"
#include "core/modulo_database.h"
#include "core/modulo_norvalia.h"
#include "core/settings.h"
#include "data/database.h"
#include "data/transaction.h"
#include "modal/modal.h"
#include "server_support.h"
#include "support/testdb.h"
#include "envio/envio.h"
#include "envio/exporta.h"
#include "envio/exportfile.h"
#include "norvalia/norvalia_store.h"

namespace {

// In this mode the test program is the sending's process: the variable names the program's
// folder (local database, settings, export folder), the other one where it stops.
constexpr const char* kComoEmisor = "NORVALIA_PRUEBA_INTERRUMPIDO";
constexpr const char* kParada = "NORVALIA_PRUEBA_INTERRUMPIDO_PARADA";

const QString kPeriodo = QStringLiteral("0324");
const QString kCuit = QStringLiteral("30712345678");

const char* kLocal = R"SQL(
insert into "empresa" values ('30712345678', 'COOP TEST', 'CALLE 1', 'CAB', '4444', 'a@b.c');
insert into "legajos" values ('20123456789', 'PEREZ JUAN', 0, 'DNI', '12345678', '1980-01-31', 'CAB', 0, null, 1, 1,
  'DOM 1', '555', null, '2020-02-01', -1, 'p@x', 'CBU1', '15', '502/07', 'ED1', 'DL1', 'LPL', 'TL1', 'ML1');
insert into "legajos" values ('27234567890', 'GOMEZ ANA', 0, 'DNI', '23456789', null, 'LPL', 0, 2, 0, 1,
  'DOM 2', '', '2024-03-31', null, 1, '', '', '', '502/07', '', '', '', '', '');
insert into "liquidacion" values ('0324', '20123456789', 500, 20, 0, 5, 0, 0);
insert into "liquidacion" values ('0324', '27234567890', 1000.5, 0, 15.0075, 0, -1.25, 0);
insert into "enviado" values ('0324', '2024-04-01', 38.7575, 0, null, 0, 0);
)SQL";

// Where the sending stops for the test: once every row is on the server (not committed yet),
// or as its commit stage begins.
enum class Parada { Filas, Confirmando };

QString archivoParado(const QString& dir) { return QDir(dir).filePath("parado"); }
QString archivoSeguir(const QString& dir) { return QDir(dir).filePath("seguir"); }
QString archivoMensajes(const QString& dir) { return QDir(dir).filePath("mensajes-envio.txt"); }

void tocar(const QString& archivo) {
    QFile f(archivo);
    if (f.open(QIODevice::WriteOnly)) f.close();
}

// Calls a function once, when the widget it watches is disabled.
class AlDeshabilitar : public QObject {
public:
    AlDeshabilitar(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::EnabledChange && !static_cast<QWidget*>(o)->isEnabled() && f_)
            std::exchange(f_, nullptr)();
        return false;
    }

private:
    std::function<void()> f_;
};

// The sending's process: the program's windows and signal handling on the folder's settings.
// It sends the period from the send window, stops where it is told and says so with a file;
// at the rows it waits there for a signal, at the commit stage for the test's word to go on.
int comoEmisor(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString dir = qEnvironmentVariable(kComoEmisor);
    const Parada parada = qEnvironmentVariable(kParada) == "filas" ? Parada::Filas : Parada::Confirmando;
    testdb::initEmbedded();
    Settings::setCurrent(Settings::load(dir));
    QFile mensajes(archivoMensajes(dir));
    if (!mensajes.open(QIODevice::WriteOnly | QIODevice::Append)) return 2;
    modal::setResponder([&mensajes](const modal::Request& r) {
        mensajes.write((r.text + "\n--\n").toUtf8());
        mensajes.flush();
        return 0;  // "Si" to replacing the server's lines of the period
    });
    DataModule1 = new TDataModule1;
    DataModule1->ibd1.setDatabaseName(QDir(dir).filePath("norvalia.fdb"));
    DataModule1->ibd1.open();
    DataModule2 = new TDataModule2;
    QPointer<TFmenu> menu = Fmenu = new TFmenu;
    windows::liberarAlCerrar(menu);
    QObject::connect(menu, &QObject::destroyed, &app, &QCoreApplication::quit);
    senales::instalar([&menu] {
        if (menu) menu->salirPorSenal();
    });

    QTimer::singleShot(0, menu, [&] {
        menu->EnviarInformacion1Click();
        QPointer<TFexporta> w = qobject_cast<TFexporta*>(menu->findChildWindow("Fexporta"));
        if (!w) {
            QCoreApplication::exit(4);
            return;
        }
        w->periodo->setText(kPeriodo);
        if (parada == Parada::Filas) {
            QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, w, [dir](int valor) {
                static bool parado = false;
                if (valor == 0 || std::exchange(parado, true)) return;
                tocar(archivoParado(dir));
                QDeadlineTimer plazo(60000);
                while (!interrupcion::solicitada() && !plazo.hasExpired()) QThread::msleep(5);
            });
        } else {
            new AlDeshabilitar(w->Button3, [dir] {
                tocar(archivoParado(dir));
                QDeadlineTimer plazo(60000);
                while (!QFile::exists(archivoSeguir(dir)) && !plazo.hasExpired()) QThread::msleep(5);
            });
        }
        w->Button1Click();
    });
    const int rc = app.exec();
    delete menu;
    Fmenu = nullptr;
    delete DataModule2;
    DataModule2 = nullptr;
    delete DataModule1;
    DataModule1 = nullptr;
    return rc;
}

// How the link behaves from the stop on.
enum class Enlace {
    Normal,
    Congelado,         // holds the commit: the server never sees it while the process lives
    RespuestaPerdida,  // the commit reaches the server, its answer never comes back
};
// What the held link does once the process has ended.
enum class Despues { Nada, Cortar, Soltar };

struct Caso {
    const char* nombre;
    bool reenvio;  // the period was sent before: this sending replaces it
    int senal;
    Parada parada;
    Enlace enlace;
    Despues despues;
    bool recibido;  // the union's server keeps this sending in the end
};

// Each stage by each signal, for a first sending and for a resend. The stages: every row
// written on the server but not committed; the server's commit held by a frozen link and then
// lost (the server rolls back) or let through after the process ended (the server commits
// late); the server committed and its answer lost, the local side not committed yet.
std::vector<Caso> casos() {
    struct Etapa {
        const char* nombre;
        Parada parada;
        Enlace enlace;
        Despues despues;
        bool recibido;
    };
    const Etapa etapas[] = {
        {"rows_sent", Parada::Filas, Enlace::Normal, Despues::Nada, false},
        {"commit_held_then_cut", Parada::Confirmando, Enlace::Congelado, Despues::Cortar, false},
        {"commit_held_then_passed", Parada::Confirmando, Enlace::Congelado, Despues::Soltar, true},
        {"union_committed_answer_lost", Parada::Confirmando, Enlace::RespuestaPerdida, Despues::Nada, true},
    };
    static std::vector<std::string> nombres;
    std::vector<Caso> out;
    for (const bool reenvio : {false, true})
        for (const int senal : {SIGKILL, SIGTERM})
            for (const Etapa& e : etapas) {
                nombres.push_back(std::string(reenvio ? "Resend_" : "First_") +
                                  (senal == SIGKILL ? "SIGKILL_" : "SIGTERM_") + e.nombre);
                out.push_back({nullptr, reenvio, senal, e.parada, e.enlace, e.despues, e.recibido});
            }
    for (size_t i = 0; i < out.size(); ++i) out[i].nombre = nombres[i].c_str();
    return out;
}

class EnvioInterrumpido : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override {
        const auto c = servidor::desdeEntorno();
        if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)";
        conexion = *c;
        testdb::initEmbedded();
        base = std::make_unique<servidor::BaseUnion>(conexion);
        relevo = std::make_unique<servidor::Relevo>(servidor::puertoDelServidor(conexion));
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.filePath("programa");
        exporta = tmp.filePath("exporta");
        ASSERT_TRUE(QDir().mkpath(dir) && QDir().mkpath(exporta) && QDir().mkpath(tmp.filePath("home")));
        local = testdb::createLocalDatabase(dir);
        testdb::exec(local, kLocal);
        ASSERT_TRUE(QFile::copy(QString(NORVALIA_BINARY_DIR) + "/norvalia", dir + "/norvalia"));
        QFile ini(dir + "/norvalia.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            QStringLiteral("[union]\ndatabase=%1\nuser=%2\npassword=%3\n[backup]\nfolder=%4\n[export]\nfolder=%5\n")
                .arg(base->conexionPorPuerto(relevo->puerto()), conexion.usuario, conexion.clave, tmp.filePath("bkp"),
                     exporta)
                .toUtf8());
    }

    void TearDown() override {
        if (proceso && proceso->state() != QProcess::NotRunning) {
            proceso->kill();
            proceso->waitForFinished(30000);
        }
    }

    // A completed sending, in this process, straight to the server: the one a resend replaces.
    void enviarAntes() {
        db::Database l, s;
        l.setDatabaseName(local);
        l.setParams({"user_name=sysdba"});
        l.open();
        s.setDatabaseName(base->conexion());
        s.setParams(conexion.params());
        s.open();
        {
            db::Transaction texporta(l, db::Transaction::readCommitted());
            norvalia::Conexion cs(s);
            norvalia::Transaccion tn(cs, db::TransactionOptions::readCommitted());
            envio::OpcionesEnvio op;
            op.carpetaExporta = exporta;
            op.clave = envio::bytesDeTexto(envio::claveExportaPredeterminada());
            QStringList mensajes;
            envio::AvisosEnvio av;
            av.progreso = [](const QString&) {};
            av.mensaje = [&mensajes](const QString& m) { mensajes << m; };
            av.sobrescribirLiquidacion = [] { return true; };
            ASSERT_EQ(envio::EnvioPeriodo(texporta, tn).enviar(kPeriodo, op, av).fin, envio::FinEnvio::Completo)
                << mensajes.join("|").toStdString();
        }
        s.close();
        l.close();
        // What the resend carries differs from what the server keeps of the first sending.
        testdb::exec(local, "update \"liquidacion\" set \"sueldo\" = \"sueldo\" + 100");
    }

    QProcess& iniciar(const QProcessEnvironment& extra) {
        proceso = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", tmp.filePath("home"));
        env.remove("XDG_CACHE_HOME");
        for (const QString& k : extra.keys()) env.insert(k, extra.value(k));
        proceso->setProcessEnvironment(env);
        proceso->setWorkingDirectory(dir);
        return *proceso;
    }

    // The program itself, started on the same database: its start-up checks, then it closes.
    // Returns what it said.
    QString siguienteInicio() {
        QProcess& p = iniciar({});
        QProcessEnvironment env = p.processEnvironment();
        env.remove("FIREBIRD");
        env.remove("FIREBIRD_LOCK");
        p.setProcessEnvironment(env);
        p.setProgram(dir + "/norvalia");
        p.setArguments({"--comprobar-inicio"});
        p.start();
        EXPECT_TRUE(p.waitForFinished(180000)) << "the program did not end";
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardError());
    }

    QString localScalar(const QString& sql) const { return testdb::scalar(local, sql); }

    servidor::Conexion conexion;
    std::unique_ptr<servidor::BaseUnion> base;
    std::unique_ptr<servidor::Relevo> relevo;
    QTemporaryDir tmp;
    QString dir, exporta, local;
    std::unique_ptr<QProcess> proceso;
};

TEST_P(EnvioInterrumpido, UnionAndLocalSideAgreeAfterTheNextStart) {
    const Caso& c = GetParam();
    if (c.reenvio) {
        enviarAntes();
        if (HasFatalFailure()) return;
    }
    const int antes = c.reenvio ? 1 : 0;

    // The sending's process, up to its stop.
    QProcessEnvironment extra;
    extra.insert(kComoEmisor, dir);
    extra.insert(kParada, c.parada == Parada::Filas ? "filas" : "confirmando");
    QProcess& emisor = iniciar(extra);
    emisor.setProgram(QCoreApplication::applicationFilePath());
    emisor.setProcessChannelMode(QProcess::ForwardedChannels);
    emisor.start();
    ASSERT_TRUE(emisor.waitForStarted(30000));
    QDeadlineTimer plazo(120000);
    while (!QFile::exists(archivoParado(dir)) && emisor.state() == QProcess::Running && !plazo.hasExpired())
        QThread::msleep(5);
    ASSERT_TRUE(QFile::exists(archivoParado(dir))) << "the sending never reached its stop";

    if (c.enlace == Enlace::Congelado) {
        relevo->retener();
        tocar(archivoSeguir(dir));
        ASSERT_TRUE(relevo->esperarPedidoRetenido(60000)) << "the commit never left the process";
    } else if (c.enlace == Enlace::RespuestaPerdida) {
        relevo->perderRespuestas(false);
        tocar(archivoSeguir(dir));
        QDeadlineTimer hasta(60000);
        while (base->count("registro") == antes && !hasta.hasExpired()) QThread::msleep(20);
        ASSERT_EQ(base->count("registro"), antes + 1) << "the server never committed the sending";
    }

    QElapsedTimer reloj;
    reloj.start();
    ASSERT_EQ(::kill(pid_t(emisor.processId()), c.senal), 0);
    ASSERT_TRUE(emisor.waitForFinished(180000)) << "the sending's process did not end";
    const qint64 ms = reloj.elapsed();
    if (c.senal == SIGTERM) {
        std::cout << "[ exit     ] " << c.nombre << ": ended " << ms << " ms after SIGTERM" << std::endl;
        EXPECT_EQ(emisor.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(emisor.exitCode(), 0);
        EXPECT_LT(ms, 30000) << "SIGTERM must end the program at once, not after the server's time to answer";
    }
    QFile dicho(archivoMensajes(dir));
    const QString mensajesEnvio = dicho.open(QIODevice::ReadOnly) ? QString::fromUtf8(dicho.readAll()) : QString();
    EXPECT_FALSE(mensajesEnvio.contains("Lo que no se habia confirmado no quedo guardado"))
        << mensajesEnvio.toStdString();

    // The link comes back for new connections either way; cut first, the held commit is lost.
    if (c.despues == Despues::Cortar) relevo->cortar();
    if (c.enlace == Enlace::Congelado) relevo->soltar();

    const QString dichoAlIniciar = siguienteInicio();

    // The server keeps each sending that the local side records, and only those.
    const int enServidor = base->count("registro", "\"cuit\" = '30712345678' and \"periodo\" = '03/2024'");
    const int enHistorial = testdb::count(local, "historial_envios", "\"periodo\" = '0324'");
    std::cout << "[ outcome  ] " << c.nombre << ": union " << enServidor << " sendings, local history " << enHistorial
              << ", marked "
              << localScalar("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'").toStdString()
              << std::endl;
    EXPECT_EQ(enServidor, antes + (c.recibido ? 1 : 0)) << dichoAlIniciar.toStdString();
    EXPECT_EQ(enHistorial, enServidor) << dichoAlIniciar.toStdString();
    EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"),
              enServidor > 0 ? "1" : "0");
    EXPECT_EQ(testdb::count(local, "envio_pendiente"), 0) << "every interrupted sending is resolved";

    // The lines the server keeps are those of the last sending in the local history, and the
    // export file is that sending's.
    const auto enUnion = base->rows("select \"cuil\", cast(\"sueldo\" as numeric(18,2)) from \"liqcoop\" order by 1");
    if (enHistorial == 0) {
        EXPECT_TRUE(enUnion.empty());
        EXPECT_TRUE(QDir(exporta).entryList({"*.nrv"}, QDir::Files).isEmpty());
    } else {
        db::Database l;
        l.setDatabaseName(local);
        l.setParams({"user_name=sysdba"});
        l.open();
        std::vector<QStringList> historial;
        QString sha;
        {
            db::Transaction tr(l, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
            db::Statement st(l, tr);
            st.setSql(
                "select \"cuil\", cast(\"sueldo\" as numeric(18,2)) from \"historial_lineas\" where \"periodo\" = "
                "'0324' "
                "and \"numero\" = (select max(\"numero\") from \"historial_envios\" where \"periodo\" = '0324') "
                "order by 1");
            for (st.execute(); !st.eof(); st.next())
                historial.push_back({st.field(0).asString(), st.field(1).asString()});
            st.setSql(
                "select \"sha256\" from \"historial_envios\" where \"periodo\" = '0324' order by \"numero\" desc");
            st.execute();
            sha = st.field(0).asString();
        }
        l.close();
        EXPECT_EQ(enUnion, historial);
        QFile f(QDir(exporta).filePath(kCuit + "p0324.nrv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the export file of the last sending";
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()), sha);
    }
    EXPECT_TRUE(QDir(exporta).entryList({"*.tmp"}, QDir::Files).isEmpty());

    // The start says what it found of a sending cut off in its commit, in Spanish.
    if (c.parada == Parada::Confirmando) {
        EXPECT_TRUE(dichoAlIniciar.contains(c.recibido ? "NORVALIA recibio el envio del periodo 03/2024"
                                                       : "NORVALIA no recibio el envio del periodo 03/2024"))
            << dichoAlIniciar.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(CadaEtapa, EnvioInterrumpido, ::testing::ValuesIn(casos()),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nombre); });

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kComoEmisor)) return comoEmisor(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
