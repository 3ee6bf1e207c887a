// An accounting office keeps companies on its own Firebird server and has two clerks: each
// workstation is a process of the real program. While one has a company open, the other is
// refused that company (naming who has it) and may open another; a workstation that dies
// leaves the company free again once the server drops its connection. A workstation that goes
// silent with its connections open (a relay that holds the traffic, as a laptop asleep) can be
// taken over once its lease has been silent long enough; a link cut (a server restart) or
// frozen during "Grabar" ends in a clear message and the next action connects again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QPushButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <barrier>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include "backup/backup.h"
#include "core/empresa_abierta.h"
#include "core/empresa_servidor.h"
#include "core/modulo_database.h"
#include "core/settings.h"
#include "modal/modal.h"
#include "core/empresas.h"
#include "data/dberror.h"
#include "memtable/grid.h"
#include "reference/conceptos.h"
#include "reference/empresa.h"
#include "settlement/liquidacion.h"
#include "settlement/rxliq.h"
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
        cerrarAqui();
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

    // This process as a workstation with company `e` open, as the program opens it: the lock
    // with its lease, then the company's connection under its session.
    void abrirAqui(const empresas::Empresa& e) {
        Settings::setCurrent(Settings::defaults(dir));
        empresa_servidor::Intento intento = empresa_servidor::Bloqueo::intentar(e, {}, plazos, {});
        ASSERT_TRUE(intento.bloqueo) << intento.mensaje.toStdString();
        DataModule1 = new TDataModule1;
        empresa_servidor::configurar(DataModule1->ibd1, e, plazos.pedido);
        empresa_servidor::Sesion::abrir(DataModule1->ibd1, *intento.bloqueo);
        sesion = std::make_unique<empresa_servidor::Sesion>(e, DataModule1->ibd1, std::move(intento.bloqueo), plazos,
                                                            empresa_servidor::Bloqueo::LectorNombre{},
                                                            empresa_servidor::Bloqueo::Pregunta{});
        modal::setResponder([](const modal::Request& r) { return r.kind == modal::Kind::Choice ? 0 : 1; });
    }
    void cerrarAqui() {
        hoja.reset();
        if (!sesion) return;
        std::unique_ptr<empresa_servidor::Bloqueo> lock = sesion->terminar();
        sesion.reset();
        delete DataModule1;
        DataModule1 = nullptr;
        lock.reset();
        modal::clearResponder();
    }

    // The worksheet of period 03/2024 with one salary typed, as the clerk leaves it before "Grabar".
    void abrirHoja() {
        hoja = std::make_unique<TFliquidacion>(nullptr);
        hoja->periodo->setText("0324");
        hoja->show();
        QApplication::setActiveWindow(hoja.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(hoja.get()));
        memtable::Grid* g = hoja->JvDBGrid1;
        g->setFocus();
        g->setCurrentIndex(g->cell(0, "sueldo"));
        QTest::keyClicks(g, "1");
        ASSERT_TRUE(g->activeEditor());
        QTest::keyClicks(QApplication::focusWidget(), "000");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(hoja->Rxliq->asCurrency(0, settlement::rxliq::sueldo), db::Decimal::parse("1000"));
    }
    // "Grabar liquidacion" clicked: the messages it gave.
    QStringList grabar() {
        modal::clearLog();
        QTest::mouseClick(hoja->Button2, Qt::LeftButton);
        return textos();
    }
    // The texts of the messages and questions since the log was last cleared.
    static QStringList textos() {
        QStringList t;
        for (const modal::Request& r : modal::log()) t << r.text;
        return t;
    }
    int lineasGuardadas() const { return a->count("liquidacion", "\"periodo\" = '0324'"); }

    int puertoServidor() const { return conexion.host.section('/', 1).toInt(); }
    empresas::Empresa porRelevo(const servidor::BaseUnion& base, const QString& cuit, int puerto) const {
        return {base.conexionPorPuerto(puerto), cuit, QString(), conexion.usuario, conexion.clave};
    }

    // Short times, so that a silent lease shows in seconds; the program's own are 30 s and 2 minutes.
    empresa_servidor::Plazos plazos{std::chrono::seconds(3), std::chrono::milliseconds(300), std::chrono::seconds(3)};
    std::unique_ptr<empresa_servidor::Sesion> sesion;
    std::unique_ptr<TFliquidacion> hoja;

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

// The program's own start on a company whose holder went silent: with the office's settings in
// seconds, the second workstation's start asks before taking it over (a start with nobody to
// answer takes the default, "No", and is refused as before).
TEST_F(Oficina, StartAfterTheHolderWentSilentAsksBeforeTakingOver) {
    servidor::Relevo relevo(puertoServidor());
    {
        QSettings ini(dir + "/norvalia.ini", QSettings::IniFormat);
        ini.setValue("oficina/renovar", 1);
        ini.setValue("oficina/sin_senales", 3);
        ini.setValue("oficina/request_timeout", 3);
    }
    ASSERT_TRUE(empresas::guardar(dir + "/norvalia.ini", {porRelevo(*a, kCuitA, relevo.puerto())}));
    QProcess* primero = iniciar({"--empresa", kCuitA});
    ASSERT_TRUE(esperar([&] { return abierta(); })) << primero->readAllStandardError().constData();
    relevo.retener();
    ASSERT_TRUE(empresas::guardar(dir + "/norvalia.ini", {empresa(*a, kCuitA)}));

    Salida segunda;
    ASSERT_TRUE(esperar([&] {
        segunda = comprobar(kCuitA);
        return segunda.err.contains("no da senales desde hace");
    })) << segunda.err.toStdString();
    EXPECT_EQ(segunda.codigo, 1);
    EXPECT_TRUE(segunda.err.contains("ya esta abierta en otra computadora")) << segunda.err.toStdString();
    EXPECT_EQ(primero->state(), QProcess::Running);
}

// A workstation whose link holds the traffic keeps the company while its lease is fresh; once
// it has been silent for the time allowed, another workstation is asked, ends its connections
// and takes the company. The silent one, back on the network, writes nothing, says who has the
// company and keeps the typed salary; once the other lets go, its next "Grabar" saves.
TEST_F(Oficina, SilentWorkstationIsTakenOverAndWritesNothingWhenItWakes) {
    a->exec(
        "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") "
        "values ('20111111112','ALVAREZ ANA',1,-1);");
    servidor::Relevo relevo(puertoServidor());
    abrirAqui(porRelevo(*a, kCuitA, relevo.puerto()));
    ASSERT_NO_FATAL_FAILURE(abrirHoja());

    std::vector<QString> preguntas;
    const auto tomarEnB = [&] {
        return empresa_servidor::Bloqueo::intentar(empresa(*a, kCuitA), {}, plazos, [&](const QString& texto) {
            preguntas.push_back(texto);
            return true;
        });
    };
    // Fresh lease: refused without a question, naming the holder.
    empresa_servidor::Intento fresca = tomarEnB();
    EXPECT_FALSE(fresca.bloqueo);
    EXPECT_TRUE(fresca.mensaje.contains("ya esta abierta en otra computadora")) << fresca.mensaje.toStdString();
    EXPECT_TRUE(preguntas.empty());

    relevo.retener();
    QElapsedTimer silencio;
    silencio.start();
    empresa_servidor::Intento tomada;
    ASSERT_TRUE(esperar([&] {
        tomada = tomarEnB();
        return bool(tomada.bloqueo);
    })) << tomada.mensaje.toStdString();
    // Not before the lease had been silent for the time allowed.
    RecordProperty("ms_hasta_tomarla", int(silencio.elapsed()));
    EXPECT_GE(silencio.elapsed(), 3000 - 500);
    ASSERT_EQ(preguntas.size(), 1u);
    EXPECT_TRUE(preguntas[0].contains("no da senales desde hace")) << preguntas[0].toStdString();
    EXPECT_TRUE(tomada.aviso.startsWith("Se cerraron las conexiones de la otra computadora"))
        << tomada.aviso.toStdString();
    // Nothing of the silent workstation is left on the server.
    EXPECT_EQ(a->scalar("select count(*) from mon$context_variables where mon$variable_name = 'NORVALIA_PUESTO' "
                        "and mon$variable_value = '" +
                        sesion->bloqueo()->puesto() + "'"),
              "0");

    relevo.soltar();
    const QStringList perdida = grabar();
    ASSERT_EQ(perdida.size(), 1) << perdida.join(" | ").toStdString();
    EXPECT_TRUE(
        perdida[0].startsWith("Se produjo un error no se grabo la liquidacion!!!\nEsta computadora ya no tiene "
                              "abierta la empresa"))
        << perdida[0].toStdString();
    EXPECT_TRUE(perdida[0].contains("ya esta abierta en otra computadora")) << perdida[0].toStdString();
    EXPECT_EQ(lineasGuardadas(), 0);
    EXPECT_EQ(hoja->Rxliq->asCurrency(0, settlement::rxliq::sueldo), db::Decimal::parse("1000"));

    // The other workstation lets go: the next "Grabar" takes the company again and saves.
    tomada.bloqueo.reset();
    EXPECT_EQ(grabar(), QStringList{"La liquidacion se grabo con exito!!!"});
    EXPECT_EQ(lineasGuardadas(), 1);
}

// A server restart (every connection cut at once): the next "Grabar" connects again, takes the
// company's lease again and saves at the first click. When another workstation opened the
// company meanwhile, "Grabar" says who has it and nothing is written.
TEST_F(Oficina, GrabarAfterTheServerRestartsConnectsAgain) {
    a->exec(
        "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") "
        "values ('20111111112','ALVAREZ ANA',1,-1);");
    servidor::Relevo relevo(puertoServidor());
    abrirAqui(porRelevo(*a, kCuitA, relevo.puerto()));
    ASSERT_NO_FATAL_FAILURE(abrirHoja());
    const QString puesto = sesion->bloqueo()->puesto();

    relevo.cortar();
    EXPECT_EQ(grabar(), QStringList{"La liquidacion se grabo con exito!!!"});
    EXPECT_EQ(lineasGuardadas(), 1);
    EXPECT_EQ(a->scalar("select \"puesto\" from \"bloqueo_empresa\" where \"fila\" = 2"), puesto);
    EXPECT_TRUE(aBloqueada());

    relevo.cortar();
    // The lock went with the connections: another workstation opens the company.
    empresa_servidor::Intento otra = empresa_servidor::Bloqueo::intentar(empresa(*a, kCuitA), {}, plazos, {});
    ASSERT_TRUE(otra.bloqueo) << otra.mensaje.toStdString();
    a->exec("update \"liquidacion\" set \"sueldo\" = 5 where \"periodo\" = '0324';");
    const QStringList rechazo = grabar();
    ASSERT_EQ(rechazo.size(), 1) << rechazo.join(" | ").toStdString();
    EXPECT_TRUE(rechazo[0].contains("Esta computadora ya no tiene abierta la empresa")) << rechazo[0].toStdString();
    EXPECT_TRUE(rechazo[0].contains("ya esta abierta en otra computadora")) << rechazo[0].toStdString();
    EXPECT_EQ(a->scalar("select cast(\"sueldo\" as integer) from \"liquidacion\" where \"periodo\" = '0324'"), "5");
}

// A link that holds the traffic while "Grabar" runs: the clerk gets the timeout's message within
// the request timeout (3 s here), nothing is saved, and once the link passes again the next
// "Grabar" saves.
TEST_F(Oficina, GrabarOnAFrozenLinkEndsWithinTheRequestTimeout) {
    a->exec(
        "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") "
        "values ('20111111112','ALVAREZ ANA',1,-1);");
    servidor::Relevo relevo(puertoServidor());
    abrirAqui(porRelevo(*a, kCuitA, relevo.puerto()));
    ASSERT_NO_FATAL_FAILURE(abrirHoja());

    relevo.retener();
    QElapsedTimer reloj;
    reloj.start();
    const QStringList demora = grabar();
    const qint64 ms = reloj.elapsed();
    RecordProperty("ms_grabar_retenido", int(ms));
    ASSERT_EQ(demora.size(), 1) << demora.join(" | ").toStdString();
    EXPECT_TRUE(
        demora[0].startsWith("Se produjo un error no se grabo la liquidacion!!!\nEl servidor de la base de "
                             "datos dejo de responder"))
        << demora[0].toStdString();
    EXPECT_GE(ms, 3000 - 200);
    EXPECT_LT(ms, 3000 + 4000);
    relevo.soltar();
    EXPECT_EQ(lineasGuardadas(), 0);

    EXPECT_EQ(grabar(), QStringList{"La liquidacion se grabo con exito!!!"});
    EXPECT_EQ(lineasGuardadas(), 1);
}

// Counts the paint events a widget gets.
class ContadorDePintura : public QObject {
public:
    explicit ContadorDePintura(QWidget* w) { w->installEventFilter(this); }
    int pinturas = 0;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Paint) ++pinturas;
        return QObject::eventFilter(objeto, evento);
    }
};

// A timer that asks `ventana` to repaint every 50 ms while it lives: its ticks and the
// window's paints move only while the windows' thread runs its event loop.
struct Latido {
    explicit Latido(QWidget* ventana) : pintura(ventana) {
        reloj.setInterval(50);
        QObject::connect(&reloj, &QTimer::timeout, [this, ventana] {
            ++ticks;
            ventana->update();
        });
        reloj.start();
    }
    QTimer reloj;
    ContadorDePintura pintura;
    int ticks = 0;
};

// While "Grabar" waits on a frozen link the worksheet goes on painting and its timers firing;
// the clerk still gets the timeout's message within the request timeout and the typed salary
// stays on screen. Once the link passes, a save of a period already saved asks its question
// (from the save under way) and saves.
TEST_F(Oficina, GrabarOnAFrozenLinkKeepsTheWorksheetPainting) {
    a->exec(
        "insert into \"legajos\" (\"cuil\",\"nombre\",\"afiliado\",\"motivo_baja\") "
        "values ('20111111112','ALVAREZ ANA',1,-1);");
    servidor::Relevo relevo(puertoServidor());
    abrirAqui(porRelevo(*a, kCuitA, relevo.puerto()));
    ASSERT_NO_FATAL_FAILURE(abrirHoja());
    memtable::Grid* g = hoja->JvDBGrid1;
    const QString tecleado = g->model()->data(g->cell(0, "sueldo")).toString();
    ASSERT_TRUE(tecleado.startsWith("1")) << tecleado.toStdString();

    relevo.retener();
    int ticks = 0, pinturas = 0;
    qint64 ms = 0;
    QStringList demora;
    {
        Latido latido(hoja.get());
        QElapsedTimer reloj;
        reloj.start();
        demora = grabar();
        ms = reloj.elapsed();
        ticks = latido.ticks;
        pinturas = latido.pintura.pinturas;
    }
    RecordProperty("ms_grabar_retenido", int(ms));
    RecordProperty("ticks_durante_grabar", ticks);
    RecordProperty("pinturas_durante_grabar", pinturas);
    std::printf("Grabar retenido: %lld ms, %d ticks, %d pinturas\n", static_cast<long long>(ms), ticks, pinturas);
    ASSERT_EQ(demora.size(), 1) << demora.join(" | ").toStdString();
    EXPECT_TRUE(
        demora[0].startsWith("Se produjo un error no se grabo la liquidacion!!!\nEl servidor de la base de "
                             "datos dejo de responder"))
        << demora[0].toStdString();
    EXPECT_LT(ms, 3000 + 4000);
    // 3 s of waiting hold some 60 ticks; a loaded machine still runs a good part of them.
    EXPECT_GE(ticks, 10);
    EXPECT_GE(pinturas, 5);
    EXPECT_EQ(hoja->Rxliq->asCurrency(0, settlement::rxliq::sueldo), db::Decimal::parse("1000"));
    EXPECT_EQ(g->model()->data(g->cell(0, "sueldo")).toString(), tecleado);
    relevo.soltar();
    EXPECT_EQ(lineasGuardadas(), 0);

    EXPECT_EQ(grabar(), QStringList{"La liquidacion se grabo con exito!!!"});
    EXPECT_EQ(grabar(), (QStringList{"Este periodo ya fue liquidado.Reemplaza la liquidacion anterior con esta nueva?",
                                     "La liquidacion se grabo con exito!!!"}));
    EXPECT_EQ(lineasGuardadas(), 1);
}

// A reference window's save on a frozen link: the window goes on painting, the timeout leaves
// the handler as the connection's error within the request timeout (the program's general
// error report shows it), what was typed stays, and once the link passes the next save writes
// it.
TEST_F(Oficina, ReferenceSavesOnAFrozenLinkKeepTheWindowPainting) {
    // The window with the field typed into and the button that saves.
    struct Abierta {
        std::unique_ptr<QWidget> ventana;
        QLineEdit* campo = nullptr;
        QAbstractButton* grabar = nullptr;
    };
    struct Caso {
        const char* nombre;
        std::function<Abierta()> abrir;
        QString leer;            // the saved value, on the server
        QString antes, despues;  // before the save and after it
        QStringList preguntas;   // the boxes before the save, each answered "Si"
        QString exito;
    };
    const QString cuitDudoso = "El CUIT ingresado no es valido (digito verificador). \u00BFGrabar de todos modos?";
    const std::vector<Caso> casos{
        {"empresa",
         [] {
             auto v = std::make_unique<TFempresas>(nullptr);
             Abierta abierta{nullptr, v->DBEdit2, v->Button2};
             abierta.ventana = std::move(v);
             return abierta;
         },
         "select \"nombre\" from \"empresa\"",
         "Cooperativa Alfa",
         "Cooperativa Alfa Limitada",
         {cuitDudoso},
         "Datos guardados con exito."},
        {"conceptos",
         [] {
             auto v = std::make_unique<TFconceptos>(nullptr);
             v->codigo->setText("5916");
             Abierta abierta{nullptr, v->nombre, v->grabar};
             abierta.ventana = std::move(v);
             return abierta;
         },
         "select \"nombre\" from \"conceptos\" where \"codigo\" = 5916",
         "CUOTA SINDICAL",
         "CUOTA SINDICAL OFICINA",
         {},
         "Datos guardados con exito."},
    };
    servidor::Relevo relevo(puertoServidor());
    abrirAqui(porRelevo(*a, kCuitA, relevo.puerto()));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Abierta v = caso.abrir();
        v.ventana->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v.ventana.get()));
        ASSERT_EQ(a->scalar(caso.leer), caso.antes);
        v.campo->setText(caso.despues);

        relevo.retener();
        modal::clearLog();
        int ticks = 0, pinturas = 0;
        qint64 ms = 0;
        std::optional<db::DbError> error;
        {
            Latido latido(v.ventana.get());
            QElapsedTimer reloj;
            reloj.start();
            try {
                QTest::mouseClick(v.grabar, Qt::LeftButton);
            } catch (const db::DbError& e) {
                error = e;
            }
            ms = reloj.elapsed();
            ticks = latido.ticks;
            pinturas = latido.pintura.pinturas;
        }
        RecordProperty(std::string("ms_grabar_retenido_") + caso.nombre, int(ms));
        RecordProperty(std::string("ticks_durante_grabar_") + caso.nombre, ticks);
        std::printf("Grabar %s retenido: %lld ms, %d ticks, %d pinturas\n", caso.nombre, static_cast<long long>(ms),
                    ticks, pinturas);
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->hasCode(db::kRequestTimeout)) << error->what();
        EXPECT_EQ(textos(), caso.preguntas);
        EXPECT_LT(ms, 3000 + 4000);
        EXPECT_GE(ticks, 10);
        EXPECT_GE(pinturas, 5);
        EXPECT_EQ(v.campo->text(), caso.despues);
        relevo.soltar();
        EXPECT_EQ(a->scalar(caso.leer), caso.antes);

        modal::clearLog();
        QTest::mouseClick(v.grabar, Qt::LeftButton);
        EXPECT_EQ(textos(), caso.preguntas + QStringList{caso.exito});
        EXPECT_EQ(a->scalar(caso.leer), caso.despues);
    }
}

// Two workstations open a company whose database has no lock table yet, at the same moment:
// one gets the company and the other is told who has it; neither sees the engine's errors.
TEST_F(Oficina, TwoWorkstationsRacingOnADatabaseWithoutTheLockTable) {
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        servidor::BaseUnion nueva(conexion, QStringList{"local_schema.sql", "local_seed.sql"});
        const empresas::Empresa e{nueva.conexion(), kCuitA, "Cooperativa Alfa", conexion.usuario, conexion.clave};
        std::barrier juntos(2);
        empresa_servidor::Intento r[2];
        std::vector<std::thread> puestos;
        puestos.reserve(2);
        for (int i = 0; i < 2; ++i)
            puestos.emplace_back([&, i] {
                juntos.arrive_and_wait();
                r[i] = empresa_servidor::Bloqueo::intentar(e, {}, plazos, {});
            });
        for (std::thread& t : puestos) t.join();
        const int tomadas = int(bool(r[0].bloqueo)) + int(bool(r[1].bloqueo));
        EXPECT_EQ(tomadas, 1) << "vuelta " << vuelta << ": " << r[0].mensaje.toStdString() << " | "
                              << r[1].mensaje.toStdString();
        for (const empresa_servidor::Intento& i : r) {
            if (i.bloqueo) continue;
            EXPECT_TRUE(i.mensaje.startsWith("La empresa Cooperativa Alfa ya esta abierta en otra computadora"))
                << "vuelta " << vuelta << ": " << i.mensaje.toStdString();
        }
        r[0].bloqueo.reset();
        r[1].bloqueo.reset();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
