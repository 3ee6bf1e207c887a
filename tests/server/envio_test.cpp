// The sending of a period against the real union server over TCP, with a real embedded
// local database: what each side keeps after every way a sending can end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "data/database.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "server_support.h"
#include "support/disco_chico.h"
#include "support/testdb.h"
#include "envio/envio.h"
#include "envio/envio_datos.h"
#include "norvalia/norvalia_store.h"
#include "envio/exportfile.h"

using namespace envio;
using db::Money;

namespace {

const QLocale kArgentina(QLocale::Spanish, QLocale::Argentina);
const QDate kHoy(2024, 4, 10);
const QString kCuit = "30712345678";

const char* kLocal = R"SQL(
insert into "empresa" values ('30712345678 ', 'COOP TEST', 'CALLE 1', 'CAB', '4444', 'a@b.c');
insert into "legajos" values ('20123456789', 'PEREZ JUAN', 0, 'DNI', '12345678', '1980-01-31', 'CAB', 0, null, 1, 1,
  'DOM 1', '555', null, '2020-02-01', -1, 'p@x', 'CBU1', '15', '502/07', 'ED1', 'DL1', 'LPL', 'TL1', 'ML1');
insert into "legajos" values ('27234567890', 'GOMEZ ANA', 0, 'DNI', ' 23456789 ', null, 'LPL', 0, 2, 0, 1,
  'DOM 2', '', '2024-03-31', null, 1, '', '', '', '502/07', '', '', '', '', '');
insert into "liquidacion" values ('0324', '20123456789', 500, 20, 0, 5, 0, 0);
insert into "liquidacion" values ('0324', '27234567890', 1000.5, 0, 15.0075, 0, -1.25, 0);
insert into "enviado" values ('0324', '2024-04-01', 38.7575, 0, null, 0, 0);
insert into "enviado" values ('0424', '2024-05-01', 0, 0, null, 0, 0);
)SQL";

class Envio : public ::testing::Test {
protected:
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
        conectarServidor(base->conexion());
    }

    void conectarServidor(const QString& cs) {
        if (server.isOpen()) server.close();
        server.setDatabaseName(cs);
        server.setParams(conexion.params());
        server.open();
    }

    ResultadoEnvio enviar(const QString& periodo, bool sobrescribir = true) {
        OpcionesEnvio op;
        op.carpetaExporta = carpetaExporta.isEmpty() ? tmp.path() : carpetaExporta;
        op.clave = bytesDeTexto(claveExportaPredeterminada());
        op.hoy = kHoy;
        AvisosEnvio av;
        av.progreso = [this](const QString& l) {
            progreso << l;
            if (alProgresar) alProgresar(l);
        };
        av.mensaje = [this](const QString& m) { mensajes << m; };
        av.sobrescribirLiquidacion = [this, sobrescribir] {
            ++preguntas;
            return sobrescribir;
        };
        EnvioPeriodo envio(texporta, Tnorvalia);
        return envio.enviar(periodo, op, av);
    }

    QString archivo(const QString& periodo) const { return tmp.filePath(kCuit + "p" + periodo + ".nrv"); }
    QStringList lineasArchivo(const QString& periodo) const {
        return leerArchivoExporta(archivo(periodo), bytesDeTexto(claveExportaPredeterminada()));
    }
    // Export files and provisional files left in the folder.
    QStringList archivosExporta() const {
        return QDir(tmp.path()).entryList({"*.nrv", "*.tmp"}, QDir::Files, QDir::Name);
    }
    QByteArray bytes(const QString& ruta) const {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString localScalar(const QString& sql) const { return testdb::scalar(localPath, sql); }
    void localUna(const QString& sql) {
        db::Transaction tr(local);
        db::Statement st(local, tr);
        st.setSql(sql);
        st.execute();
        tr.commit();
    }

    // Neither database holds anything of a sending.
    void nadaGuardado(const QString& periodo) const {
        EXPECT_EQ(base->count("legajos"), 0);
        EXPECT_EQ(base->count("registro"), 0);
        EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\" where \"periodo\" = '" + periodo + "'"), "0");
        EXPECT_FALSE(texporta.active());
        EXPECT_FALSE(Tnorvalia.active());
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

    QString carpetaExporta;  // the export folder when not tmp
    QStringList progreso, mensajes;
    int preguntas = 0;
    std::function<void(const QString&)> alProgresar;
};

TEST_F(Envio, FirstSendingRegistersTheCompanyAndSendsEverything) {
    base->exec("insert into \"empresa\" values (7, 'OTRA', '', '', '', '', '20999999990', '', 1, '2020-01-01')");

    const ResultadoEnvio r = enviar("0324");

    ASSERT_EQ(r.fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
    EXPECT_EQ(mensajes, QStringList{"Datos enviados a NORVALIA con exito."});
    EXPECT_EQ(preguntas, 0);
    EXPECT_EQ(progreso, (QStringList{"Iniciando proceso ....", "CUIT de la Cooperativa chequeado.", "Enviando Legajos ",
                                     "Se enviaron 2 legajos a NORVALIA", "Se enviaron 2 legajos liquidados"}));
    EXPECT_FALSE(texporta.active());
    EXPECT_FALSE(Tnorvalia.active());

    // The company gets the next code, inspection 0 and day zero.
    EXPECT_EQ(base->rows("select * from \"empresa\" where \"cuit\" = '30712345678'"),
              (std::vector<QStringList>{
                  {"8", "COOP TEST", "CALLE 1", "CAB", "4444", "a@b.c", "30712345678", "", "0", "30/12/1899"}}));

    // Every employee, keyed by document number and company; no value gives 0 or day zero.
    EXPECT_EQ(base->rows("select * from \"legajos\" order by \"legajo\""),
              (std::vector<QStringList>{
                  {"12345678",   "PEREZ JUAN", "8",           "DNI", "12345678", "31/01/1980",
                   "CAB",        "0",          "0",           "1",   "DOM 1",    "555",
                   "30/12/1899", "01/02/2020", "20123456789", "-1",  "p@x",      "CBU1",
                   "15",         "502/07",     "ED1",         "0",   "",         "Importacion 10/04/2024",
                   "",           "DL1",        "ML1",         "TL1", "LPL"},
                  {"23456789",
                   "GOMEZ ANA",
                   "8",
                   "DNI",
                   "23456789",
                   "30/12/1899",
                   "LPL",
                   "0",
                   "2",
                   "0",
                   "DOM 2",
                   "",
                   "31/03/2024",
                   "30/12/1899",
                   "27234567890",
                   "1",
                   "",
                   "",
                   "",
                   "502/07",
                   "",
                   "0",
                   "",
                   "Importacion 10/04/2024",
                   "",
                   "",
                   "",
                   "",
                   ""},
              }));

    EXPECT_EQ(base->rows("select * from \"liqcoop\" order by \"cuil\""),
              (std::vector<QStringList>{
                  {"8", "0324", "20123456789", "500", "20", "0", "5", "0", "10/04/2024"},
                  {"8", "0324", "27234567890", "1000.5", "0", "15.0075", "0", "-1.25", "10/04/2024"},
              }));
    EXPECT_EQ(base->rows("select * from \"registro\""),
              (std::vector<QStringList>{
                  {"30712345678", "03/2024", "10/04/2024 00:00:00", "1500.5", "20", "15.0075", "5", "-1.25"}}));
    // 20 + 15.0075 (15.01 in cents) + 5 - 1.25: each column's sum in cents; salaries are not deposited.
    EXPECT_EQ(r.importeDeposito(), Money::fromUnits(387600)) << "salaries are not deposited";

    EXPECT_EQ(localScalar("select \"enviado\" || ' ' || \"fecha_envio\" from \"enviado\" where \"periodo\" = '0324'"),
              "1 2024-04-10");
    EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\" where \"periodo\" = '0424'"), "0");

    EXPECT_EQ(lineasArchivo("0324"),
              (QStringList{
                  "30712345678",
                  // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one long line, written as two literals
                  "Leg;12345678;PEREZ JUAN;DNI;31/01/1980;CAB;;1;DOM 1;555;;01/02/2020;20123456789;-1;p@x;CBU1;15;"
                  "502/07;ED1;DL1;LPL;TL1;ML1;",
                  "Leg;23456789;GOMEZ ANA;DNI;;LPL;2;0;DOM 2;;31/03/2024;;27234567890;1;;;;502/07;;;;;;",
                  "Liq0324;20123456789;500;20;0;5;0;",
                  "Liq0324;27234567890;1000,5;0;15,0075;0;-1,25;",
              }));
}

TEST_F(Envio, EmptyServerGivesCodeOneAndAResendReplacesTheLines) {
    ASSERT_EQ(enviar("0324").fin, FinEnvio::Completo);
    EXPECT_EQ(base->scalar("select \"codigo\" from \"empresa\" where \"cuit\" = '30712345678'"), "1");

    // The user answers "No": nothing of the employees or the lines is written.
    testdb::exec(localPath,
                 "update \"legajos\" set \"nombre\" = 'PEREZ JUAN CARLOS' where \"cuil\" = '20123456789';"
                 "update \"liquidacion\" set \"sueldo\" = 600 where \"cuil\" = '20123456789'");
    mensajes.clear();
    EXPECT_EQ(enviar("0324", false).fin, FinEnvio::NoSobrescribe);
    EXPECT_EQ(preguntas, 1);
    EXPECT_TRUE(mensajes.isEmpty());
    // The sending has ended: nothing of it stays open on either side.
    EXPECT_FALSE(Tnorvalia.active());
    EXPECT_FALSE(texporta.active());
    EXPECT_EQ(base->scalar("select \"nombre\" from \"legajos\" where \"legajo\" = 12345678"), "PEREZ JUAN");
    EXPECT_EQ(base->count("liqcoop"), 2);
    EXPECT_EQ(base->scalar("select \"sueldo\" from \"liqcoop\" where \"cuil\" = '20123456789'"), "500");
    EXPECT_EQ(base->count("registro"), 1);

    // "Si": one set of lines, the current ones, and a second log row.
    EXPECT_EQ(enviar("0324", true).fin, FinEnvio::Completo);
    EXPECT_EQ(preguntas, 2);
    EXPECT_EQ(base->count("empresa"), 1);
    EXPECT_EQ(base->count("legajos"), 2) << "update or insert matches (legajo, empresa)";
    EXPECT_EQ(base->scalar("select \"nombre\" from \"legajos\" where \"legajo\" = 12345678"), "PEREZ JUAN CARLOS");
    EXPECT_EQ(base->count("liqcoop"), 2);
    EXPECT_EQ(base->scalar("select \"sueldo\" from \"liqcoop\" where \"cuil\" = '20123456789'"), "600");
    EXPECT_EQ(base->count("registro"), 2);
}

TEST_F(Envio, PeriodWithoutLinesLogsZerosAndDepositExcludesSalaries) {
    const ResultadoEnvio vacio = enviar("0424");
    ASSERT_EQ(vacio.fin, FinEnvio::Completo);
    EXPECT_EQ(vacio.importeDeposito(), Money());
    EXPECT_EQ(progreso.last(), "Se enviaron 0 legajos liquidados");
    EXPECT_EQ(base->rows("select * from \"registro\""),
              (std::vector<QStringList>{{"30712345678", "04/2024", "10/04/2024 00:00:00", "0", "0", "0", "0", "0"}}));
    EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\" where \"periodo\" = '0424'"), "1");
    const QStringList lineas = lineasArchivo("0424");
    EXPECT_EQ(lineas.size(), 3) << "the company line and the employee lines only";
    EXPECT_TRUE(lineas[1].startsWith("Leg;") && lineas[2].startsWith("Leg;"));

    testdb::exec(localPath, "delete from \"liquidacion\" where \"cuil\" = '27234567890'");
    const ResultadoEnvio uno = enviar("0324");
    ASSERT_EQ(uno.fin, FinEnvio::Completo);
    EXPECT_EQ(uno.importeDeposito(), Money::fromInt(25)) << "500/20/0/5/0";
}

TEST_F(Envio, WithoutLocalCompanyNothingIsWritten) {
    testdb::exec(localPath, "delete from \"empresa\"");
    EXPECT_EQ(enviar("0324").fin, FinEnvio::SinEmpresa);
    EXPECT_EQ(mensajes, QStringList{"Faltan los datos generales de la cooperativa.\n"
                                    "Puede hacerlo desde el menu general - datos cooperativa"});
    EXPECT_TRUE(progreso.isEmpty());
    EXPECT_FALSE(QFile::exists(archivo("0324")));
    EXPECT_FALSE(texporta.active());
    EXPECT_FALSE(Tnorvalia.active());
    EXPECT_EQ(base->count("empresa"), 0);
}

TEST_F(Envio, InspectionStopsTheWholeSendingAtARefusedMember) {
    base->exec(
        "insert into \"empresa\" values (3, 'COOP TEST', '', '', '', '', '30712345678', '', 1, '1899-12-30');"
        "insert into \"liqcoop\" values (3, '0324', '20123456789', 1, 1, 1, 1, 1, '2024-04-01');"
        // GOMEZ ANA, a member locally, is refused by the server's records; PEREZ JUAN has no row.
        "insert into \"legajos\" (\"legajo\", \"empresa\", \"nombre\", \"afiliado\") values (23456789, 3, 'G', 0);"
        // The same document in another company does not count.
        "insert into \"legajos\" (\"legajo\", \"empresa\", \"nombre\", \"afiliado\") values (12345678, 4, 'X', 0)");
    testdb::exec(localPath, "update \"legajos\" set \"afiliado\" = 1 where \"cuil\" = '27234567890'");
    const ResultadoEnvio r = enviar("0324", true);

    EXPECT_EQ(r.fin, FinEnvio::AfiliacionRechazada);
    EXPECT_EQ(preguntas, 1);
    EXPECT_EQ(mensajes, QStringList{"La unica Afiliacion valida es la realizada en las Oficinas de Norvalia Velmora.\n"
                                    "Se interrumpe el proceso.\nDNI : 23456789 no esta afiliado en Norvalia."});
    EXPECT_FALSE(texporta.active());
    EXPECT_FALSE(Tnorvalia.active());
    // Both databases as they were: the deletion of the old lines undone too.
    EXPECT_EQ(base->count("liqcoop"), 1);
    EXPECT_EQ(base->count("legajos"), 2);
    EXPECT_EQ(base->count("legajos", "\"empresa\" = 3 and \"legajo\" = 12345678"), 0);
    EXPECT_EQ(base->count("registro"), 0);
    EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"), "0");
    EXPECT_TRUE(archivosExporta().isEmpty()) << "no partial file: " << archivosExporta().join(",").toStdString();
}

TEST_F(Envio, InspectionLetsThroughEveryOtherCase) {
    base->exec(
        "insert into \"empresa\" values (3, 'COOP TEST', '', '', '', '', '30712345678', '', 1, '1899-12-30');"
        "insert into \"legajos\" (\"legajo\", \"empresa\", \"nombre\", \"afiliado\") values (23456789, 3, 'G', 0);");
    // PEREZ JUAN: member locally, no row on the server. GOMEZ ANA: not a member on either side.
    ASSERT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
    // Now PEREZ JUAN is a member on both sides.
    EXPECT_EQ(base->scalar("select \"afiliado\" from \"legajos\" where \"legajo\" = 12345678"), "1");
    ASSERT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
    EXPECT_EQ(base->count("registro"), 2);
}

TEST_F(Envio, DocumentThatIsNotANumberStopsAndNamesTheEmployee) {
    testdb::exec(localPath, "update \"legajos\" set \"nro_dni\" = '23.456.789' where \"cuil\" = '27234567890'");
    EXPECT_EQ(enviar("0324").fin, FinEnvio::Error);
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_EQ(mensajes[0],
              "El numero de documento \"23.456.789\" del legajo de GOMEZ ANA (CUIL 27234567890) "
              "no es un numero valido.\nSe interrumpe el proceso. No se guardo ningun dato del envio.");
    EXPECT_EQ(base->count("empresa"), 0) << "the company's registration is undone too";
    nadaGuardado("0324");
}

TEST_F(Envio, RefusedStatementRollsBackBothAndSaysWhatFailed) {
    base->exec("create exception \"rechazo\" 'linea rechazada'");
    base->execUna(
        "create trigger \"liq_rechazo\" for \"liqcoop\" before insert as begin "
        "if (new.\"cuil\" = '27234567890') then exception \"rechazo\"; end");
    EXPECT_EQ(enviar("0324").fin, FinEnvio::Error);
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(
        mensajes[0].startsWith("No se pudo completar el envio a NORVALIA: se produjo un error "
                               "al enviar la liquidacion del CUIL 27234567890.\n"))
        << mensajes[0].toStdString();
    EXPECT_TRUE(mensajes[0].contains("linea rechazada"));
    EXPECT_TRUE(mensajes[0].endsWith("No se guardo ningun dato del envio."));
    EXPECT_EQ(base->count("empresa"), 0);
    EXPECT_EQ(base->count("liqcoop"), 0);
    nadaGuardado("0324");
    // The connection was dropped after the failure; the next sending opens it again.
    EXPECT_FALSE(server.isOpen());
    base->exec("drop trigger \"liq_rechazo\"");
    EXPECT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
    EXPECT_EQ(base->count("liqcoop"), 2);
}

TEST_F(Envio, ServerGoneMidwayLeavesNothingOnEitherSide) {
    servidor::Relevo relevo(servidor::puertoDelServidor(conexion));
    conectarServidor(base->conexionPorPuerto(relevo.puerto()));
    alProgresar = [&](const QString& linea) {
        // The company is read (and registered), the rows are not written yet.
        if (linea == "Enviando Legajos ") relevo.cortar();
    };
    EXPECT_EQ(enviar("0324").fin, FinEnvio::Error);
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes[0].startsWith(
        "No se pudo completar el envio a NORVALIA: se produjo un error "
        "al preparar el envio de los legajos.\n" +
        db::fraseDeCausa(db::CausaError::ConexionPerdida) + "\nNo se guardo ningun dato del envio.\n\nDetalle:\n"))
        << mensajes[0].toStdString();
    EXPECT_EQ(base->count("empresa"), 0) << "the registration before the cut is not committed";
    nadaGuardado("0324");

    // Back again: the next press reconnects and completes.
    alProgresar = nullptr;
    mensajes.clear();
    EXPECT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
    EXPECT_EQ(base->count("legajos"), 2);
}

// Every round trip costs on a real link: the rows travel packed, employees and lines in the
// same requests, so more employees or lines within one request cost no more round trips.
TEST_F(Envio, RowsOfOneBlockShareOneRoundTrip) {
    servidor::Relevo relevo(servidor::puertoDelServidor(conexion));
    conectarServidor(base->conexionPorPuerto(relevo.puerto()));
    ASSERT_EQ(enviar("0324").fin, FinEnvio::Completo);  // registers the company

    int porEjecucion = 0;
    {
        db::Transaction tr(server);
        db::Statement st(server, tr);
        st.setSql("update \"kernel\" set \"valor\" = :v where \"codigo\" = 'NADA'");
        st.prepare();
        st.setInteger("v", 1);
        const int antes = relevo.pedidos();
        for (int i = 0; i < 10; ++i) st.execute();
        porEjecucion = (relevo.pedidos() - antes + 5) / 10;
        EXPECT_EQ(relevo.pedidos() - antes, 10) << "one round trip per execution";
        tr.rollback();
    }
    ASSERT_GE(porEjecucion, 1);

    auto contar = [&](const QString& periodo) {
        const int antes = relevo.pedidos();
        EXPECT_EQ(enviar(periodo).fin, FinEnvio::Completo);
        return relevo.pedidos() - antes;
    };
    const int dosLegajos = contar("0424");  // 2 employees, no lines
    QString sql;
    for (int i = 0; i < 10; ++i) {
        sql += QStringLiteral(
                   "insert into \"legajos\" (\"cuil\", \"nombre\", \"nro_dni\") values ('2040000000%1', 'N%1', "
                   "'4000000%1');"
                   "insert into \"liquidacion\" values ('0524', '2040000000%1', 100, 2, 1, 0, 0, 0);")
                   .arg(i);
    }
    sql += "insert into \"enviado\" values ('0524', '2024-06-01', 30, 0, null, 0, 0);";
    testdb::exec(localPath, sql);
    const int doceLegajos = contar("0424");            // 12 employees, no lines
    const int doceLegajosDiezLineas = contar("0524");  // 12 employees, 10 lines
    // The relay counts turns, not reads: exact but for a deferred packet answered on its own.
    EXPECT_NEAR(doceLegajos - dosLegajos, 0, 1);
    EXPECT_NEAR(doceLegajosDiezLineas - doceLegajos, 0, 1);
}

// A second office's program: a local database of its own with the company, and connections
// of its own to the same server, sending while the fixture's sending holds its rows.
struct OtraOficina {
    OtraOficina(const servidor::Conexion& conexion, const QString& servidor, const char* cambios = nullptr) {
        localPath = testdb::createLocalDatabase(tmp.path());
        testdb::exec(localPath, kLocal);
        if (cambios) testdb::exec(localPath, cambios);
        local.setDatabaseName(localPath);
        local.setParams({"user_name=sysdba"});
        local.open();
        server.setDatabaseName(servidor);
        server.setParams(conexion.params());
    }
    void enviar(const QString& periodo) {
        OpcionesEnvio op;
        op.carpetaExporta = tmp.path();
        op.clave = bytesDeTexto(claveExportaPredeterminada());
        op.hoy = kHoy;
        AvisosEnvio av;
        av.progreso = [](const QString&) {};
        av.mensaje = [this](const QString& m) { mensajes << m; };
        av.sobrescribirLiquidacion = [] { return true; };
        fin = EnvioPeriodo(texporta, Tnorvalia).enviar(periodo, op, av).fin;
    }
    QString enviado(const QString& periodo) const {
        return testdb::scalar(localPath, "select \"enviado\" from \"enviado\" where \"periodo\" = '" + periodo + "'");
    }

    QTemporaryDir tmp;
    QString localPath;
    db::Database local, server;
    db::Transaction texporta{local};
    norvalia::Conexion conexionUnion{server};
    norvalia::Transaccion Tnorvalia{conexionUnion};
    QStringList mensajes;
    std::optional<FinEnvio> fin;
};

const QStringList kOtroEnvio{
    "Otro envio de esta cooperativa a NORVALIA esta en curso en este momento.\n"
    "No se guardo ningun dato del envio. Intentelo nuevamente en unos minutos.\n"
    "Si un envio anterior quedo cortado (se cerro el programa o se corto la conexion), "
    "el servidor de NORVALIA libera por si solo sus datos en unos minutos."};

// Two machines of one office send the same new company at once: the second registration
// meets the first one's uncommitted row, by its code or (when the codes differ because
// another company registered in between) by its CUIT, and stops with nothing written.
TEST_F(Envio, TwoSendingsOfOneCompanyAtOnceLeaveOneCompanyRow) {
    struct Caso {
        const char* nombre;
        bool otraEmpresaEnMedio;
    };
    const Caso casos[] = {{"same code", false}, {"another code", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        base->exec(
            "delete from \"registro\"; delete from \"liqcoop\"; delete from \"legajos\"; delete from \"empresa\"");
        localUna("update \"enviado\" set \"enviado\" = 0");
        mensajes.clear();

        OtraOficina otra(conexion, base->conexion());
        // The second sending runs while the first holds its registration uncommitted.
        alProgresar = [&](const QString& linea) {
            if (linea != "CUIT de la Cooperativa chequeado.") return;
            if (c.otraEmpresaEnMedio)
                base->exec("insert into \"empresa\" values (2, 'OTRA', '', '', '', '', '20999999990', '', 0, null)");
            otra.enviar("0324");
        };
        EXPECT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
        alProgresar = nullptr;
        ASSERT_TRUE(otra.fin.has_value());
        EXPECT_EQ(*otra.fin, FinEnvio::Error);
        EXPECT_EQ(otra.mensajes, kOtroEnvio);
        EXPECT_FALSE(otra.texporta.active());
        EXPECT_FALSE(otra.Tnorvalia.active());
        EXPECT_EQ(otra.enviado("0324"), "0");
        EXPECT_EQ(base->count("empresa", "\"cuit\" = '30712345678'"), 1);
        EXPECT_EQ(base->count("liqcoop"), 2) << "one set of lines";
        EXPECT_EQ(base->count("registro"), 1);
    }
}

// Every early end of a sending ends its transaction on the server at once: after "No" to
// replacing the lines, or without a local company, another office's sending of the same
// company finds the company row free and goes through. The server's transactions do not wait
// for a lock (nowait): a row still locked would stop it with "another sending in progress".
TEST_F(Envio, AnEarlyEndLeavesNothingOpenAndAnotherOfficeSendsAtOnce) {
    struct Caso {
        const char* nombre;
        const char* antes;  // local change before the first office's second sending
        FinEnvio fin;
    };
    const Caso casos[] = {
        {"No to replacing", "", FinEnvio::NoSobrescribe},
        {"no local company", "delete from \"empresa\"", FinEnvio::SinEmpresa},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        base->exec(
            "delete from \"registro\"; delete from \"liqcoop\"; delete from \"legajos\"; delete from \"empresa\"");
        testdb::exec(localPath, "delete from \"empresa\"");
        testdb::exec(localPath,
                     "insert into \"empresa\" values ('30712345678 ', 'COOP TEST', 'CALLE 1', 'CAB', "
                     "'4444', 'a@b.c')");
        localUna("update \"enviado\" set \"enviado\" = 0");
        ASSERT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
        if (*c.antes) testdb::exec(localPath, c.antes);

        EXPECT_EQ(enviar("0324", false).fin, c.fin);
        EXPECT_FALSE(Tnorvalia.active());
        EXPECT_FALSE(texporta.active());

        OtraOficina otra(conexion, base->conexion());
        otra.enviar("0324");
        ASSERT_TRUE(otra.fin.has_value());
        EXPECT_EQ(*otra.fin, FinEnvio::Completo) << otra.mensajes.join("|").toStdString();
        EXPECT_EQ(base->count("registro"), 2);
        EXPECT_EQ(base->count("liqcoop"), 2) << "one set of lines, the other office's";
    }
}

// A union server without the unique key on the CUIT: the first registration of a company
// keeps the company table to itself until its sending ends, so neither a second sending of
// the company nor another company's registration can slip in beside it.
TEST_F(Envio, WithoutTheServersUniqueKeyTwoFirstSendingsStillLeaveOneCompanyRow) {
    base->exec("alter table \"empresa\" drop constraint \"uq_empresa_cuit\"");
    struct Caso {
        const char* nombre;
        bool otraEmpresaEnMedio;
    };
    const Caso casos[] = {{"same code", false}, {"another company registers meanwhile", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        base->exec(
            "delete from \"registro\"; delete from \"liqcoop\"; delete from \"legajos\"; delete from \"empresa\"");
        localUna("update \"enviado\" set \"enviado\" = 0");
        mensajes.clear();

        OtraOficina otra(conexion, base->conexion());
        bool otraEmpresaRechazada = false;
        alProgresar = [&](const QString& linea) {
            if (linea != "CUIT de la Cooperativa chequeado.") return;
            if (c.otraEmpresaEnMedio) {
                try {
                    base->exec(
                        "insert into \"empresa\" values (2, 'OTRA', '', '', '', '', '20999999990', '', 0, null)");
                } catch (const db::DbError&) {
                    otraEmpresaRechazada = true;
                }
            }
            otra.enviar("0324");
        };
        EXPECT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
        alProgresar = nullptr;
        ASSERT_TRUE(otra.fin.has_value());
        EXPECT_EQ(*otra.fin, FinEnvio::Error);
        EXPECT_EQ(otra.mensajes, kOtroEnvio);
        EXPECT_EQ(otra.enviado("0324"), "0");
        EXPECT_EQ(base->count("empresa", "\"cuit\" = '30712345678'"), 1);
        EXPECT_EQ(base->count("liqcoop"), 2) << "one set of lines";
        EXPECT_EQ(base->count("registro"), 1);
        if (c.otraEmpresaEnMedio) {
            EXPECT_TRUE(otraEmpresaRechazada) << "the table is kept until the registering sending ends";
            base->exec("insert into \"empresa\" values (2, 'OTRA', '', '', '', '', '20999999990', '', 0, null)");
        }
        // Once it has ended, the company is found and nothing is reserved any more.
        localUna("update \"enviado\" set \"enviado\" = 0");
        mensajes.clear();
        EXPECT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
        EXPECT_EQ(base->count("empresa", "\"cuit\" = '30712345678'"), 1);
        EXPECT_EQ(Tnorvalia.options(), db::TransactionOptions::readCommitted().noAutoUndo());
    }
}

// What the second sending would write is told apart from the first one's.
const char* const kOtrosDatos =
    "update \"legajos\" set \"nombre\" = 'OTRO ' || \"nombre\";"
    "update \"liquidacion\" set \"sueldo\" = \"sueldo\" + 1";

// Two sendings of a company the server already knows: the second meets the first one's
// uncommitted rows, its employees (keyed by document number and company) or the period's
// earlier lines it deletes, and stops with nothing of it written on either side.
TEST_F(Envio, TwoSendingsOfARegisteredCompanyAtOnceKeepTheFirstOnly) {
    struct Caso {
        const char* nombre;
        bool lineasAnteriores;
    };
    const Caso casos[] = {{"employees' rows", false}, {"earlier lines of the period", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        base->exec(
            "delete from \"registro\"; delete from \"liqcoop\"; delete from \"legajos\"; delete from \"empresa\"");
        base->exec(
            "insert into \"empresa\" values (3, 'COOP TEST', '', '', '', '', '30712345678', '', 0, '1899-12-30')");
        if (c.lineasAnteriores)
            base->exec("insert into \"liqcoop\" values (3, '0324', '20123456789', 1, 1, 1, 1, 1, '2024-04-01')");
        localUna("update \"enviado\" set \"enviado\" = 0");
        mensajes.clear();

        OtraOficina otra(conexion, base->conexion(), kOtrosDatos);
        // The second sending runs while the first holds its employees uncommitted.
        alProgresar = [&](const QString& linea) {
            if (linea == "Se enviaron 2 legajos a NORVALIA") otra.enviar("0324");
        };
        EXPECT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
        alProgresar = nullptr;
        ASSERT_TRUE(otra.fin.has_value());
        EXPECT_EQ(*otra.fin, FinEnvio::Error);
        EXPECT_EQ(otra.mensajes, kOtroEnvio);
        EXPECT_FALSE(otra.texporta.active());
        EXPECT_FALSE(otra.Tnorvalia.active());
        EXPECT_EQ(otra.enviado("0324"), "0");
        EXPECT_TRUE(QDir(otra.tmp.path()).entryList({"*.nrv", "*.tmp"}, QDir::Files).isEmpty());
        // The server holds the first sending alone.
        EXPECT_EQ(base->count("empresa"), 1);
        EXPECT_EQ(base->rows("select \"legajo\", \"nombre\" from \"legajos\" order by 1"),
                  (std::vector<QStringList>{{"12345678", "PEREZ JUAN"}, {"23456789", "GOMEZ ANA"}}));
        EXPECT_EQ(base->rows("select \"cuil\", \"sueldo\" from \"liqcoop\" order by 1"),
                  (std::vector<QStringList>{{"20123456789", "500"}, {"27234567890", "1000.5"}}));
        EXPECT_EQ(base->rows("select \"sueldo\" from \"registro\""), (std::vector<QStringList>{{"1500.5"}}));
        EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"), "1");
    }
}

// A sending that found no lines of the period on the server goes on writing its own; if
// another sending of the company could start and commit meanwhile, the server would end
// with both sets of lines. The first sending holds the company's row until it ends, so the
// one that starts later stops at once and the first one's lines are the only ones.
TEST_F(Envio, ASendingThatFoundNoLinesKeepsAnotherFromCommittingTheirsMeanwhile) {
    base->exec("insert into \"empresa\" values (3, 'COOP TEST', '', '', '', '', '30712345678', '', 0, '1899-12-30')");
    OtraOficina otra(conexion, base->conexion(), kOtrosDatos);
    // The second sending runs from start to end once the first has looked for earlier lines.
    alProgresar = [&](const QString& linea) {
        if (linea == "CUIT de la Cooperativa chequeado.") otra.enviar("0324");
    };
    EXPECT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
    alProgresar = nullptr;
    ASSERT_TRUE(otra.fin.has_value());
    EXPECT_EQ(*otra.fin, FinEnvio::Error) << otra.mensajes.join("|").toStdString();
    EXPECT_EQ(otra.mensajes, kOtroEnvio);
    EXPECT_FALSE(otra.Tnorvalia.active());
    EXPECT_EQ(otra.enviado("0324"), "0");
    EXPECT_TRUE(QDir(otra.tmp.path()).entryList({"*.nrv", "*.tmp"}, QDir::Files).isEmpty());
    EXPECT_EQ(base->rows("select \"cuil\", \"sueldo\" from \"liqcoop\" order by 1"),
              (std::vector<QStringList>{{"20123456789", "500"}, {"27234567890", "1000.5"}}));
    EXPECT_EQ(base->rows("select \"legajo\", \"nombre\" from \"legajos\" order by 1"),
              (std::vector<QStringList>{{"12345678", "PEREZ JUAN"}, {"23456789", "GOMEZ ANA"}}));
    EXPECT_EQ(base->count("registro"), 1);
}

// The union's schema itself refuses a second row for a CUIT.
TEST_F(Envio, SchemaRefusesASecondCompanyRowForACuit) {
    base->exec("insert into \"empresa\" values (1, 'A', '', '', '', '', '30712345678', '', 0, null)");
    EXPECT_THROW(base->exec("insert into \"empresa\" values (2, 'B', '', '', '', '', '30712345678', '', 0, null)"),
                 db::DbError);
    EXPECT_EQ(base->count("empresa"), 1);
}

TEST_F(Envio, UnreachableServerAtProcesar) {
    server.close();
    server.setDatabaseName(base->conexionPorPuerto(servidor::puertoLibre()));
    EXPECT_EQ(enviar("0324").fin, FinEnvio::Error);
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes[0].startsWith(
        "No se pudo completar el envio a NORVALIA: se produjo un error "
        "al conectar con la base de Norvalia.\n" +
        db::fraseDeCausa(db::CausaError::ServidorInaccesible) + "\nNo se guardo ningun dato del envio.\n\nDetalle:\n"))
        << mensajes[0].toStdString();
    EXPECT_TRUE(progreso.isEmpty());
    EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"), "0");
    EXPECT_FALSE(texporta.active());
}

// The server commits first: a local mark that cannot be saved leaves the union with the
// data and the period not marked, and says so; sending again replaces the server's lines.
TEST_F(Envio, FailedLocalCommitAfterTheServerOne) {
    testdb::exec(localPath, "create exception \"no_commit\" 'commit rechazado'");
    localUna(
        "create trigger \"tc\" on transaction commit as begin "
        "if (exists(select 1 from \"enviado\" where \"enviado\" = 1)) then exception \"no_commit\"; end");
    EXPECT_EQ(enviar("0324").fin, FinEnvio::RecibidoSinMarcaLocal);
    EXPECT_EQ(mensajes, QStringList{"NORVALIA recibio los datos del periodo, pero no se pudo guardar en esta "
                                    "computadora la marca de periodo enviado.\nEnvie el periodo nuevamente: "
                                    "el nuevo envio reemplazara al anterior."});
    EXPECT_EQ(base->count("empresa"), 1);
    EXPECT_EQ(base->count("legajos"), 2);
    EXPECT_EQ(base->count("liqcoop"), 2);
    EXPECT_EQ(base->count("registro"), 1);
    EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"), "0");
    EXPECT_FALSE(texporta.active());
    EXPECT_FALSE(Tnorvalia.active());
    EXPECT_TRUE(archivosExporta().isEmpty()) << archivosExporta().join(",").toStdString();

    // The sending's note stays: the server holds a sending this side has not recorded.
    EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 1);

    localUna("drop trigger \"tc\"");
    mensajes.clear();
    EXPECT_EQ(enviar("0324").fin, FinEnvio::Completo) << mensajes.join("|").toStdString();
    EXPECT_EQ(preguntas, 1) << "the server's lines of the first attempt are there";
    EXPECT_EQ(base->count("liqcoop"), 2);
    EXPECT_EQ(localScalar("select \"enviado\" from \"enviado\" where \"periodo\" = '0324'"), "1");
    // The first attempt is recorded before the new sending: each sending the server logged is
    // in the history.
    EXPECT_EQ(base->count("registro"), 2);
    EXPECT_EQ(testdb::count(localPath, "historial_envios"), 2);
    EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 0);
}

// A note left by a sending cut off in its commit is settled by what the union's server says:
// a sending it holds is recorded here as the sending would have recorded it (the period marked
// on its day, its history, its export file), unless the local rows changed since (then what was
// sent can no longer be told, and nothing is marked); a sending it does not hold leaves nothing;
// a server out of reach keeps the note for later.
TEST_F(Envio, AnInterruptedSendingIsSettledByWhatTheServerSays) {
    testdb::exec(localPath, "create exception \"no_commit\" 'commit rechazado'");
    // The server commits, the local mark cannot follow: the note stays, as a cut would leave it.
    const auto sinMarcaLocal = [&] {
        localUna(
            "create trigger \"tc\" on transaction commit as begin "
            "if (exists(select 1 from \"enviado\" where \"enviado\" = 1)) then exception \"no_commit\"; end");
        EXPECT_EQ(enviar("0324").fin, FinEnvio::RecibidoSinMarcaLocal);
        localUna("drop trigger \"tc\"");
        EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 1);
    };
    const auto resolver = [&](db::Database& servidor, std::chrono::milliseconds plazo) {
        OpcionesEnvio op;
        op.carpetaExporta = tmp.path();
        op.clave = bytesDeTexto(claveExportaPredeterminada());
        op.plazoRespuesta = plazo;
        const norvalia::Conexion union_(servidor);
        return resolverInterrumpidos(local, union_, op);
    };
    const QString marca = "select \"enviado\" || ' ' || \"fecha_envio\" from \"enviado\" where \"periodo\" = '0324'";

    {
        SCOPED_TRACE("held by the server, local rows as sent");
        sinMarcaLocal();
        const QString sha = localScalar("select \"sha256\" from \"envio_pendiente\"");
        const QString fecha = localScalar("select cast(\"fecha\" as varchar(30)) from \"envio_pendiente\"");
        EXPECT_EQ(archivosExporta(), QStringList{});
        const Resolucion r = resolver(server, std::chrono::seconds(60));
        EXPECT_FALSE(r.sinVerificar);
        EXPECT_EQ(r.mensajes, QStringList{"NORVALIA recibio el envio del periodo 03/2024 que se interrumpio mientras "
                                          "se confirmaba: el periodo quedo marcado como enviado y el envio quedo en "
                                          "su historial."});
        EXPECT_EQ(localScalar(marca), "1 2024-04-10");
        EXPECT_EQ(localScalar("select \"numero\" || ' ' || \"fecha\" || ' ' || \"legajos\" || ' ' || \"lineas\" "
                              "|| ' ' || \"sha256\" from \"historial_envios\""),
                  "1 " + fecha + " 2 2 " + sha);
        EXPECT_EQ(testdb::count(localPath, "historial_lineas"), 2);
        EXPECT_EQ(
            QString::fromLatin1(QCryptographicHash::hash(bytes(archivo("0324")), QCryptographicHash::Sha256).toHex()),
            sha);
        EXPECT_EQ(archivosExporta(), QStringList{kCuit + "p0324.nrv"});
        EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 0);
    }
    {
        SCOPED_TRACE("held by the server, local rows changed since");
        testdb::exec(localPath, "update \"enviado\" set \"enviado\" = 0");
        sinMarcaLocal();
        testdb::exec(localPath, "update \"liquidacion\" set \"sueldo\" = \"sueldo\" + 1");
        const Resolucion r = resolver(server, std::chrono::seconds(60));
        EXPECT_FALSE(r.sinVerificar);
        ASSERT_EQ(r.mensajes.size(), 1);
        EXPECT_TRUE(
            r.mensajes[0].startsWith("NORVALIA recibio el envio del periodo 03/2024 que se interrumpio "
                                     "mientras se confirmaba, pero la liquidacion o los legajos cambiaron"))
            << r.mensajes[0].toStdString();
        EXPECT_EQ(localScalar(marca).left(1), "0");
        EXPECT_EQ(testdb::count(localPath, "historial_envios"), 1) << "the earlier sending only";
        EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 0);
    }
    {
        SCOPED_TRACE("not held by the server");
        qint64 t = 0;
        {
            norvalia::Transaccion otra(conexionUnion);
            otra.start();
            t = norvalia::numeroDeTransaccion(otra);
            otra.commit();
        }
        localUna(QStringLiteral("insert into \"envio_pendiente\" values ('0324', 2, %1, '30712345678', "
                                "'2024-04-10 09:00:00', 'x')")
                     .arg(t));
        const Resolucion r = resolver(server, std::chrono::seconds(60));
        EXPECT_FALSE(r.sinVerificar);
        EXPECT_EQ(r.mensajes, QStringList{"NORVALIA no recibio el envio del periodo 03/2024 que se interrumpio "
                                          "mientras se confirmaba: no quedo guardado nada de ese envio y el periodo "
                                          "quedo como estaba antes de enviarlo."});
        EXPECT_EQ(localScalar(marca).left(1), "0");
        EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 0);
    }
    {
        SCOPED_TRACE("server out of reach");
        localUna("insert into \"envio_pendiente\" values ('0324', 2, 1, '30712345678', '2024-04-10 09:00:00', 'x')");
        db::Database lejos;
        lejos.setDatabaseName(base->conexionPorPuerto(servidor::puertoLibre()));
        lejos.setParams(conexion.params());
        const Resolucion r = resolver(lejos, std::chrono::seconds(1));
        EXPECT_TRUE(r.sinVerificar);
        ASSERT_EQ(r.mensajes.size(), 1);
        EXPECT_TRUE(
            r.mensajes[0].startsWith("El envio del periodo 03/2024 a NORVALIA se interrumpio mientras se "
                                     "confirmaba y no se pudo consultar al servidor si lo recibio"))
            << r.mensajes[0].toStdString();
        EXPECT_EQ(testdb::count(localPath, "envio_pendiente"), 1);
    }
}

// The server refuses its commit: nothing is kept on either side, and the message says so
// under its fixed first line, with the cause's sentence when it is a common one.
TEST_F(Envio, FailedServerCommitCommitsNothing) {
    base->exec("create exception \"no_commit\" 'commit rechazado'");
    base->exec("insert into \"kernel\" values ('BLOQUEO', 0)");
    // Another connection that holds a row the commit wants to change.
    db::Database otra;
    otra.setDatabaseName(base->conexion());
    otra.setParams(conexion.params());
    otra.open();
    db::Transaction bloqueo(otra);
    db::Statement st(otra, bloqueo);

    struct Caso {
        const char* nombre;
        const char* alConfirmar;
        bool retenerFila;
        db::CausaError causa;
    };
    const Caso casos[] = {
        {"refused by a trigger", "exception \"no_commit\"", false, db::CausaError::Otra},
        {"a row held by another transaction", "update \"kernel\" set \"valor\" = 1 where \"codigo\" = 'BLOQUEO'", true,
         db::CausaError::DatosEnUso},
    };
    const QString inicio =
        "Se produjo un error en la generacion del archivo exportable.\n"
        "NORVALIA no confirmo la recepcion de los datos y el periodo no quedo marcado como enviado: "
        "envielo nuevamente; el nuevo envio reemplazara al anterior.\n";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        base->execUna(QStringLiteral("create or alter trigger \"tc\" on transaction commit as begin "
                                     "if (exists(select 1 from \"registro\")) then %1; end")
                          .arg(c.alConfirmar));
        conectarServidor(base->conexion());  // database triggers are loaded when a connection opens
        if (c.retenerFila) {
            st.setSql("update \"kernel\" set \"valor\" = 2 where \"codigo\" = 'BLOQUEO'");
            st.execute();
        }
        mensajes.clear();
        EXPECT_EQ(enviar("0324").fin, FinEnvio::ErrorAlConfirmar);
        if (bloqueo.active()) bloqueo.rollback();
        ASSERT_EQ(mensajes.size(), 1);
        const QString& m = mensajes[0];
        if (c.causa == db::CausaError::Otra) {
            EXPECT_TRUE(m.startsWith(inicio)) << m.toStdString();
            EXPECT_TRUE(m.contains("commit rechazado")) << "Firebird's text: " << m.toStdString();
            EXPECT_FALSE(m.contains("Detalle:")) << m.toStdString();
        } else {
            EXPECT_TRUE(m.startsWith(inicio + db::fraseDeCausa(c.causa) + "\n\nDetalle:\n")) << m.toStdString();
        }
        EXPECT_EQ(base->count("empresa"), 0);
        nadaGuardado("0324");
        EXPECT_TRUE(archivosExporta().isEmpty()) << archivosExporta().join(",").toStdString();
    }
}

// The final name only ever holds the complete file of a committed sending, readable by its
// owner only; a resend that fails at any stage leaves it byte for byte as it was.
TEST_F(Envio, FailedResendKeepsTheEarlierFile) {
    ASSERT_EQ(enviar("0324").fin, FinEnvio::Completo);
    EXPECT_EQ(archivosExporta(), QStringList{kCuit + "p0324.nrv"});
    EXPECT_EQ(QFile::permissions(archivo("0324")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "read and written by its owner only (0600)";
    const QByteArray antes = bytes(archivo("0324"));
    ASSERT_FALSE(antes.isEmpty());
    testdb::exec(localPath, "update \"legajos\" set \"nombre\" = 'OTRO NOMBRE'");

    struct Falla {
        const char* nombre;
        std::function<void()> preparar;
        FinEnvio fin;
    };
    const Falla fallas[] = {
        {"a line refused",
         [&] {
             base->exec("create exception \"rechazo\" 'linea rechazada'");
             base->execUna(
                 "create trigger \"liq_rechazo\" for \"liqcoop\" before insert as begin "
                 "exception \"rechazo\"; end");
         },
         FinEnvio::Error},
        {"the server's commit refused",
         [&] {
             base->exec("drop trigger \"liq_rechazo\"");
             base->execUna(
                 "create trigger \"tc\" on transaction commit as begin "
                 "if (exists(select 1 from \"registro\" having count(*) > 1)) then exception \"rechazo\"; end");
             conectarServidor(base->conexion());
         },
         FinEnvio::ErrorAlConfirmar},
        {"a member refused",
         [&] {
             base->exec("drop trigger \"tc\"");
             base->exec("update \"empresa\" set \"inspeccion\" = 1; update \"legajos\" set \"afiliado\" = 0");
             testdb::exec(localPath, "update \"legajos\" set \"afiliado\" = 1");
         },
         FinEnvio::AfiliacionRechazada},
    };
    for (const Falla& f : fallas) {
        f.preparar();
        EXPECT_EQ(enviar("0324").fin, f.fin) << f.nombre;
        EXPECT_EQ(archivosExporta(), QStringList{kCuit + "p0324.nrv"}) << f.nombre;
        EXPECT_EQ(bytes(archivo("0324")), antes) << f.nombre;
    }
    EXPECT_EQ(base->count("registro"), 1);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A full export folder: the sending stops and says so in Spanish, with the system's own
// reason under "Detalle:" (not "Unknown error"), and keeps nothing on either side.
TEST_F(Envio, AFullExportFolderIsNamedAndNothingIsKept) {
    DiscoChico disco;
    if (!disco.montado()) GTEST_SKIP() << disco.porQueNo().toStdString();
    ASSERT_TRUE(disco.llenar());
    carpetaExporta = disco.ruta();
    EXPECT_EQ(enviar("0324").fin, FinEnvio::Error);
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes[0].startsWith("No se pudo completar el envio a NORVALIA: se produjo un error "))
        << mensajes[0].toStdString();
    EXPECT_TRUE(mensajes[0].contains(db::fraseDeCausa(db::CausaError::DiscoLleno) + "\n")) << mensajes[0].toStdString();
    EXPECT_TRUE(mensajes[0].contains("\n\nDetalle:\n")) << mensajes[0].toStdString();
    EXPECT_FALSE(mensajes[0].contains("Unknown error")) << mensajes[0].toStdString();
    EXPECT_EQ(base->count("empresa"), 0);
    nadaGuardado("0324");
    EXPECT_EQ(QDir(disco.ruta()).entryList(QDir::Files), QStringList{"relleno"});
}

// The company's CUIT is part of the export file's name: one that is not eleven digits (a
// crafted or damaged database) stops the sending before any file is written.
TEST_F(Envio, ACuitThatIsNotElevenDigitsNeverBecomesAPath) {
    const QString afuera = QFileInfo(tmp.path()).absolutePath();
    testdb::exec(localPath, "update \"empresa\" set \"cuit\" = '../x'");
    EXPECT_EQ(enviar("0324").fin, FinEnvio::Error);
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes[0].contains("El CUIT de la empresa (\"../x\") no tiene 11 digitos"))
        << mensajes[0].toStdString();
    EXPECT_EQ(base->count("empresa"), 0);
    nadaGuardado("0324");
    EXPECT_EQ(archivosExporta(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(afuera + "/xp0324.nrv"));
}
