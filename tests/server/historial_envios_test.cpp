// Every completed sending of a period kept locally, checked against what the union's real
// server holds after each one; the comparison, the complementary slip and a failed resend.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "report/report.h"
#include "server_support.h"
// server_support.h already prints QString for GoogleTest.
#define PrintTo PrintToDePdfcheck
#include "support/pdfcheck.h"
#undef PrintTo
#include "support/printcapture.h"
#include "support/testdb.h"
#include "reglas/boleta.h"
#include "boletas/boleta_complementaria.h"
#include "envio/envio.h"
#include "norvalia/norvalia_store.h"
#include "envio/exportfile.h"
#include "historial/historial.h"
#include "historial/historial_datos.h"

using namespace envio;
using db::Money;

namespace {

// The default locale set in main, and the locale in which the comparison table is formatted.
const QLocale kArgentina(QLocale::Spanish, QLocale::Argentina);
const QString kCuit = "30712345678";

// Three employees; the first sending carries A (member) and B, the correction changes A's
// salary and dues, drops B, adds C and takes A out of the union.
const char* kLocal = R"SQL(
insert into "empresa" values ('30712345678', 'COOP HISTORIA', 'CALLE 1', 'CAB', '4444', 'a@b.c');
insert into "legajos" values ('20111111112', 'ALFA ANA', 0, 'DNI', '11111111', null, 'CAB', 0, 0, 1, 1,
  '', '', null, null, -1, '', '', '', '502/07', '', '', '', '', '');
insert into "legajos" values ('20222222223', 'BETA BRUNO', 0, 'DNI', '22222222', null, 'CAB', 0, 0, 0, 1,
  '', '', null, null, -1, '', '', '', '502/07', '', '', '', '', '');
insert into "legajos" values ('20333333334', 'GAMA GLORIA', 0, 'DNI', '33333333', null, 'CAB', 0, 0, 0, 1,
  '', '', null, null, -1, '', '', '', '502/07', '', '', '', '', '');
insert into "liquidacion" values ('0324', '20111111112', 1000, 20, 15, 0, 0, 0);
insert into "liquidacion" values ('0324', '20222222223', 500, 0, 7.5, 1, 0, 0);
insert into "enviado" values ('0324', '2024-04-01', 43.5, 0, null, 0, 0);
)SQL";

class HistorialEnvios : public ::testing::Test {
protected:
    // Same server and local setup as the export test, plus the report templates needed to print
    // slips.
    void SetUp() override {
        const auto c = servidor::desdeEntorno();
        if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)";
        conexion = *c;
        base = std::make_unique<servidor::BaseUnion>(conexion);
        localPath = testdb::createLocalDatabase(tmp.path());
        testdb::exec(localPath, kLocal);
        local.setDatabaseName(localPath);
        local.setParams({"user_name=sysdba"});
        local.open();
        conectarServidor();
        report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
    }
    // Clears the template folder and any modal responder so no test leaves them set.
    void TearDown() override {
        report::setTemplateFolder(QString());
        modal::clearResponder();
    }

    // Closes and reopens the server connection, so the resend test's sending runs on a fresh
    // connection after its trigger is created.
    void conectarServidor() {
        if (server.isOpen()) server.close();
        server.setDatabaseName(base->conexion());
        server.setParams(conexion.params());
        server.open();
    }

    // Fixed date and an automatic yes to overwriting, so each test can send period 0324 again.
    ResultadoEnvio enviar() {
        OpcionesEnvio op;
        op.carpetaExporta = tmp.path();
        op.clave = bytesDeTexto(claveExportaPredeterminada());
        op.hoy = QDate(2024, 4, 10);
        AvisosEnvio av;
        av.progreso = [](const QString&) {};
        av.mensaje = [this](const QString& m) { mensajes << m; };
        av.sobrescribirLiquidacion = [] { return true; };
        EnvioPeriodo envio(texporta, Tnorvalia);
        return envio.enviar("0324", op, av);
    }

    QString local1(const QString& sql) const { return testdb::scalar(localPath, sql); }

    // The history's lines of a sending and the server's rows, as texts of the same columns:
    // CUIL, member flag, salary, dues, contribution, services, adjustments.
    std::vector<QStringList> lineasHistorial(int numero) {
        std::vector<QStringList> out;
        db::Transaction tr(local);
        for (const auto& l : historial_lineas::delEnvio(tr, "0324", numero))
            out.push_back({l.cuil, QString::number(l.afiliado), l.importes.sueldo.toFixed4(),
                           l.importes.cuotaSindical.toFixed4(), l.importes.contribucionSolidaria.toFixed4(),
                           l.importes.servicios.toFixed4(), l.importes.ajustes.toFixed4()});
        // Ends the read transaction before the rows are returned.
        tr.setActive(false);
        return out;
    }
    // Ordered by CUIL and parsed through Money, so the server's number format does not matter to
    // the comparison.
    std::vector<QStringList> lineasServidor() const {
        std::vector<QStringList> out;
        for (const QStringList& r : base->rows(
                 "select q.\"cuil\", l.\"afiliado\", q.\"sueldo\", q.\"cuota_sindical\", q.\"contribucion_solidaria\", "
                 "q.\"servicios\", q.\"ajustes\" from \"liqcoop\" q join \"legajos\" l on l.\"cuil\" = q.\"cuil\" "
                 "where q.\"periodo\" = '0324' order by q.\"cuil\""))
            out.push_back({r[0], r[1], Money::parse(r[2]).toFixed4(), Money::parse(r[3]).toFixed4(),
                           Money::parse(r[4]).toFixed4(), Money::parse(r[5]).toFixed4(),
                           Money::parse(r[6]).toFixed4()});
        return out;
    }
    // The sending's row against the server: its counts, its file, and its five totals; the
    // history's totals, one row per sending, are the server's log rows.
    void filaContraServidor(int numero) {
        db::Transaction tr(local);
        const auto e = historial_envios::buscar(tr, "0324", numero);
        const auto todos = historial_envios::delPeriodo(tr, "0324");
        // All reads finish before the first ASSERT, which would return from the method.
        tr.setActive(false);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->lineas, base->count("liqcoop", "\"periodo\" = '0324'"));
        EXPECT_EQ(e->legajos, base->count("legajos"));
        EXPECT_EQ(e->archivo, kCuit + "p0324.nrv");
        // The hash is taken of the file now in the temporary folder, which the latest sending
        // wrote.
        EXPECT_EQ(e->sha256, historial::sha256DeArchivo(tmp.filePath(e->archivo)));
        QStringList registro, historia;
        for (const QStringList& r : base->rows("select \"sueldo\", \"cuota_sindical\", \"contribucion_solidaria\", "
                                               "\"servicios\", \"ajustes\" from \"registro\"")) {
            QStringList t;
            for (const QString& v : r) t << Money::parse(v).toFixed4();
            registro << t.join(' ');
        }
        for (const auto& f : todos)
            historia << QStringList{f.sumas.sueldo.toFixed4(), f.sumas.cuotaSindical.toFixed4(),
                                    f.sumas.contribucionSolidaria.toFixed4(), f.sumas.servicios.toFixed4(),
                                    f.sumas.ajustes.toFixed4()}
                            .join(' ');
        // Both lists are sorted, so the row order of either source does not matter.
        registro.sort();
        historia.sort();
        EXPECT_EQ(historia, registro);
    }

    servidor::Conexion conexion;
    std::unique_ptr<servidor::BaseUnion> base;
    QTemporaryDir tmp;
    QString localPath;
    db::Database local;
    db::Database server;
    db::Transaction texporta{local};
    norvalia::Conexion conexionUnion{server};
    norvalia::Transaccion Tnorvalia{conexionUnion};
    QStringList mensajes;
};

TEST_F(HistorialEnvios, EachSendingIsKeptAsTheServerReceivedItAndComparedWithTheLast) {
    ASSERT_EQ(enviar().fin, FinEnvio::Completo);
    EXPECT_EQ(local1("select count(*) from \"historial_envios\""), "1");
    EXPECT_EQ(lineasHistorial(1), lineasServidor());
    // The first sending carries A and B only.
    ASSERT_EQ(lineasHistorial(1).size(), 2u);
    filaContraServidor(1);

    // The correction: A earns more and leaves the union, B is gone, C arrives.
    testdb::exec(localPath,
                 "update \"liquidacion\" set \"sueldo\" = 1200, \"cuota_sindical\" = 24, "
                 "\"contribucion_solidaria\" = 18 where \"cuil\" = '20111111112';"
                 "delete from \"liquidacion\" where \"cuil\" = '20222222223';"
                 "insert into \"liquidacion\" values ('0324', '20333333334', 800, 0, 12, 0, -2, 0);"
                 "update \"legajos\" set \"afiliado\" = 0 where \"cuil\" = '20111111112';");
    // The second sending must complete before its history is compared with the server.
    ASSERT_EQ(enviar().fin, FinEnvio::Completo);
    EXPECT_EQ(lineasHistorial(2), lineasServidor());
    filaContraServidor(2);
    // The first sending is still as it was.
    EXPECT_EQ(lineasHistorial(1),
              (std::vector<QStringList>{{"20111111112", "1", "1000.0000", "20.0000", "15.0000", "0.0000", "0.0000"},
                                        {"20222222223", "0", "500.0000", "0.0000", "7.5000", "1.0000", "0.0000"}}));

    db::Transaction tr(local);
    std::vector<QStringList> tabla;
    // Compares sending 1 with sending 2 and formats each difference with Argentine separators.
    for (const auto& c : historial::compararEnvios(tr, "0324", 1, 2)) tabla.push_back(historial::textos(c, kArgentina));
    tr.setActive(false);
    // Deposit totals: first 20 + 15 + 7.5 + 1 = 43.50; second A's 24 + 18 plus C's 12 − 2 = 52.00;
    // B's drop removes 7.5 + 1 = 8.50.
    const std::vector<QStringList> esperada{
        {"20-11111111-2", "ALFA ANA", "Afiliado", "Si", "No", ""},
        {"20-11111111-2", "ALFA ANA", "Sueldo", "1.000,00", "1.200,00", "200,00"},
        {"20-11111111-2", "ALFA ANA", "Cuota sindical", "20,00", "24,00", "4,00"},
        {"20-11111111-2", "ALFA ANA", "Contribucion solidaria", "15,00", "18,00", "3,00"},
        {"20-22222222-3", "BETA BRUNO", "Baja", "8,50", "", "-8,50"},
        {"20-33333333-4", "GAMA GLORIA", "Alta", "", "10,00", "10,00"},
        {"", "", "Importe a depositar", "43,50", "52,00", "8,50"},
    };
    EXPECT_EQ(tabla, esperada);

    // The list's figures and the file check.
    db::Transaction lectura(local);
    const auto resumen = historial::resumenPorPeriodo(lectura);
    lectura.setActive(false);
    ASSERT_EQ(resumen.count("0324"), 1u);
    // Two sendings recorded for period 0324.
    EXPECT_EQ(historial::textoEnvios(true, &resumen.at("0324")), "2");
    const QString archivo = tmp.filePath(kCuit + "p0324.nrv");
    // Sending 2 wrote the current file, so its hash matches while sending 1's does not.
    const QString sha = local1("select \"sha256\" from \"historial_envios\" where \"numero\" = 2");
    EXPECT_EQ(historial::textoEstado(historial::estadoArchivo(archivo, sha)), "archivo igual al enviado");
    EXPECT_EQ(historial::textoEstado(historial::estadoArchivo(
                  archivo, local1("select \"sha256\" from \"historial_envios\" where \"numero\" = 1"))),
              "archivo modificado");
}

// The slip of the first sending is printed; the correction raises the amount, so its
// message gives the difference and "Imprimir Boleta" offers the complementary slip for it
// alone; a later sending that lowers the amount says how much lower and offers none.
TEST_F(HistorialEnvios, ComplementarySlipForTheRaiseOnly) {
    QTemporaryDir pdfs;
    // Printing is captured into a PDF in its own temporary folder.
    PrintCapture captura(pdfs.filePath("boleta.pdf"));
    captura.install();

    ResultadoEnvio r = enviar();
    ASSERT_EQ(r.fin, FinEnvio::Completo);
    ASSERT_EQ(r.importeDeposito(), Money::parse("43.5"));
    // A first sending has nothing earlier to compare with.
    EXPECT_TRUE(r.notaHistorial.isEmpty());
    modal::clearLog();
    // Nothing was printed before for this period, so no choice may be asked.
    ASSERT_TRUE(imprimirBoletaDelEnvio(nullptr, "0324", r.importeDeposito(), texporta));
    EXPECT_TRUE(modal::log().size() >= 1);
    for (const auto& q : modal::log()) EXPECT_NE(q.kind, modal::Kind::Choice) << "nothing printed before: no question";
    EXPECT_EQ(local1("select count(*) from \"historial_boletas\" where \"numero\" = 1"), "1");

    // B's services go from 1 to 13.25: 43.50 + 12.25 = 55.75.
    testdb::exec(localPath, "update \"liquidacion\" set \"servicios\" = 13.25 where \"cuil\" = '20222222223'");
    mensajes.clear();
    r = enviar();
    ASSERT_EQ(r.fin, FinEnvio::Completo);
    const Money diferencia = Money::parse("12.25");
    ASSERT_EQ(r.importeDeposito(), Money::parse("55.75"));
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes[0].startsWith("Datos enviados a NORVALIA con exito.\n")) << mensajes[0].toStdString();
    EXPECT_TRUE(mensajes[0].contains("supera en $ 12,25 al del envio 1")) << mensajes[0].toStdString();

    // Removes the first slip so the text read below is that of the new print.
    QFile::remove(captura.pdfPath);
    modal::clearLog();
    ASSERT_TRUE(imprimirBoletaDelEnvio(nullptr, "0324", r.importeDeposito(), texporta));
    int preguntas = 0;
    for (const auto& q : modal::log())
        if (q.kind == modal::Kind::Choice) {
            ++preguntas;
            // One question, for the 12.25 difference of sending 2 over sending 1.
            EXPECT_EQ(q.text, preguntaComplementaria(diferencia, 2, 1));
        }
    EXPECT_EQ(preguntas, 1);
    const QString texto = pdfcheck::text(captura.pdfPath);
    EXPECT_TRUE(texto.contains("COMPLEMENTARIA - envio 2")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("$ 12,25")) << texto.toStdString();
    // The complementary slip shows only the difference, never the full 55.75.
    EXPECT_FALSE(texto.contains("55,75")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("15/04/2024")) << texto.toStdString();
    const QString barra = boleta::barraEnvio(kCuit, "0324", diferencia);
    // CUIT, the period as "03/2024", the whole pesos in six digits and the cents: 12.25 gives
    // "000012" and "25".
    EXPECT_EQ(barra, kCuit + "03/2024" + "000012" + "25");
    EXPECT_EQ(pdfcheck::barcodes(captura.pdfPath, 3), QStringList({barra, barra, barra}));
    // The stored slip of sending 2 holds the difference and is marked complementary.
    EXPECT_EQ(local1("select \"importe\" || '/' || \"complementaria\" from \"historial_boletas\" where \"numero\" = 2"),
              "12.2500/1");

    // Lower than the covered amount: the message says so and nothing is offered.
    testdb::exec(localPath, "update \"liquidacion\" set \"servicios\" = 0 where \"cuil\" = '20222222223'");
    // Services back to 0: 43.50 − 1 = 42.50, which is 13.25 less than the 55.75 of sending 2.
    mensajes.clear();
    r = enviar();
    ASSERT_EQ(r.fin, FinEnvio::Completo);
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes[0].contains("es $ 13,25 menor que el del envio 2")) << mensajes[0].toStdString();
    modal::clearLog();
    ASSERT_TRUE(imprimirBoletaDelEnvio(nullptr, "0324", r.importeDeposito(), texporta));
    // A lower amount offers no complementary slip.
    for (const auto& q : modal::log()) EXPECT_NE(q.kind, modal::Kind::Choice);
}

// A resend whose server commit is refused keeps nothing of itself in the history.
TEST_F(HistorialEnvios, AFailedResendAddsNothing) {
    ASSERT_EQ(enviar().fin, FinEnvio::Completo);
    const QString antes =
        local1("select count(*) || '/' || (select count(*) from \"historial_lineas\") from \"historial_envios\"");
    // One sending with its two lines, A and B.
    ASSERT_EQ(antes, "1/2");
    base->exec("create exception \"no_commit\" 'commit rechazado'");
    // The first sending left one "registro" row; the resend adds a second, so the count exceeds
    // one and the commit is refused.
    base->execUna(
        "create trigger \"tc\" on transaction commit as begin "
        "if (exists(select 1 from \"registro\" having count(*) > 1)) then exception \"no_commit\"; end");
    // Reconnects so the sending runs on a fresh connection after the trigger is created.
    conectarServidor();
    // Every salary becomes 9999, so any line kept from the failed resend would show in the
    // maximum.
    testdb::exec(localPath, "update \"liquidacion\" set \"sueldo\" = 9999");
    EXPECT_EQ(enviar().fin, FinEnvio::ErrorAlConfirmar);
    EXPECT_EQ(local1("select count(*) || '/' || (select count(*) from \"historial_lineas\") from \"historial_envios\""),
              antes);
    // Only the first sending's salaries remain.
    EXPECT_EQ(local1("select max(\"sueldo\") from \"historial_lineas\""), "1000");
}

}  // namespace

int main(int argc, char** argv) {
    // A full QApplication, since this file prints slips through the report module.
    QApplication app(argc, argv);
    // Argentine formatting for every test, as in "$ 12,25" in the sending messages.
    QLocale::setDefault(kArgentina);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
