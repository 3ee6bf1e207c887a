// An accounting office keeps companies on its own Firebird server and has two clerks: each
// workstation is a process of the real program. While one has a company open, the other is
// refused that company (naming who has it) and may open another; a workstation that dies
// leaves the company free again once the server drops its connection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <memory>

#include "app/backup.h"
#include "app/empresa_abierta.h"
#include "core/empresa_servidor.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "modal/modal.h"
#include "core/empresas.h"
#include "data/dberror.h"
#include "server_support.h"
#include "support/testdb.h"

namespace {

const QString kVariable = QStringLiteral("NORVALIA_TEST_SERVER_OFICINA");
const QString kCuitA = QStringLiteral("30712345679"), kCuitB = QStringLiteral("20123456786");
constexpr int kEspera = 60000;  // ms: a program start on a loaded machine

#define SALTAR_SIN_OFICINA()                                         \
    if (!servidor::desdeEntorno(kVariable))                          \
    GTEST_SKIP() << "NORVALIA_TEST_SERVER_OFICINA no esta definido " \
                    "(NORVALIA_SERVER_VARIANT=oficina scripts/union_server.sh start)"

// Waits for a condition while letting the process objects read their output.
template <typename F>
bool esperar(F&& condicion, int ms = kEspera) {
    QDeadlineTimer limite(ms);
    while (!condicion()) {
        if (limite.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

class Oficina : public ::testing::Test {
protected:
    void SetUp() override {
        SALTAR_SIN_OFICINA();
        testdb::initEmbedded();
        conexion = *servidor::desdeEntorno(kVariable);
        tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/norvalia-oficina-XXXXXX");
        dir = tmp->filePath("programa");
        ASSERT_TRUE(QDir().mkpath(dir) && QDir().mkpath(tmp->filePath("home")));
        testdb::createLocalDatabase(dir);
        testdb::createUnionDatabase(dir, "union_demo.fdb");
        ASSERT_TRUE(QFile::copy(QString(NORVALIA_BINARY_DIR) + "/norvalia", dir + "/norvalia"));
        a = std::make_unique<servidor::BaseUnion>(conexion, QStringList{"local_schema.sql", "local_seed.sql"});
        b = std::make_unique<servidor::BaseUnion>(conexion, QStringList{"local_schema.sql", "local_seed.sql"});
        a->exec("delete from \"empresa\"; insert into \"empresa\" values ('" + kCuitA +
                "', 'Cooperativa Alfa', '', '', '', '');");
        b->exec("delete from \"empresa\"; insert into \"empresa\" values ('" + kCuitB +
                "', 'Empresa Beta', '', '', '', '');");
        ASSERT_TRUE(empresas::guardar(dir + "/norvalia.ini", {empresa(*a, kCuitA), empresa(*b, kCuitB)}));
    }
    void TearDown() override {
        for (auto& p : procesos)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(-1);
            }
        procesos.clear();
        a.reset();
        b.reset();
        tmp.reset();
    }

    empresas::Empresa empresa(const servidor::BaseUnion& base, const QString& cuit) const {
        return {base.conexion(), cuit, QString(), conexion.usuario, conexion.clave};
    }

    QProcess* iniciar(const QStringList& argumentos) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", tmp->filePath("home"));
        env.remove("FIREBIRD");
        env.remove("FIREBIRD_LOCK");
        env.remove("XDG_CACHE_HOME");
        p->setProcessEnvironment(env);
        p->setProgram(dir + "/norvalia");
        p->setArguments(argumentos);
        p->setWorkingDirectory(dir);
        p->start();
        procesos.push_back(std::move(p));
        return procesos.back().get();
    }

    // A start that ends by itself: every message answered, written to the error output.
    struct Salida {
        int codigo = -1;
        QString out, err;
    };
    Salida comprobar(const QString& cuit) {
        QProcess* p = iniciar({"--comprobar-inicio", "--empresa", cuit});
        EXPECT_TRUE(p->waitForFinished(kEspera));
        return {p->exitCode(), QString::fromUtf8(p->readAllStandardOutput()),
                QString::fromUtf8(p->readAllStandardError())};
    }

    // A workstation has taken company A's lock and named itself (read without touching the lock,
    // so that the probe never races the program's start).
    bool abierta() {
        try {
            return a->scalar("select count(*) from \"bloqueo_empresa\" where \"fila\" = 2 and \"desde\" is not null") ==
                   "1";
        } catch (const db::DbError&) {
            return false;  // the table is not there yet
        }
    }

    // Whether a workstation holds company A: the lock cannot be taken (and is let go at once).
    bool aBloqueada() {
        QString mensaje;
        return !empresa_servidor::Bloqueo::tomar(empresa(*a, kCuitA), &mensaje) && mensaje.contains("ya esta abierta");
    }

    servidor::Conexion conexion;
    std::unique_ptr<QTemporaryDir> tmp;
    QString dir;
    std::unique_ptr<servidor::BaseUnion> a, b;
    std::vector<std::unique_ptr<QProcess>> procesos;
};

TEST_F(Oficina, SecondWorkstationIsRefusedTheOpenCompanyAndOpensAnother) {
    QProcess* primero = iniciar({"--empresa", kCuitA});
    ASSERT_TRUE(esperar([&] { return abierta(); })) << primero->readAllStandardError().constData();
    const QStringList dueno =
        a->rows("select \"usuario\", \"equipo\" from \"bloqueo_empresa\" where \"fila\" = 2").at(0);

    const Salida rechazada = comprobar(kCuitA);
    EXPECT_EQ(rechazada.codigo, 1);
    EXPECT_TRUE(
        rechazada.err.contains(QString("La empresa Cooperativa Alfa ya esta abierta en otra computadora (%1@%2, desde ")
                                   .arg(dueno[0].trimmed(), dueno[1].trimmed())))
        << rechazada.err.toStdString();
    EXPECT_FALSE(rechazada.out.contains("Ventana principal abierta"));

    const Salida otra = comprobar(kCuitB);
    EXPECT_EQ(otra.codigo, 0) << otra.err.toStdString();
    EXPECT_TRUE(otra.out.contains("Ventana principal abierta: Retenciones NORVALIA - Empresa Beta (20-12345678-6)"))
        << otra.out.toStdString();

    EXPECT_EQ(primero->state(), QProcess::Running);
    EXPECT_TRUE(aBloqueada());
}

TEST_F(Oficina, KilledWorkstationLeavesTheCompanyFree) {
    QProcess* primero = iniciar({"--empresa", kCuitA});
    ASSERT_TRUE(esperar([&] { return abierta(); })) << primero->readAllStandardError().constData();
    ::kill(pid_t(primero->processId()), SIGKILL);
    ASSERT_TRUE(primero->waitForFinished(kEspera));
    // The server rolls the dead connection's transaction back as soon as it sees the link close.
    ASSERT_TRUE(esperar([&] { return !aBloqueada(); }));

    const Salida despues = comprobar(kCuitA);
    EXPECT_EQ(despues.codigo, 0) << despues.err.toStdString();
    EXPECT_TRUE(
        despues.out.contains("Ventana principal abierta: Retenciones NORVALIA - Cooperativa Alfa (30-71234567-9)"))
        << despues.out.toStdString();
}

// "Backup" of a company on the office's server: gbak reads it with the company's own login and
// the file carries its CUIT.
TEST_F(Oficina, BackupOfAServerCompanyCarriesItsCuit) {
    Settings s = Settings::defaults(dir);
    s.backupFolder = tmp->filePath("bkp");
    Settings::setCurrent(s);
    empresa_abierta::fijarLista({{dir + "/norvalia.fdb", "", "", "", ""}, empresa(*b, kCuitB)}, dir + "/norvalia.ini");
    empresa_abierta::fijarActual(1);
    DataModule1 = new TDataModule1;
    empresa_servidor::configurar(DataModule1->ibd1, empresa(*b, kCuitB));
    DataModule1->ibd1.open();
    modal::setResponder([](const modal::Request&) { return 0; });
    modal::clearLog();

    const backup::BackupConfig c = backup::BackupConfig::fromSettings();
    EXPECT_EQ(c.user, conexion.usuario);
    EXPECT_EQ(c.backupFile(), s.backupFolder + "/norvalia-" + kCuitB + ".fbk");
    hacerBackup(nullptr, c);
    ASSERT_EQ(modal::log().size(), 1u);
    EXPECT_TRUE(modal::log().front().text.startsWith("Backup realizado con Exito"))
        << modal::log().front().text.toStdString();
    EXPECT_GT(QFileInfo(c.backupFile()).size(), 0);

    modal::clearResponder();
    delete DataModule1;
    DataModule1 = nullptr;
    empresa_abierta::fijarLista({}, QString());
    empresa_abierta::fijarActual(-1);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
