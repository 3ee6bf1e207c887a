// The sending writes its rows in blocks: at every size around the block's edges, for a first
// sending and a resend, and with a refused member in any block, the server, the local
// database and the export file hold exactly what the sending must leave.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <chrono>
#include <functional>
#include <memory>

#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "server/periodo_generado.h"
#include "server_support.h"
#include "support/testdb.h"
#include "tablas/legajos.h"
#include "tablas/liquidacion.h"
#include "envio/envio.h"
#include "norvalia/norvalia_store.h"
#include "envio/exportfile.h"

using namespace envio;

namespace {

const QLocale kArgentina(QLocale::Spanish, QLocale::Argentina);
const QDate kHoy(2024, 4, 10);
const QString kCuit = "30712345678";
constexpr int B = norvalia::kLegajosPorBloque;  // employees per block
constexpr int Q = norvalia::kLineasPorBloque;   // settlement lines per block

class EnvioEnBloques : public ::testing::Test {
protected:
    void preparar(int n) {
        const auto c = servidor::desdeEntorno();
        if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)";
        conexion = *c;
        base = std::make_unique<servidor::BaseUnion>(conexion);
        localPath = testdb::createLocalDatabase(tmp.path(), false);
        local.setDatabaseName(localPath);
        local.setParams({"user_name=sysdba"});
        local.open();
        generado::cargarLocal(local, kCuit, n);
        relevo = std::make_unique<servidor::Relevo>(servidor::puertoDelServidor(conexion));
        server.setDatabaseName(base->conexionPorPuerto(relevo->puerto()));
        server.setParams(conexion.params());
        server.open();
    }

    ResultadoEnvio enviar() {
        OpcionesEnvio op;
        op.carpetaExporta = tmp.path();
        op.clave = bytesDeTexto(claveExportaPredeterminada());
        op.hoy = kHoy;
        op.plazoRespuesta = plazo;
        AvisosEnvio av;
        av.progreso = [this](const QString& l) { progreso << l; };
        av.mensaje = [this](const QString& m) { mensajes << m; };
        av.sobrescribirLiquidacion = [] { return true; };
        av.avance = [this](int l, int tl, int q, int tq) {
            avances.push_back({l, tl, q, tq});
            return !alAvanzar || alAvanzar();
        };
        av.confirmando = [this] {
            if (alConfirmar) alConfirmar();
        };
        db::Transaction texporta(local);
        norvalia::Conexion conexionUnion(server);
        norvalia::Transaccion Tnorvalia(conexionUnion);
        EnvioPeriodo envio(texporta, Tnorvalia);
        const int antes = relevo->pedidos();
        ResultadoEnvio r = envio.enviar("0324", op, av);
        idasYVueltas = relevo->pedidos() - antes;
        return r;
    }

    // The file's lines as the sending must write them: the company, then every local employee
    // in the order the local database returns them, then every line of the period.
    QStringList lineasEsperadas() {
        QStringList out{kCuit};
        db::Transaction tr(local, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
        for (const tablas::Legajo& l : tablas::legajos::todos(tr)) out << lineaLegajo(l);
        for (const tablas::LineaLiquidacion& q : tablas::liquidacion::delPeriodo(tr, "0324"))
            out << lineaLiquidacion(q);
        return out;
    }
    QString archivo() const { return tmp.filePath(kCuit + "p0324.nrv"); }
    QStringList archivosExporta() const {
        return QDir(tmp.path()).entryList({"*.nrv", "*.tmp"}, QDir::Files, QDir::Name);
    }
    QString localScalar(const QString& sql) const { return testdb::scalar(localPath, sql); }

    servidor::Conexion conexion;
    std::unique_ptr<servidor::BaseUnion> base;
    std::unique_ptr<servidor::Relevo> relevo;
    QTemporaryDir tmp;
    QString localPath;
    db::Database local;
    db::Database server;
    QStringList progreso, mensajes;
    std::vector<std::array<int, 4>> avances;
    std::function<bool()> alAvanzar;    // false stops the sending, as "Cancelar" does
    std::function<void()> alConfirmar;  // just before the server's commit
    std::chrono::milliseconds plazo{60000};
    int idasYVueltas = 0;
};

class EnvioPorTamano : public EnvioEnBloques, public ::testing::WithParamInterface<int> {};

// A whole sending, whatever its rows, in at most this many round trips: the transaction's
// start, the reading request, the writing request's preparation, the writing requests (the
// rows packed, about a megabyte each) and the commit.
constexpr int kIdasYVueltas = 10;

TEST_P(EnvioPorTamano, FirstSendingAndResendLeaveExactlyTheSendingsRows) {
    const int n = GetParam();
    preparar(n);
    if (IsSkipped()) return;
    const QString actualizacion = QStringLiteral("Importacion ") + fechaCorta(kHoy);

    const char* pasadas[] = {"first sending", "resend", "resend, inspeccion 1"};
    for (int pasada = 0; pasada < 3; ++pasada) {
        SCOPED_TRACE(pasadas[pasada]);
        // Every member sent before is a member on the server too: the check passes.
        if (pasada == 2) base->exec("update \"empresa\" set \"inspeccion\" = 1");
        progreso.clear();
        mensajes.clear();
        avances.clear();
        const ResultadoEnvio r = enviar();
        ASSERT_EQ(r.fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
        EXPECT_EQ(mensajes, QStringList{"Datos enviados a NORVALIA con exito."});
        EXPECT_EQ(progreso,
                  (QStringList{"Iniciando proceso ....", "CUIT de la Cooperativa chequeado.", "Enviando Legajos ",
                               QStringLiteral("Se enviaron %1 legajos a NORVALIA").arg(n),
                               QStringLiteral("Se enviaron %1 legajos liquidados").arg(n)}));
        EXPECT_EQ(r.legajos, n);
        EXPECT_EQ(r.lineas, n);

        EXPECT_EQ(base->rows("select \"codigo\", \"cuit\", \"inspeccion\" from \"empresa\""),
                  (std::vector<QStringList>{{"1", kCuit, pasada == 2 ? "1" : "0"}}));
        EXPECT_EQ(base->rows("select * from \"legajos\" order by \"legajo\""),
                  generado::legajosEsperados(n, 1, actualizacion));
        EXPECT_EQ(base->rows("select * from \"liqcoop\" order by \"cuil\""), generado::lineasEsperadas(n, 1));
        EXPECT_EQ(base->count("registro"), pasada + 1);
        EXPECT_EQ(base->scalar("select \"sueldo\" || ' ' || \"cuota_sindical\" || ' ' || \"ajustes\" "
                               "from \"registro\" where \"cuit\" = '30712345678' rows 1"),
                  localScalar("select coalesce(sum(\"sueldo\"), 0) || ' ' || coalesce(sum(\"cuota_sindical\"), 0) "
                              "|| ' ' || coalesce(sum(\"ajustes\"), 0) from \"liquidacion\""));
        EXPECT_EQ(localScalar("select \"enviado\" || ' ' || \"fecha_envio\" from \"enviado\""), "1 2024-04-10");
        EXPECT_EQ(leerArchivoExporta(archivo(), bytesDeTexto(claveExportaPredeterminada())), lineasEsperadas());
        EXPECT_EQ(archivosExporta(), QStringList{kCuit + "p0324.nrv"});

        // Progress after the local rows are read and after every request, employees before
        // lines, ending at both totals; each step a request of its own.
        ASSERT_GE(avances.size(), 2u);
        EXPECT_EQ(avances.front(), (std::array<int, 4>{0, n, 0, n}));
        EXPECT_EQ(avances.back(), (std::array<int, 4>{n, n, n, n}));
        for (size_t k = 1; k < avances.size(); ++k) {
            EXPECT_GE(avances[k][0], avances[k - 1][0]);
            EXPECT_GE(avances[k][2], avances[k - 1][2]);
            EXPECT_TRUE(avances[k][2] == 0 || avances[k][0] == n) << "a line sent before an employee";
        }
        EXPECT_LE(int(avances.size()) - 1, idasYVueltas);

        // Round trips do not grow with the rows: a handful for the whole sending.
        EXPECT_LE(idasYVueltas, kIdasYVueltas) << "n=" << n;
    }
}

// Around the edges of both blocks of the tables' own requests (which a refused request falls
// back to), and thousands, more than one packed request holds: as many employees as lines.
INSTANTIATE_TEST_SUITE_P(Tamanos, EnvioPorTamano,
                         ::testing::Values(0, 1, B - 1, B, B + 1, 2 * B + 1, Q - 1, Q, Q + 1, 2 * Q + 1, 5000),
                         [](const ::testing::TestParamInfo<int>& i) { return "n" + std::to_string(i.param); });

// With "inspeccion" = 1 a member refused by the server's records stops the whole sending
// before anything is written, wherever the member falls among the blocks.
TEST_F(EnvioEnBloques, RefusedMemberInAnyBlockLeavesBothSidesUntouched) {
    const int n = 2 * B + 1;
    preparar(n);
    if (IsSkipped()) return;
    struct Caso {
        const char* donde;
        int i;
    };
    // Members are the even rows (generado::afiliado).
    const Caso casos[] = {{"first block", 0}, {"middle block", B + 3}, {"last block", 2 * B}};
    base->exec(
        "insert into \"empresa\" values (4, 'COOP', '', '', '', '', '30712345678', '', 1, '1899-12-30');"
        "insert into \"liqcoop\" values (4, '0324', '1', 1, 1, 1, 1, 1, '2024-04-01')");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.donde);
        ASSERT_TRUE(generado::afiliado(c.i));
        base->exec(QStringLiteral("delete from \"legajos\";"
                                  "insert into \"legajos\" (\"legajo\", \"empresa\", \"nombre\", \"afiliado\") "
                                  "values (%1, 4, 'X', 0)")
                       .arg(generado::dni(c.i)));
        mensajes.clear();
        progreso.clear();
        const int antes = relevo->pedidos();
        EXPECT_EQ(enviar().fin, FinEnvio::AfiliacionRechazada);
        EXPECT_EQ(mensajes,
                  QStringList{
                      QStringLiteral("La unica Afiliacion valida es la realizada en las Oficinas de Norvalia Velmora.\n"
                                     "Se interrumpe el proceso.\nDNI : %1 no esta afiliado en Norvalia.")
                          .arg(generado::dni(c.i))});
        EXPECT_EQ(progreso,
                  (QStringList{"Iniciando proceso ....", "CUIT de la Cooperativa chequeado.", "Enviando Legajos "}));
        EXPECT_EQ(base->count("legajos"), 1);
        EXPECT_EQ(base->rows("select \"cuil\" from \"liqcoop\""), (std::vector<QStringList>{{"1"}}));
        EXPECT_EQ(base->count("registro"), 0);
        EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\""), "0");
        EXPECT_TRUE(archivosExporta().isEmpty());
        EXPECT_LT(relevo->pedidos() - antes, 15) << "nothing of the employees is written before the check";
    }
    // The same member passes once the server's records say so, and a later row with the
    // same number sees what the sending itself wrote before it.
    base->exec("update \"legajos\" set \"afiliado\" = 1");
    mensajes.clear();
    EXPECT_EQ(enviar().fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
    EXPECT_EQ(base->count("legajos"), n);
}

TEST_F(EnvioEnBloques, ALaterRowSeesTheMembershipAnEarlierRowOfTheSendingWrote) {
    preparar(3);
    if (IsSkipped()) return;
    base->exec("insert into \"empresa\" values (4, 'COOP', '', '', '', '', '30712345678', '', 1, '1899-12-30')");
    // Two local rows with one document: the first (not a member) writes afiliado 0 on the
    // server, so the second (a member) is refused, as one row after another always did.
    testdb::exec(localPath, QStringLiteral("update \"legajos\" set \"nro_dni\" = '%1', \"afiliado\" = 0 "
                                           "where \"cuil\" = '%2';"
                                           "update \"legajos\" set \"nro_dni\" = '%1', \"afiliado\" = 1 "
                                           "where \"cuil\" = '%3'")
                                .arg(generado::dni(0))
                                .arg(generado::cuil(1), generado::cuil(2)));
    EXPECT_EQ(enviar().fin, FinEnvio::AfiliacionRechazada);
    EXPECT_EQ(base->count("legajos"), 0);
}

// "Cancelar" before the rows are written or after the last request (which wrote the log row
// and the local mark): nothing of the sending stays on either side and the file of the
// earlier sending is kept as it was.
TEST_F(EnvioEnBloques, CancelledSendingKeepsNothing) {
    const int n = 2 * B + 1;
    preparar(n);
    if (IsSkipped()) return;
    ASSERT_EQ(enviar().fin, FinEnvio::Completo);
    const QStringList antes = leerArchivoExporta(archivo(), bytesDeTexto(claveExportaPredeterminada()));
    testdb::exec(localPath, "update \"enviado\" set \"enviado\" = 0; update \"legajos\" set \"nombre\" = 'OTRO'");

    struct Caso {
        const char* donde;
        int avance;
    };
    const Caso casos[] = {{"before the first request", 1}, {"after the last request", 2}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.donde);
        int vistos = 0;
        alAvanzar = [&] { return ++vistos < c.avance; };
        mensajes.clear();
        EXPECT_EQ(enviar().fin, FinEnvio::Cancelado);
        EXPECT_EQ(mensajes,
                  QStringList{"Envio cancelado.\nNo se envio ningun dato a NORVALIA y no se guardo nada del envio."});
        EXPECT_EQ(base->count("legajos", "\"nombre\" = 'OTRO'"), 0);
        EXPECT_EQ(base->count("liqcoop"), n);
        EXPECT_EQ(base->count("registro"), 1);
        EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\""), "0");
        EXPECT_EQ(archivosExporta(), QStringList{kCuit + "p0324.nrv"});
        EXPECT_EQ(leerArchivoExporta(archivo(), bytesDeTexto(claveExportaPredeterminada())), antes);
    }
}

// A link that stops answering without closing: the sending is broken off once the server
// has been silent for the time given, and nothing is committed on either side.
TEST_F(EnvioEnBloques, SilentLinkEndsTheSendingAndKeepsNothing) {
    const int n = 2 * B + 1;
    preparar(n);
    if (IsSkipped()) return;
    plazo = std::chrono::milliseconds(1500);
    int vistos = 0;
    alAvanzar = [&] {
        if (++vistos == 1) relevo->retener();  // the local rows are read: before the rows go
        return true;
    };
    EXPECT_EQ(enviar().fin, FinEnvio::SinRespuesta);
    EXPECT_EQ(mensajes, QStringList{"El servidor de NORVALIA dejo de responder y se cancelo el envio.\n"
                                    "No se envio ningun dato a NORVALIA y no se guardo nada del envio. "
                                    "Intentelo nuevamente en unos minutos."});
    EXPECT_EQ(progreso.size(), 3);
    EXPECT_EQ(base->count("empresa"), 0);
    EXPECT_EQ(base->count("legajos"), 0);
    EXPECT_EQ(base->count("registro"), 0);
    EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\""), "0");
    EXPECT_TRUE(archivosExporta().isEmpty());
    EXPECT_FALSE(server.isOpen()) << "the broken connection is dropped; the next sending opens a new one";
    relevo->soltar();
}

// The server's commit does not answer, or its connection is cut: the sending asks the server,
// on a new connection, whether its log row is there, and says what it found. Each case on a
// period not marked, as the one before left it.
TEST_F(EnvioEnBloques, LostCommitAnswerIsResolvedByAskingTheServer) {
    preparar(3);
    if (IsSkipped()) return;
    plazo = std::chrono::milliseconds(1500);
    const QString exito =
        "Datos enviados a NORVALIA con exito.\n"
        "La respuesta del servidor a la confirmacion del envio se perdio; se verifico despues, "
        "con una nueva conexion, que NORVALIA recibio todos los datos.";
    struct Caso {
        const char* nombre;
        std::function<void()> alConfirmar;
        FinEnvio fin;
        QString inicio;  // how the message starts
    };
    const Caso casos[] = {
        {"answers lost", [&] { relevo->perderRespuestas(false); }, FinEnvio::Completo, exito},
        {"cut after the commit reached the server", [&] { relevo->perderRespuestas(true); }, FinEnvio::Completo, exito},
        {"cut before the commit reached the server", [&] { relevo->cortar(); }, FinEnvio::ErrorAlConfirmar,
         "NORVALIA no recibio el envio: se perdio la conexion con el servidor al confirmarlo y, consultado "
         "nuevamente, el servidor no tiene ningun dato de este envio.\n"
         "No se guardo nada del envio y el periodo no quedo marcado como enviado: envielo nuevamente.\n" +
             db::fraseDeCausa(db::CausaError::ConexionPerdida) + "\n\nDetalle:\n"},
        {"server out of reach afterwards", [&] { relevo->retener(); }, FinEnvio::SinConfirmar,
         "No se pudo confirmar si NORVALIA recibio el envio: se perdio la respuesta del servidor al confirmarlo "
         "y no se lo pudo consultar despues.\nEl envio quedo anotado en esta computadora: al iniciar el programa "
         "o al enviar nuevamente se consultara a NORVALIA si lo recibio; si lo recibio, el periodo quedara marcado "
         "como enviado.\n\nDetalle:\n"},
    };
    int registros = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        testdb::exec(localPath, "update \"enviado\" set \"enviado\" = 0");
        mensajes.clear();
        alConfirmar = c.alConfirmar;
        const ResultadoEnvio r = enviar();
        alConfirmar = nullptr;
        EXPECT_EQ(r.fin, c.fin) << mensajes.join("|").toStdString();
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_TRUE(mensajes[0].startsWith(c.inicio)) << mensajes[0].toStdString();
        EXPECT_FALSE(server.isOpen()) << "the connection that lost the answer is dropped";
        // Only a sending the server may hold keeps its note, and says nothing of what was kept.
        EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), c.fin == FinEnvio::SinConfirmar ? 1 : 0);
        if (c.fin == FinEnvio::SinConfirmar) {
            EXPECT_FALSE(mensajes[0].contains("no quedo guardado")) << mensajes[0].toStdString();
        }
        const bool completo = c.fin == FinEnvio::Completo;
        if (c.fin != FinEnvio::SinConfirmar) {
            registros += completo ? 1 : 0;
            EXPECT_EQ(base->count("registro"), registros);
            EXPECT_EQ(base->count("liqcoop"), registros > 0 ? 3 : 0);
        }
        EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\""), completo ? "1" : "0");
        if (completo) {
            EXPECT_EQ(archivosExporta(), QStringList{kCuit + "p0324.nrv"});
            EXPECT_EQ(leerArchivoExporta(archivo(), bytesDeTexto(claveExportaPredeterminada())), lineasEsperadas());
        } else {
            EXPECT_EQ(archivosExporta(), registros > 0 ? QStringList{kCuit + "p0324.nrv"} : QStringList{});
        }
    }

    // While the server cannot be asked about the note, no other sending starts.
    mensajes.clear();
    EXPECT_EQ(enviar().fin, FinEnvio::SinConfirmar);
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(
        mensajes[0].startsWith("El envio del periodo 03/2024 a NORVALIA se interrumpio mientras se "
                               "confirmaba y no se pudo consultar al servidor si lo recibio"))
        << mensajes[0].toStdString();
    EXPECT_TRUE(
        mensajes[0].endsWith("No se envio el periodo 03/2024: antes hay que saber si NORVALIA recibio el "
                             "envio interrumpido. Intentelo nuevamente en unos minutos."))
        << mensajes[0].toStdString();
    EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 1);

    // Let through now, the held commit reaches the server, which keeps the sending while this
    // side has the period unmarked. The next sending asks about the note first and records
    // that sending, then sends its own.
    relevo->soltar();
    plazo = std::chrono::milliseconds(60000);
    mensajes.clear();
    EXPECT_EQ(enviar().fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
    ASSERT_EQ(mensajes.size(), 2);
    EXPECT_EQ(mensajes[0],
              "NORVALIA recibio el envio del periodo 03/2024 que se interrumpio mientras se confirmaba: el periodo "
              "quedo marcado como enviado y el envio quedo en su historial.");
    EXPECT_EQ(mensajes[1], "Datos enviados a NORVALIA con exito.");
    EXPECT_EQ(base->count("registro"), registros + 2);
    EXPECT_EQ(testdb::count(localPath, "historial_envios"), registros + 2);
    EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 0);
    EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\""), "1");
}

// Connecting through a link that holds the traffic gives up after the connect time of the
// settings instead of waiting for ever.
TEST_F(EnvioEnBloques, ConnectingThroughASilentLinkGivesUp) {
    preparar(0);
    if (IsSkipped()) return;
    relevo->retener();
    db::Database d;
    d.setDatabaseName(base->conexionPorPuerto(relevo->puerto()));
    d.setParams(conexion.params() + QStringList{"connect_timeout=1"});
    EXPECT_THROW(d.open(), db::DbError);
    EXPECT_FALSE(d.isOpen());
    relevo->soltar();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
