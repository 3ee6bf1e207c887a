// A sending run without any window, as a batch over many companies runs it: the sending talks
// to an Interlocutor of its own, against the real union server over TCP and a real embedded
// local database. What it is told and asked, in order, and what each side keeps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "data/database.h"
#include "data/transaction.h"
#include "envio/envio.h"
#include "envio/exportfile.h"
#include "norvalia/norvalia_store.h"
#include "server_support.h"
#include "support/testdb.h"

using namespace envio;

namespace {

const char* kLocal = R"SQL(
insert into "empresa" values ('30712345678 ', 'COOP LOTE', 'CALLE 1', 'CAB', '4444', 'a@b.c');
insert into "legajos" values ('20123456789', 'PEREZ JUAN', 0, 'DNI', '12345678', '1980-01-31', 'CAB', 0, null, 1, 1,
  'DOM 1', '555', null, '2020-02-01', -1, 'p@x', 'CBU1', '15', '502/07', 'ED1', 'DL1', 'LPL', 'TL1', 'ML1');
insert into "legajos" values ('27234567890', 'GOMEZ ANA', 0, 'DNI', ' 23456789 ', null, 'LPL', 0, 2, 0, 1,
  'DOM 2', '', '2024-03-31', null, 1, '', '', '', '502/07', '', '', '', '', '');
insert into "liquidacion" values ('0324', '20123456789', 500, 20, 0, 5, 0, 0);
insert into "liquidacion" values ('0324', '27234567890', 1000.5, 0, 15.0075, 0, -1.25, 0);
insert into "enviado" values ('0324', '2024-04-01', 38.7575, 0, null, 0, 0);
)SQL";

// Answers as a batch would be told to, and writes down everything the sending says, in order.
class Registro : public Interlocutor {
public:
    bool reemplaza = true;
    int cancelaEnAvance = -1;  // the avance call (from 0) that answers "stop"; -1: never

    QStringList sucesos;

    void progreso(const QString& linea) override { sucesos << "progreso: " + linea; }
    void mensaje(const QString& texto) override { sucesos << "mensaje: " + texto; }
    bool sobrescribir() override {
        sucesos << QStringLiteral("pregunta");
        return reemplaza;
    }
    bool avance(int legajos, int totalLegajos, int lineas, int totalLineas) override {
        sucesos << QStringLiteral("avance %1/%2 %3/%4").arg(legajos).arg(totalLegajos).arg(lineas).arg(totalLineas);
        return avances_++ != cancelaEnAvance;
    }
    // What both sides hold when the commit stage begins.
    std::function<QString()> alConfirmar;
    void confirmando() override { sucesos << "confirmando: " + alConfirmar(); }

private:
    int avances_ = 0;
};

class EnvioSinVentana : public ::testing::Test {
protected:
    void SetUp() override {
        const auto c = servidor::desdeEntorno();
        if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)";
        base = std::make_unique<servidor::BaseUnion>(*c);
        localPath = testdb::createLocalDatabase(tmp.path());
        testdb::exec(localPath, kLocal);
        local.setDatabaseName(localPath);
        local.setParams({"user_name=sysdba"});
        local.open();
        server.setDatabaseName(base->conexion());
        server.setParams(c->params());
    }

    // One sending on units of work of its own, as each company of a batch gets them.
    ResultadoEnvio enviar(Registro& quien) {
        // Once the commit stage begins the sending's note is committed here, and the server
        // has committed nothing of it yet.
        quien.alConfirmar = [this] {
            return QStringLiteral("%1 nota, %2 registros")
                .arg(testdb::count(localPath, "envio_pendiente"))
                .arg(base->count("registro"));
        };
        OpcionesEnvio op;
        op.carpetaExporta = tmp.path();
        op.clave = bytesDeTexto(claveExportaPredeterminada());
        op.hoy = QDate(2024, 4, 10);
        db::Transaction texporta(local);
        norvalia::Conexion conexion(server);
        norvalia::Transaccion tnorvalia(conexion);
        ResultadoEnvio r = EnvioPeriodo(texporta, tnorvalia).enviar("0324", op, quien);
        EXPECT_FALSE(texporta.active());
        EXPECT_FALSE(tnorvalia.active());
        return r;
    }

    std::vector<QStringList> lineasServidor() const {
        return base->rows(
            "select l.\"cuil\", l.\"sueldo\", l.\"cuota_sindical\", l.\"contribucion_solidaria\", l.\"servicios\", "
            "l.\"ajustes\" from \"liqcoop\" l join \"empresa\" e on e.\"codigo\" = l.\"empresa\" "
            "where e.\"cuit\" = '30712345678' and l.\"periodo\" = '0324' order by 1");
    }
    QString marcaLocal() const {
        return testdb::scalar(localPath,
                              "select \"enviado\" || ' ' || coalesce(\"fecha_envio\", '') from \"enviado\" "
                              "where \"periodo\" = '0324'");
    }

    QTemporaryDir tmp;
    std::unique_ptr<servidor::BaseUnion> base;
    QString localPath;
    db::Database local;
    db::Database server;
};

const std::vector<QStringList> kLineas{
    {"20123456789", "500", "20", "0", "5", "0"},
    {"27234567890", "1000.5", "0", "15.0075", "0", "-1.25"},
};

// The first sending, then three more of the same period: "No" to replacing the server's lines,
// "Cancelar" at the first block, and "Si". Each asks, tells and keeps what the window's would.
TEST_F(EnvioSinVentana, APeriodSentAndSentAgainThroughTheInterlocutor) {
    const QString exito = "mensaje: Datos enviados a NORVALIA con exito.";
    {
        SCOPED_TRACE("first sending");
        Registro quien;
        const ResultadoEnvio r = enviar(quien);
        ASSERT_EQ(r.fin, FinEnvio::Completo) << quien.sucesos.join("|").toStdString();
        EXPECT_EQ(
            quien.sucesos,
            (QStringList{"progreso: Iniciando proceso ....", "progreso: CUIT de la Cooperativa chequeado.",
                         "progreso: Enviando Legajos ", "avance 0/2 0/2", "progreso: Se enviaron 2 legajos a NORVALIA",
                         "avance 2/2 2/2", "progreso: Se enviaron 2 legajos liquidados",
                         "confirmando: 1 nota, 0 registros", exito}));
        EXPECT_EQ(r.legajos, 2);
        EXPECT_EQ(r.lineas, 2);
        EXPECT_EQ(r.importeDeposito(), db::Money::fromUnits(387600));
        EXPECT_EQ(lineasServidor(), kLineas);
        EXPECT_EQ(base->rows("select \"legajo\" from \"legajos\" order by 1"),
                  (std::vector<QStringList>{{"12345678"}, {"23456789"}}));
        EXPECT_EQ(base->rows("select * from \"registro\""),
                  (std::vector<QStringList>{
                      {"30712345678", "03/2024", "10/04/2024 00:00:00", "1500.5", "20", "15.0075", "5", "-1.25"}}));
        EXPECT_EQ(marcaLocal(), "1 2024-04-10");
        EXPECT_EQ(testdb::count(localPath, "historial_envios"), 1);
        EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 0);
    }
    // The dues of one line change: which sending reached the server shows in them.
    testdb::exec(localPath, "update \"liquidacion\" set \"cuota_sindical\" = 30 where \"cuil\" = '20123456789'");

    struct Caso {
        const char* que;
        bool reemplaza;
        int cancelaEnAvance;
        FinEnvio fin;
        QStringList sucesos;
        const char* cuota;  // the first line's dues on the server afterwards
        int registros;      // log rows on the server
        int historial;      // local history rows
    };
    const QString inicio = "progreso: Iniciando proceso ....";
    const Caso casos[] = {
        {"No to replacing", false, -1, FinEnvio::NoSobrescribe, {inicio, "pregunta"}, "20", 1, 1},
        {"Cancelar at the first block",
         true,
         0,
         FinEnvio::Cancelado,
         {inicio, "pregunta", "progreso: CUIT de la Cooperativa chequeado.", "progreso: Enviando Legajos ",
          "avance 0/2 0/2",
          "mensaje: Envio cancelado.\nNo se envio ningun dato a NORVALIA y no se guardo nada del envio."},
         "20",
         1,
         1},
        {"Si to replacing",
         true,
         -1,
         FinEnvio::Completo,
         {inicio, "pregunta", "progreso: CUIT de la Cooperativa chequeado.", "progreso: Enviando Legajos ",
          "avance 0/2 0/2", "progreso: Se enviaron 2 legajos a NORVALIA", "avance 2/2 2/2",
          "progreso: Se enviaron 2 legajos liquidados", "confirmando: 1 nota, 1 registros", exito},
         "30",
         2,
         2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Registro quien;
        quien.reemplaza = c.reemplaza;
        quien.cancelaEnAvance = c.cancelaEnAvance;
        const ResultadoEnvio r = enviar(quien);
        EXPECT_EQ(r.fin, c.fin);
        // A history note may follow the success message: only its first paragraph is fixed.
        QStringList sucesos = quien.sucesos;
        if (!sucesos.isEmpty() && sucesos.back().startsWith(exito)) sucesos.back() = exito;
        EXPECT_EQ(sucesos, c.sucesos);
        // The server's lines replaced, never doubled.
        const std::vector<QStringList> lineas = lineasServidor();
        ASSERT_EQ(lineas.size(), 2u);
        EXPECT_EQ(lineas[0][2], c.cuota);
        EXPECT_EQ(lineas[1], kLineas[1]);
        EXPECT_EQ(base->count("registro"), c.registros);
        EXPECT_EQ(testdb::count(localPath, "historial_envios"), c.historial);
        EXPECT_EQ(marcaLocal(), "1 2024-04-10");
        EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
