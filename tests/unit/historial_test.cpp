// The history's rules over tables of cases, and its tables in a real local database: a
// database made before them gets them, and an employee's certificate read back from its PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/esquema_local.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "report/tabla.h"
#include "support/pdfcheck.h"
#include "support/testdb.h"
#include "historial/constancia.h"
#include "historial/historial.h"
#include "historial/historial_datos.h"

using db::Money;
using namespace historial;

namespace {

// Argentine formats for the compared texts, decimal comma and dot grouping as in 1.000,00; main
// also makes this the default locale.
const QLocale kArgentina(QLocale::Spanish, QLocale::Argentina);

// A line of period 0324 whose name ends in the CUIL's last digit; amounts are parsed from
// dot-decimal text, and services and adjustments default to zero.
historial_lineas::HistorialLinea linea(const char* cuil, int afiliado, const char* sueldo, const char* cuota,
                                       const char* contribucion, const char* servicios = "0",
                                       const char* ajustes = "0") {
    historial_lineas::HistorialLinea f;
    f.periodo = "0324";
    f.cuil = cuil;
    f.nombre = QStringLiteral("EMPLEADO %1").arg(QString(cuil).right(1));
    f.afiliado = afiliado;
    f.importes.sueldo = Money::parse(sueldo);
    f.importes.cuotaSindical = Money::parse(cuota);
    f.importes.contribucionSolidaria = Money::parse(contribucion);
    f.importes.servicios = Money::parse(servicios);
    f.importes.ajustes = Money::parse(ajustes);
    return f;
}

// Each change as the row texts shown to the user, formatted in the Argentine locale, so whole
// tables compare as strings.
std::vector<QStringList> tabla(const std::vector<Cambio>& cambios) {
    std::vector<QStringList> out;
    for (const Cambio& c : cambios) out.push_back(textos(c, kArgentina));
    return out;
}

TEST(CompararEnvios, OneRowPerChangeAndTheDepositLast) {
    struct Caso {
        const char* nombre;
        std::vector<historial_lineas::HistorialLinea> antes, despues;
        std::vector<QStringList> esperado;
    };
    // The amount to deposit is dues plus contribution plus services plus adjustments, never the
    // salary: in the third case 2 + 1.5 + 3 - 1 = 5.5 before and 0 + 1.5 + 4 + 0 = 5.5 after. A
    // flag change shows Si and No with no difference, and CUILs show as 20-00000000-1.
    const Caso casos[] = {
        {"nothing changed: the deposit row only",
         {linea("20000000001", 1, "100", "2", "1.5")},
         {linea("20000000001", 1, "100", "2", "1.5")},
         {{"", "", "Importe a depositar", "3,50", "3,50", "0,00"}}},
        {"salary alone: the deposit does not move",
         {linea("20000000001", 0, "100", "0", "1.5")},
         {linea("20000000001", 0, "150.25", "0", "1.5")},
         {{"20-00000000-1", "EMPLEADO 1", "Sueldo", "100,00", "150,25", "50,25"},
          {"", "", "Importe a depositar", "1,50", "1,50", "0,00"}}},
        {"flag flipped, dues gone, services and adjustments changed",
         {linea("20000000001", 1, "100", "2", "1.5", "3", "-1")},
         {linea("20000000001", 0, "100", "0", "1.5", "4", "0")},
         {{"20-00000000-1", "EMPLEADO 1", "Afiliado", "Si", "No", ""},
          {"20-00000000-1", "EMPLEADO 1", "Cuota sindical", "2,00", "0,00", "-2,00"},
          {"20-00000000-1", "EMPLEADO 1", "Servicios", "3,00", "4,00", "1,00"},
          {"20-00000000-1", "EMPLEADO 1", "Ajustes", "-1,00", "0,00", "1,00"},
          {"", "", "Importe a depositar", "5,50", "5,50", "0,00"}}},
        {"one leaves, one arrives, by CUIL",
         {linea("20000000002", 0, "100", "0", "1.5"), linea("20000000001", 1, "200", "4", "3")},
         {linea("20000000003", 1, "300", "6", "4.5"), linea("20000000001", 1, "200", "4", "3")},
         {{"20-00000000-2", "EMPLEADO 2", "Baja", "1,50", "", "-1,50"},
          {"20-00000000-3", "EMPLEADO 3", "Alta", "", "10,50", "10,50"},
          {"", "", "Importe a depositar", "8,50", "17,50", "9,00"}}},
        {"four decimals summed before the cents",
         {linea("20000000001", 0, "1000.05", "0", "15.0075"), linea("20000000002", 0, "1000.05", "0", "15.0075")},
         {linea("20000000001", 0, "1000.05", "0", "15.0075")},
         {{"20-00000000-2", "EMPLEADO 2", "Baja", "15,01", "", "-15,01"},
          {"", "", "Importe a depositar", "30,02", "15,01", "-15,01"}}},
    };
    // Employees are matched by CUIL, not position: in the fourth case 20000000001 gives no row,
    // while the leaver's 1.5 and the newcomer's 6 + 4.5 = 10.5 move the total from 8.5 to 17.5. In
    // the last case two shares of 15.0075 sum to 30.015, shown as 30,02.
    for (const Caso& c : casos) EXPECT_EQ(tabla(comparar(c.antes, c.despues)), c.esperado) << c.nombre;
}

// A sending of period 0324 with only its dues total set, the amount the balance compares in these
// cases.
historial_envios::HistorialEnvio envio(int numero, const char* cuotas) {
    historial_envios::HistorialEnvio e;
    e.periodo = "0324";
    e.numero = numero;
    e.sumas.cuotaSindical = Money::parse(cuotas);
    return e;
}

// A slip of period 0324 for the given sending number, its other three members empty or false.
historial_boletas::HistorialBoleta boletaDe(int numero) { return {"0324", numero, {}, {}, false}; }

TEST(SaldoFrenteAImpreso, AgainstTheLatestEarlierSendingWithASlip) {
    struct Caso {
        const char* nombre;
        std::vector<historial_envios::HistorialEnvio> envios;
        std::vector<historial_boletas::HistorialBoleta> boletas;
        std::optional<std::pair<int, const char*>> esperado;  // printed sending and difference
        QString nota;
    };
    // The last sending is measured against the most recent earlier sending with a slip, never
    // against itself: a slip only for the last gives no balance, and with slips for 1 and 2 the
    // third compares with 2, giving 17 - 15 = 2.
    const Caso casos[] = {
        {"no history", {}, {}, std::nullopt, ""},
        {"nothing printed", {envio(1, "10"), envio(2, "15")}, {}, std::nullopt, ""},
        {"only the last one printed", {envio(1, "10"), envio(2, "15")}, {boletaDe(2)}, std::nullopt, ""},
        {"raised over the printed one",
         {envio(1, "10"), envio(2, "15.5")},
         {boletaDe(1)},
         std::pair{1, "5.5"},
         "El importe a depositar supera en $ 5,50 al del envio 1, cuya boleta ya se imprimio: deposite solo la "
         "diferencia con la \"Boleta complementaria\" de \"Imprimir Boleta\"."},
        {"a complementary slip covers its own sending",
         {envio(1, "10"), envio(2, "15"), envio(3, "17")},
         {boletaDe(1), boletaDe(2)},
         std::pair{2, "2"},
         "El importe a depositar supera en $ 2,00 al del envio 2, cuya boleta ya se imprimio: deposite solo la "
         "diferencia con la \"Boleta complementaria\" de \"Imprimir Boleta\"."},
        {"fell under the printed one",
         {envio(1, "1234.5"), envio(2, "1000")},
         {boletaDe(1)},
         std::pair{1, "-234.5"},
         "El importe declarado es $ 234,50 menor que el del envio 1, cuya boleta ya se imprimio: no corresponde "
         "una boleta complementaria."},
        {"the same amount says nothing", {envio(1, "10"), envio(2, "10")}, {boletaDe(1)}, std::pair{1, "0"}, ""},
    };
    for (const Caso& c : casos) {
        const std::optional<Saldo> s = saldoFrenteAImpreso(c.envios, c.boletas);
        ASSERT_EQ(s.has_value(), c.esperado.has_value()) << c.nombre;
        if (s) {
            // The balance always belongs to the last sending of the list.
            EXPECT_EQ(s->envio, c.envios.back().numero) << c.nombre;
            EXPECT_EQ(s->envioImpreso, c.esperado->first) << c.nombre;
            EXPECT_EQ(s->diferencia(), Money::parse(c.esperado->second)) << c.nombre;
        }
        // An equal amount still yields a balance with a zero difference, but notaDeSaldo writes
        // nothing for it; the wording depends on the sign, a rise pointing to the complementary
        // slip.
        EXPECT_EQ(notaDeSaldo(s, kArgentina), c.nota) << c.nombre;
    }
}

TEST(EstadoArchivo, TheStoredHashAgainstTheFileInTheFolder) {
    QTemporaryDir dir;
    const QString ruta = dir.filePath("30712345678p0324.nrv");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    // SHA-256 of "abc".
    const QString sha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // The file's hash comes out as lower-case hex.
    EXPECT_EQ(sha256DeArchivo(ruta), sha);
    EXPECT_EQ(textoEstado(estadoArchivo(ruta, sha)), "archivo igual al enviado");
    // The stored hash matches whatever its letter case.
    EXPECT_EQ(textoEstado(estadoArchivo(ruta, sha.toUpper())), "archivo igual al enviado");
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\r\n");
    f.close();
    // Two bytes more and the hash no longer matches; a missing file has a state of its own.
    EXPECT_EQ(textoEstado(estadoArchivo(ruta, sha)), "archivo modificado");
    EXPECT_EQ(textoEstado(estadoArchivo(dir.filePath("otro.nrv"), sha)), "archivo no encontrado");
}

TEST(ListaDePeriodos, SentWithoutHistoryIsNeverAnEmptyNumber) {
    historial_envios::Resumen r{"0324", 3, QDateTime(QDate(2024, 4, 10), QTime(9, 30))};
    // A sent period with a summary shows its sending count and the last sending's time as
    // dd/MM/yyyy HH:mm; without a summary it reads sin historial instead of an empty count.
    EXPECT_EQ(textoEnvios(true, &r), "3");
    EXPECT_EQ(textoUltimoEnvio(true, &r), "10/04/2024 09:30");
    EXPECT_EQ(textoEnvios(true, nullptr), "sin historial");
    EXPECT_EQ(textoUltimoEnvio(true, nullptr), "sin historial");
    // A period neither sent nor with history shows nothing.
    EXPECT_EQ(textoEnvios(false, nullptr), "");
    // Saved again after its sendings: not sent now, its history still counts.
    EXPECT_EQ(textoEnvios(false, &r), "3");
}

// Opens a local database file with the user name parameter the tests here all use.
void abrir(db::Database& d, const QString& archivo) {
    d.setDatabaseName(archivo);
    d.setParams({"user_name=sysdba"});
    d.open();
}

// A database made before the history: it opens as the program's, gets the three tables once,
// and keeps its rows.
TEST(TablasDelHistorial, AnOldDatabaseGetsThemOnce) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    const QString file = testdb::createLocalDatabase(dir.path(), true);
    // A sent period is stored first, then the three history tables are dropped, leaving a database
    // shaped like one made before them.
    testdb::exec(file,
                 "insert into \"enviado\" values ('0324', '2024-04-01', 10, 1, '2024-04-10', 1, 0);"
                 "drop table \"historial_lineas\"; drop table \"historial_envios\"; drop table \"historial_boletas\"");
    const QString tablas = "select count(*) from rdb$relations where rdb$relation_name starting with 'historial_'";
    ASSERT_EQ(testdb::scalar(file, tablas), "0");
    {
        db::Database d;
        abrir(d, file);
        // Still this program's database: what it lacks are tables added after it was made.
        EXPECT_EQ(esquema::diferencias(esquema::delProgramaPara(esquema::leerBase(d)), esquema::leerBase(d)), "");
        EXPECT_EQ(esquema::agregarTablasFaltantes(d),
                  QStringList({"historial_envios", "historial_lineas", "historial_boletas"}));
        // A second call finds nothing to add and adds nothing.
        EXPECT_EQ(esquema::agregarTablasFaltantes(d), QStringList());
        const esquema::Esquema leido = esquema::leerBase(d);
        // After adding, the database matches the program's full schema, table for table.
        EXPECT_EQ(esquema::diferencias(esquema::delPrograma(), leido), "");
        EXPECT_EQ(leido.size(), esquema::delPrograma().size());
        d.close();
    }
    // The index on the lines' CUIL comes with its table, and the enviado row stored before is
    // still there.
    EXPECT_EQ(testdb::scalar(file, tablas), "3");
    EXPECT_EQ(testdb::scalar(file, "select count(*) from rdb$indices where rdb$index_name = 'historial_lineas_cuil'"),
              "1");
    EXPECT_EQ(testdb::scalar(file, "select \"importe\" from \"enviado\""), "10");
    // A database that lacks only one of them gets that one.
    testdb::exec(file, "drop table \"historial_boletas\"");
    db::Database d;
    abrir(d, file);
    // Only the missing table is created and reported.
    EXPECT_EQ(esquema::agregarTablasFaltantes(d), QStringList({"historial_boletas"}));
    d.close();
}

// The lines kept are the ones sent: copied from the tables when those still hold them, and
// the rows sent when the tables changed under the sending.
TEST(GuardarEnvio, KeepsTheLinesAsSent) {
    testdb::initEmbedded();
    QTemporaryDir dir;
    const QString file = testdb::createLocalDatabase(dir.path(), false);
    testdb::exec(file, R"SQL(
insert into "legajos" ("cuil", "nombre", "afiliado") values ('20111111112', 'ALFA ANA', 1);
insert into "legajos" ("cuil", "nombre", "afiliado") values ('20222222223', 'BETA BRUNO', 0);
insert into "liquidacion" values ('0324', '20111111112', 1000, 20, 15, 0, 0, 0);
insert into "liquidacion" values ('0324', '20222222223', 500, 0, 7.5, 1, -0.5, 0);
)SQL");
    // A record with only the CUIL, name and member flag that the stored lines take.
    const auto legajo = [](const char* cuil, const char* nombre, qint64 afiliado) {
        tablas::Legajo l;
        l.cuil = cuil;
        l.nombre = nombre;
        l.afiliado = afiliado;
        return l;
    };
    const auto lineaEnviada = [](const char* cuil, const char* sueldo, const char* cuota, const char* contribucion,
                                 const char* servicios, const char* ajustes) {
        tablas::LineaLiquidacion q;
        q.periodo = "0324";
        q.cuil = cuil;
        q.importes.sueldo = Money::parse(sueldo);
        q.importes.cuotaSindical = Money::parse(cuota);
        q.importes.contribucionSolidaria = Money::parse(contribucion);
        q.importes.servicios = Money::parse(servicios);
        q.importes.ajustes = Money::parse(ajustes);
        return q;
    };
    struct Caso {
        const char* nombre;
        std::vector<tablas::Legajo> legajos;
        std::vector<tablas::LineaLiquidacion> lineas;
    };
    // The tables hold salary 500 for the second employee and member flag 1 for the first; the
    // second and third cases send other values, which are what must be kept, and the fourth sends
    // one line only.
    const Caso casos[] = {
        {"what the tables hold",
         {legajo("20111111112", "ALFA ANA", 1), legajo("20222222223", "BETA BRUNO", 0)},
         {lineaEnviada("20111111112", "1000", "20", "15", "0", "0"),
          lineaEnviada("20222222223", "500", "0", "7.5", "1", "-0.5")}},
        {"a salary the table no longer holds",
         {legajo("20111111112", "ALFA ANA", 1), legajo("20222222223", "BETA BRUNO", 0)},
         {lineaEnviada("20111111112", "1000", "20", "15", "0", "0"),
          lineaEnviada("20222222223", "650", "0", "7.5", "1", "-0.5")}},
        {"a member flag the record no longer holds",
         {legajo("20111111112", "ALFA ANA", 0), legajo("20222222223", "BETA BRUNO", 0)},
         {lineaEnviada("20111111112", "1000", "20", "15", "0", "0"),
          lineaEnviada("20222222223", "500", "0", "7.5", "1", "-0.5")}},
        {"a line fewer",
         {legajo("20111111112", "ALFA ANA", 1)},
         {lineaEnviada("20111111112", "1000", "20", "15", "0", "0")}},
    };
    db::Database d;
    abrir(d, file);
    for (const Caso& c : casos) {
        envio::ResultadoEnvio r;
        // Only the line count of the result is set; the records and lines to keep are passed
        // separately.
        r.lineas = int(c.lineas.size());
        db::Transaction tr(d);
        historial::guardarEnvio(tr, "0324", QDateTime(QDate(2024, 4, 10), QTime(9, 0)), r, c.legajos, c.lineas, "x");
        // Read in the same transaction after saving, the next free number less one is the sending
        // just saved; each case adds one more sending of 0324.
        const int numero = historial_envios::siguienteNumero(tr, "0324") - 1;
        tr.commit();
        db::Transaction lectura(d);
        const auto guardadas = historial_lineas::delEnvio(lectura, "0324", numero);
        // Ends the reading transaction before the checks.
        lectura.setActive(false);
        ASSERT_EQ(guardadas.size(), c.lineas.size()) << c.nombre;
        for (size_t i = 0; i < guardadas.size(); ++i) {
            EXPECT_EQ(guardadas[i].cuil, c.lineas[i].cuil) << c.nombre;
            // Each stored line takes its salary and adjustments from the line sent, and its member
            // flag and name from the record passed, never from the tables.
            EXPECT_EQ(guardadas[i].importes.sueldo, *c.lineas[i].importes.sueldo) << c.nombre;
            EXPECT_EQ(guardadas[i].importes.ajustes, *c.lineas[i].importes.ajustes) << c.nombre;
            EXPECT_EQ(guardadas[i].afiliado, *c.legajos[i].afiliado) << c.nombre;
            EXPECT_EQ(guardadas[i].nombre, c.legajos[i].nombre) << c.nombre;
        }
    }
    d.close();
}

// Two periods sent (the second twice, the employee dropped from its last sending), one sent
// before the history, one settled and never sent: the certificate read back from its PDF.
TEST(Constancia, ThePdfListsEveryPeriodAsLastSent) {
    // In the data, 12/2023 has only an enviado row, 01/2024 one sending with a slip, 02/2024 a
    // settlement and an enviado row without sending, 03/2024 two sendings with a slip for the
    // first only, and 04/2024 one sending without this employee.
    testdb::initEmbedded();
    QTemporaryDir dir;
    const QString file = testdb::createLocalDatabase(dir.path(), false);
    testdb::exec(file, R"SQL(
insert into "empresa" values ('30712345678', 'COOP CONSTANCIA', '', '', '', '');
insert into "liquidacion" values ('1223', '20111111112', 900, 18, 13.5, 0, 0, 0);
insert into "enviado" values ('1223', '2024-01-02', 31.5, 1, '2024-01-05', 1, 0);
insert into "liquidacion" values ('0224', '20111111112', 950, 19, 14.25, 0, 0, 0);
insert into "enviado" values ('0224', '2024-03-01', 33.25, 0, null, 0, 0);
insert into "historial_envios" values ('0124', 1, '2024-02-05 10:15:00', 1, 1, 1000, 20, 15, 0, 0, 'a.nrv', '');
insert into "historial_lineas" values ('0124', 1, '20111111112', 'ALFA ANA', 1, 1000, 20, 15, 0, 0);
insert into "historial_boletas" values ('0124', 1, '2024-02-06 08:00:00', 35, 0);
insert into "historial_envios" values ('0324', 1, '2024-04-05 11:00:00', 2, 2, 2200, 22, 33, 0, 0, 'b.nrv', '');
insert into "historial_lineas" values ('0324', 1, '20111111112', 'ALFA ANA', 1, 1100, 22, 16.5, 0, 0);
insert into "historial_lineas" values ('0324', 1, '20999999999', 'OTRO', 0, 1100, 0, 16.5, 0, 0);
insert into "historial_envios" values ('0324', 2, '2024-04-08 16:45:00', 2, 2, 2250, 22, 33.75, 0, 0, 'b.nrv', '');
insert into "historial_lineas" values ('0324', 2, '20111111112', 'ALFA ANA', 0, 1150, 0, 17.25, 0, 0);
insert into "historial_lineas" values ('0324', 2, '20999999999', 'OTRO', 0, 1100, 0, 16.5, 0, 0);
insert into "historial_boletas" values ('0324', 1, '2024-04-06 08:00:00', 38.5, 0);
insert into "historial_envios" values ('0424', 1, '2024-05-05 09:00:00', 1, 1, 1100, 0, 16.5, 0, 0, 'c.nrv', '');
insert into "historial_lineas" values ('0424', 1, '20999999999', 'OTRO', 0, 1100, 0, 16.5, 0, 0);
)SQL");
    db::Database d;
    abrir(d, file);
    db::Transaction tr(d);
    const report::Tabla t = constancia::documento(tr, "20111111112", "ALFA ANA");
    // documento ends the transaction it is given.
    EXPECT_FALSE(tr.active());
    const QString pdf = dir.filePath("constancia.pdf");
    // pdfTabla returns false when it cannot write the file.
    ASSERT_TRUE(report::pdfTabla(pdf, t));
    d.close();

    QString texto = pdfcheck::text(pdf);
    // Runs of spaces and tabs collapse to one and each line is trimmed, so a PDF row compares as
    // one string.
    texto.replace(QRegularExpression("[ \t]+"), " ");
    QStringList renglones;
    for (const QString& l : texto.split('\n')) renglones << l.trimmed();
    const auto tiene = [&](const QString& s) {
        return std::any_of(renglones.begin(), renglones.end(), [&](const QString& r) { return r == s; });
    };
    // 03/2024 shows sending 2, the last: member flag No, dues 0,00 and salary 1.150,00, while the
    // slip column names sending 1, the one printed.
    const QStringList esperados = {
        "Constancia de aportes y contribuciones depositados",
        "Empleador: COOP CONSTANCIA - C.U.I.T. 30-71234567-8",
        "Empleado: ALFA ANA - C.U.I.L. 20-11111111-2",
        "12/2023 sin historial",
        "01/2024 1.000,00 Si 20,00 15,00 05/02/2024 10:15 (envio 1) Si",
        "02/2024 no enviado",
        "03/2024 1.150,00 No 0,00 17,25 08/04/2024 16:45 (envio 2) Si (envio 1)",
    };
    for (const QString& e : esperados) EXPECT_TRUE(tiene(e)) << e.toStdString() << "\n" << texto.toStdString();
    // A period in which the employee was never sent is not theirs to certify.
    EXPECT_TRUE(std::none_of(renglones.begin(), renglones.end(), [](const QString& r) {
        return r.startsWith("04/2024");
    })) << texto.toStdString();
    // Oldest period first, by year and month.
    const auto fila = [&](const char* periodo) {
        return std::find_if(renglones.begin(), renglones.end(),
                            [&](const QString& r) { return r.startsWith(periodo); }) -
               renglones.begin();
    };
    // Periods are stored as MMYY, so as text 0124 would sort before 1223; the rows still run by
    // year, then month.
    EXPECT_LT(fila("12/2023"), fila("01/2024"));
    EXPECT_LT(fila("01/2024"), fila("02/2024"));
    EXPECT_LT(fila("02/2024"), fila("03/2024"));
}

}  // namespace

int main(int argc, char** argv) {
    // Created before any test, as Qt's text drawing for the PDF needs a GUI application.
    QGuiApplication app(argc, argv);
    // The Argentine locale becomes the process default before GoogleTest runs any test.
    QLocale::setDefault(kArgentina);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
