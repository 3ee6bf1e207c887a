// The sending's packed requests against a real server: the rows they leave are exactly those
// that each row's own statement leaves (company 1 row by row, company 2 packed, compared
// column by column), and the reading request finds, registers and lists what the sending
// decides from, also while other registrations are not yet committed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <memory>

#include "data/database.h"
#include "data/batch.h"
#include "data/dates.h"
#include "data/dberror.h"
#include "data/statement.h"
#include "server_support.h"
#include "support/testdb.h"
#include "tablas/empresa.h"
#include "tablas/legajos.h"
#include "tablas/liquidacion.h"
#include "norvalia/norvalia_lotes.h"

using namespace norvalia;

namespace {

// The date every written row carries: the "f" column of each line row, the date in comunes, and
// the log row's "10/04/2024 00:00:00".
const QDate kHoy(2024, 4, 10);

// A complete employee whose CUIL is built from the DNI, so each test row has a record number and a
// CUIL that agree.
tablas::Legajo legajo(const QString& nombre, const QString& dni) {
    tablas::Legajo l;
    // The DNI is trimmed, left-padded with zeros to nine and cut to its last nine characters.
    // "12345678" gives "20012345678", "2147483647" gives "20147483647", and "-5" gives
    // "200000000-5".
    l.cuil = QStringLiteral("20") + dni.trimmed().rightJustified(9, '0').right(9);
    l.nombre = nombre;
    l.tipo_dni = QStringLiteral("DNI");
    l.nro_dni = dni;
    l.nacimiento = QDate(1980, 1, 31);
    l.localidad = QStringLiteral("CAB");
    l.categoria = 2;
    l.afiliado = 1;
    l.domicilio = QStringLiteral("CALLE 1");
    l.telefono = QStringLiteral("555");
    l.fecha_inicio = QDate(2020, 2, 1);
    l.motivo_baja = -1;
    l.mail = QStringLiteral("a@b.c");
    l.convenio = QStringLiteral("502/07");
    return l;
}

// Values of every kind a row carries, at their edges.
std::vector<tablas::Legajo> legajosDePrueba() {
    // Five employees: a plain one, one with multi-byte UTF-8 text and blanks, one with every
    // optional value empty, one with texts at full width, and one whose DNI is negative.
    std::vector<tablas::Legajo> out;
    out.push_back(legajo(QStringLiteral("PEREZ JUAN"), "12345678"));
    tablas::Legajo acentos =
        legajo(QString::fromUtf8("MU\xC3\x91OZ JOS\xC3\x89 \xE2\x82\xAC \xE2\x80\x99"), " 23456789 ");
    acentos.domicilio = QStringLiteral("  con blancos  ");
    out.push_back(acentos);
    tablas::Legajo vacio = legajo(QString(), "34567890");
    // Empty texts and reset optionals. porFila binds them as empty strings and as value_or(0).
    vacio.tipo_dni = vacio.localidad = vacio.domicilio = vacio.telefono = vacio.mail = QString();
    vacio.nacimiento = QDate();
    vacio.fecha_inicio = db::dayZero();
    vacio.categoria.reset();
    vacio.afiliado.reset();
    vacio.motivo_baja.reset();
    out.push_back(vacio);
    // Forty two-byte characters. "2147483647" is the largest value QString::toInt accepts, so it
    // is the largest record number.
    tablas::Legajo lleno = legajo(QString(40, QChar(0x00D1)), "2147483647");
    lleno.mail = lleno.mail_laboral = QString(61, QLatin1Char('m'));
    lleno.domicilio_laboral = QString(30, QChar(0x00E9));
    lleno.fecha_baja = QDate(2024, 3, 31);
    lleno.motivo_baja = 3;
    lleno.localidad_laboral = QStringLiteral("LPL");
    lleno.telefono_laboral = QStringLiteral("TL");
    lleno.cbu = QString(30, QLatin1Char('9'));
    lleno.celular = QStringLiteral("15-1234");
    // A semicolon and both quote characters in one value. It must reach the row as written.
    lleno.edificio = QStringLiteral("ED;1'\"");
    out.push_back(lleno);
    // toInt turns "-5" into a negative record number.
    out.push_back(legajo(QStringLiteral("NEGATIVO"), "-5"));
    return out;
}

// Period lines whose amounts cover zero, negatives, eighteen-digit extremes, an empty CUIL and a
// line with no amounts at all.
std::vector<tablas::LineaLiquidacion> lineasDePrueba() {
    std::vector<tablas::LineaLiquidacion> out;
    const auto linea = [](const QString& cuil, qint64 s, qint64 cts, qint64 cs, qint64 sv, qint64 aj) {
        tablas::LineaLiquidacion q;
        q.periodo = QStringLiteral("0324");
        q.cuil = cuil;
        // Money::fromUnits counts ten-thousandths: the log row below shows fromUnits(5) as
        // "0.0005".
        q.importes.sueldo = db::Money::fromUnits(s);
        q.importes.cuotaSindical = db::Money::fromUnits(cts);
        q.importes.contribucionSolidaria = db::Money::fromUnits(cs);
        q.importes.servicios = db::Money::fromUnits(sv);
        q.importes.ajustes = db::Money::fromUnits(aj);
        return q;
    };
    out.push_back(linea("20123456789", 5000000, 200000, 0, 50000, 0));
    out.push_back(linea("27234567890", 10005000, 0, 150075, 0, -12500));
    // Extreme values on both sides, with an empty CUIL.
    out.push_back(linea("", 999999999999999999LL, 1, -1, 9999, -999999999999999999LL));
    // No amount set. porFila binds each one as value_or(db::Money()).
    tablas::LineaLiquidacion sinValores;
    sinValores.cuil = QStringLiteral("20000000001");
    out.push_back(sinValores);
    return out;
}

// Each test opens its own server connection through a Relevo. Its request counter shows how many
// round trips a sending takes.
class EnvioLotes : public ::testing::Test {
protected:
    void SetUp() override {
        const auto c = servidor::desdeEntorno();
        // Without a test server every test of the fixture is skipped, not failed.
        if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)";
        base = std::make_unique<servidor::BaseUnion>(*c);
        // The database is reached through the Relevo's own port, so every request the tests make
        // passes through its counter.
        relevo = std::make_unique<servidor::Relevo>(servidor::puertoDelServidor(*c));
        params = c->params();
        server = abrir();
        conexion = std::make_unique<Conexion>(*server);
    }
    // A new Database on the same relayed port with the same parameters. Side-by-side tests call
    // this once per concurrent transaction.
    std::unique_ptr<db::Database> abrir() const {
        auto d = std::make_unique<db::Database>();
        d->setDatabaseName(base->conexionPorPuerto(relevo->puerto()));
        d->setParams(params);
        d->open();
        return d;
    }

    // Today's row statements, value by value.
    void porFila(Transaccion& tr, int empresa, const std::vector<tablas::Legajo>& legajos,
                 const std::vector<tablas::LineaLiquidacion>& lineas) {
        // One statement is reused for every row. The SQL is set once per table, and every
        // parameter is bound again for each row, so nothing carries over from the previous row.
        Sentencia st(tr);
        st.setSql(kFilaLegajo);
        for (const tablas::Legajo& l : legajos) {
            // The record number is the trimmed DNI read as an integer. It matches conNumero, so
            // both writing paths key the same rows.
            st.setInteger("l", l.nro_dni.trimmed().toInt());
            st.setString("n", l.nombre.trimmed());
            st.setInteger("e", empresa);
            st.setString("td", l.tipo_dni.trimmed());
            st.setString("nd", l.nro_dni.trimmed());
            st.setDate("nac", l.nacimiento);
            st.setString("loc", l.localidad.trimmed());
            st.setInteger("dest", 0);
            st.setInteger("cat", l.categoria.value_or(0));
            st.setInteger("af", l.afiliado.value_or(0));
            st.setString("dom", l.domicilio.trimmed());
            st.setString("tel", l.telefono.trimmed());
            st.setDate("fb", l.fecha_baja);
            st.setDate("fi", l.fecha_inicio);
            // The CUIL is bound untrimmed, unlike the other texts.
            st.setString("cuil", l.cuil);
            st.setInteger("mb", l.motivo_baja.value_or(0));
            st.setString("mail", l.mail.trimmed());
            st.setString("cbu", l.cbu.trimmed());
            st.setString("cel", l.celular.trimmed());
            st.setString("conv", l.convenio.trimmed());
            st.setString("edif", l.edificio.trimmed());
            // Fixed values every imported employee gets. comunes supplies the same update text to
            // the packed writing.
            st.setString("actual", "Importacion 10/04/24");
            st.setString("obs", QString());
            st.setString("domlab", l.domicilio_laboral.trimmed());
            st.setString("maillab", l.mail_laboral.trimmed());
            st.setString("tellab", l.telefono_laboral.trimmed());
            st.setString("loclab", l.localidad_laboral.trimmed());
            st.execute();
        }
        st.setSql(kFilaLinea);
        for (const tablas::LineaLiquidacion& q : lineas) {
            st.setInteger("e", empresa);
            // The period is always "0324" here, whatever the line holds, as in comunes.
            st.setString("p", "0324");
            st.setString("c", q.cuil);
            st.setMoney("s", q.importes.sueldo.value_or(db::Money()));
            st.setMoney("cts", q.importes.cuotaSindical.value_or(db::Money()));
            st.setMoney("cs", q.importes.contribucionSolidaria.value_or(db::Money()));
            st.setMoney("sv", q.importes.servicios.value_or(db::Money()));
            st.setMoney("aj", q.importes.ajustes.value_or(db::Money()));
            st.setDate("f", kHoy);
            st.execute();
        }
    }

    // The same rows through today's blocks of row statements (db::Batch): quicker for thousands.
    void porBloques(db::Transaction& tr, int empresa, const std::vector<tablas::Legajo>& legajos,
                    const std::vector<tablas::LineaLiquidacion>& lineas) {
        // Employees first, then lines. Each table gets its own statement and Batch, and each Batch
        // is finished before the next one starts.
        db::Statement st(tr.database(), tr);
        std::vector<db::BatchColumn> columnas = columnasLegajo();
        // The four extra columns go after columnasLegajo, in the same order as the four values
        // appended for each row below.
        columnas.insert(columnas.end(),
                        {{"e", "integer"}, {"dest", "integer"}, {"actual", "varchar(40)"}, {"obs", "varchar(100)"}});
        db::Batch bl(st, columnas, kFilaLegajo, 80, 3);
        for (const tablas::Legajo& l : legajos) {
            // The record number is derived as in porFila and conNumero.
            std::vector<db::BatchValue> v = valoresLegajo({&l, l.nro_dni.trimmed().toInt()});
            v.insert(v.end(), {qint64(empresa), qint64(0), QString("Importacion 10/04/24"), QString()});
            bl.add(v);
        }
        bl.finish();
        db::Statement st2(tr.database(), tr);
        columnas = columnasLinea();
        columnas.insert(columnas.end(), {{"e", "integer"}, {"p", "varchar(4)"}, {"f", "date"}});
        db::Batch bq(st2, columnas, kFilaLinea, 200, 1);
        for (const tablas::LineaLiquidacion& q : lineas) {
            std::vector<db::BatchValue> v = valoresLinea(q);
            v.insert(v.end(), {qint64(empresa), QString("0324"), kHoy});
            bq.add(v);
        }
        bq.finish();
    }

    // Each employee with its record number, as the sending pairs them.
    static std::vector<LegajoServidor> conNumero(const std::vector<tablas::Legajo>& legajos) {
        std::vector<LegajoServidor> out;
        out.reserve(legajos.size());
        for (const tablas::Legajo& l : legajos) out.push_back({&l, l.nro_dni.trimmed().toInt()});
        return out;
    }

    // The same period, date and update text porFila binds. The rows of the two companies can then
    // differ only in the company column.
    static ValoresComunes comunes(int empresa) { return {empresa, "0324", kHoy, "Importacion 10/04/24"}; }

    // Every column but the company's, in a fixed order, for one company.
    std::vector<QStringList> filas(const QString& tabla, int empresa, const QString& orden) const {
        std::vector<QStringList> out =
            base->rows(QStringLiteral("select * from \"%1\" where \"empresa\" = %2 order by %3")
                           .arg(tabla)
                           .arg(empresa)
                           .arg(orden));
        const int columna = tabla == "legajos" ? 2 : 0;
        for (QStringList& r : out) r.removeAt(columna);
        return out;
    }

    // The relayed server database and its Conexion. Members are destroyed in reverse order, so
    // conexion, which holds *server, goes before server.
    std::unique_ptr<servidor::BaseUnion> base;
    std::unique_ptr<servidor::Relevo> relevo;
    QStringList params;
    std::unique_ptr<db::Database> server;
    std::unique_ptr<Conexion> conexion;
};

// Company 1 is written row by row and company 2 packed, inside the same transaction with one
// commit. Each company's rows are then compared column by column.
TEST_F(EnvioLotes, PackedRowsAreTheRowsOfEachRowsOwnStatement) {
    const auto legajos = legajosDePrueba();
    const auto lineas = lineasDePrueba();
    Transaccion tr(*conexion);
    porFila(tr, 1, legajos, lineas);

    EscrituraPaquetes escritura(tr);
    const auto filasServidor = conNumero(legajos);
    const auto pedidos = armarPedidos(filasServidor, lineas);
    // Five employees and four lines fit in a single request.
    ASSERT_EQ(pedidos.size(), 1u);
    // No delete flag and no Registro, so no log row is written. The returned transaction number is
    // then 0, as in the multi-request test.
    EXPECT_EQ(escritura.escribir(pedidos[0], comunes(2), false, std::nullopt), 0);
    tr.commit();

    const auto esperados = filas("legajos", 1, "\"legajo\"");
    ASSERT_EQ(esperados.size(), legajos.size());
    EXPECT_EQ(filas("legajos", 2, "\"legajo\""), esperados);
    // Lines are ordered by CUIL and then salary, a fixed order for both companies.
    const auto lineasEsperadas = filas("liqcoop", 1, "\"cuil\", \"sueldo\"");
    ASSERT_EQ(lineasEsperadas.size(), lineas.size());
    EXPECT_EQ(filas("liqcoop", 2, "\"cuil\", \"sueldo\""), lineasEsperadas);
    // The same in the server's own terms: lengths in bytes and characters of every text.
    const QString medidas =
        "select list(octet_length(\"nombre\") || '/' || char_length(\"nombre\") || '/' || "
        "octet_length(\"domicilio_laboral\"), ' ') from (select * from \"legajos\" where \"empresa\" = %1 "
        "order by \"legajo\")";
    // Equal QStrings could still be stored differently. Comparing byte and character lengths on
    // the server catches that.
    EXPECT_EQ(base->scalar(medidas.arg(2)), base->scalar(medidas.arg(1)));
}

// Thousands of rows over several parameters and requests: every row arrives once, at the
// edges of parameters and requests too; an existing row is updated; the delete and the log
// row go with the request they were asked for.
TEST_F(EnvioLotes, ThousandsOfRowsOverSeveralRequestsAndTheDeleteAndLogRow) {
    std::vector<tablas::Legajo> legajos;
    std::vector<tablas::LineaLiquidacion> lineas;
    // The "0224" line inserted later belongs to another period and must survive the sending, so it
    // is expected from the start.
    std::vector<QStringList> legajosEsperados, lineasEsperadas{{"0224", "OTRO", "1", "1"}};
    for (int i = 0; i < 2000; ++i) {
        // Every text at its full width in two-byte characters: fewer rows fill a request.
        tablas::Legajo l =
            legajo(QStringLiteral("%1").arg(i).leftJustified(40, QChar(0x00D1)), QString::number(10000000 + i));
        l.domicilio = l.domicilio_laboral = l.convenio = l.cbu = QString(30, QChar(0x00E9));
        l.mail = l.mail_laboral = QString(61, QLatin1Char('m'));
        l.telefono = l.celular = l.edificio = l.telefono_laboral = QString(20, QChar(0x00F3));
        legajos.push_back(l);
        legajosEsperados.push_back({QString::number(10000000 + i), l.nombre});
        tablas::LineaLiquidacion q;
        q.cuil = l.cuil;
        // Distinct salaries per row. i = 1999 gives 1000000000 + 24677655 = 1024677655 units.
        q.importes.sueldo = db::Money::fromUnits(1000000000LL + i * 12345LL);
        q.importes.ajustes = db::Money::fromUnits(-i);
        lineas.push_back(q);
        lineasEsperadas.push_back(
            {"0324", q.cuil, q.importes.sueldo->toPlainString(), q.importes.ajustes->toPlainString()});
    }
    // The check query orders by period and then CUIL. All CUILs here have the same length, so text
    // order matches.
    std::sort(lineasEsperadas.begin(), lineasEsperadas.end());
    const auto filasServidor = conNumero(legajos);
    const auto pedidos = armarPedidos(filasServidor, lineas);
    // At least two requests, so the boundaries between requests are exercised.
    ASSERT_GE(pedidos.size(), 2u);
    // Each request must start exactly where the previous one's counts end: no row skipped, none
    // repeated.
    size_t l = 0, q = 0;
    for (const Pedido& p : pedidos) {
        EXPECT_EQ(p.primerLegajo, l);
        EXPECT_EQ(p.primeraLinea, q);
        // No request exceeds the parameter limit, and no parameter exceeds the byte limit of a
        // Paquete.
        EXPECT_LE(int(p.paquete.parametros().size()), kParametrosPorPedido);
        for (const QByteArray& b : p.paquete.parametros()) EXPECT_LE(b.size(), db::Paquete::kBytesPorParametro);
        l += p.legajos;
        q += p.lineas;
    }
    EXPECT_EQ(l, legajos.size());
    EXPECT_EQ(q, lineas.size());

    // Rows already on the server. Employee 10000007 must end with its generated name (updated, not
    // duplicated), the "VIEJA" line of "0324" must be gone, and the "0224" line must stay.
    base->exec(
        "insert into \"legajos\" (\"legajo\", \"empresa\", \"nombre\", \"afiliado\") values (10000007, 2, 'VIEJO', 0);"
        "insert into \"liqcoop\" values (2, '0324', 'VIEJA', 1, 1, 1, 1, 1, '2024-04-01');"
        "insert into \"liqcoop\" values (2, '0224', 'OTRO', 1, 1, 1, 1, 1, '2024-03-01')");
    Transaccion tr(*conexion);
    EscrituraPaquetes escritura(tr);
    // The Relevo's counter before writing, so only this sending's round trips are counted.
    const int antes = relevo->pedidos();
    qint64 transaccion = 0;
    for (size_t i = 0; i < pedidos.size(); ++i) {
        const bool ultimo = i + 1 == pedidos.size();
        std::optional<Registro> registro;
        if (ultimo)
            registro = Registro{"30712345678",
                                "0324",
                                kHoy,
                                {db::Money::fromUnits(5), db::Money::fromUnits(4), db::Money::fromUnits(3),
                                 db::Money::fromUnits(2), db::Money::fromUnits(-1)}};
        // The delete flag goes only with the first request and the log row only with the last.
        const qint64 t = escritura.escribir(pedidos[i], comunes(2), i == 0, registro);
        // A nonzero transaction number comes back only from the request that carried the Registro.
        EXPECT_EQ(t != 0, ultimo);
        if (ultimo) transaccion = t;
    }
    // One to start the transaction, one to prepare, one for each request.
    EXPECT_EQ(relevo->pedidos() - antes, 2 + int(pedidos.size()));
    // The returned number must be the transaction this test's own transaction sees. This ties
    // every request to tr.
    Sentencia propia(tr);
    propia.setSql("select current_transaction from rdb$database");
    propia.execute();
    EXPECT_EQ(transaccion, propia.field(0).asInteger());
    // The statement is closed before the commit.
    propia.close();
    tr.commit();

    EXPECT_EQ(base->rows("select \"legajo\", \"nombre\" from \"legajos\" order by \"legajo\""), legajosEsperados);
    EXPECT_EQ(base->rows("select \"periodo\", \"cuil\", \"sueldo\", \"ajustes\" from \"liqcoop\" "
                         "order by 1, 2"),
              lineasEsperadas);
    // The period "0324" is stored as "03/2024", and fromUnits(5) reads back as "0.0005".
    EXPECT_EQ(base->rows("select * from \"registro\""),
              (std::vector<QStringList>{{"30712345678", "03/2024", "10/04/2024 00:00:00", "0.0005", "0.0004", "0.0003",
                                         "0.0002", "-0.0001"}}));
}

// The local company as stored (its CUIT with a trailing blank: found trimmed, registered as stored).
tablas::Empresa empresaLocal(const QString& cuit) {
    // The CUIT gets a trailing blank, as stored locally. Registrations keep the blank
    // ("30000000001 " below), while finding must go by the trimmed CUIT.
    return {cuit + " ", "COOP " + cuit, "CALLE", "CAB", "4444", "a@b.c"};
}

// The reading request on its own transaction: what the sending decides from.
LecturaEnvio leer(Transaccion& tr, const QString& cuit, bool sinClave = false) {
    // A fresh reader on the given transaction for period "0324". sinClave is passed through, with
    // false by default.
    return LecturaParaEnvio(tr).leer(empresaLocal(cuit), "0324", sinClave);
}

TEST_F(EnvioLotes, ReadingFindsOrRegistersTheCompanyAndSaysWhatTheSendingNeeds) {
    // One case: the rows present beforehand, then the expected state, code, inspection value and
    // whether lines of the period exist.
    struct Caso {
        const char* que;
        const char* datos;
        EstadoEmpresa estado;
        qint64 codigo, inspeccion;
        bool lineas;
    };
    // Codes 3 and 7 give 8, one past the highest. "Stale lines" are "0324" lines left under code 1
    // with no company row: the new company takes code 1 and so finds lines.
    const Caso casos[] = {
        {"empty server: code 1", "", EstadoEmpresa::Registrada, 1, 0, false},
        {"next to the highest code",
         "insert into \"empresa\" (\"codigo\", \"cuit\") values (3, '1');"
         "insert into \"empresa\" (\"codigo\", \"cuit\") values (7, '2');",
         EstadoEmpresa::Registrada, 8, 0, false},
        {"registered, lines of another period",
         "insert into \"empresa\" values (5, 'C', '', '', '', '', "
         "'30712345678', '', 1, null); insert into \"liqcoop\" (\"empresa\", \"periodo\") values (5, '0224');",
         EstadoEmpresa::Encontrada, 5, 1, false},
        {"registered, lines of the period",
         "insert into \"empresa\" values (5, 'C', '', '', '', '', "
         "'30712345678', '', 0, null); insert into \"liqcoop\" (\"empresa\", \"periodo\") values (5, '0324');",
         EstadoEmpresa::Encontrada, 5, 0, true},
        {"a new code with stale lines", "insert into \"liqcoop\" (\"empresa\", \"periodo\") values (1, '0324');",
         EstadoEmpresa::Registrada, 1, 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Both tables are emptied before each case, so cases do not see each other's rows.
        base->exec("delete from \"empresa\"; delete from \"liqcoop\";" + QString(c.datos));
        Transaccion tr(*conexion);
        const LecturaEnvio r = leer(tr, "30712345678");
        EXPECT_EQ(r.estado, c.estado);
        EXPECT_EQ(r.codigo, c.codigo);
        EXPECT_EQ(r.inspeccion, c.inspeccion);
        EXPECT_EQ(r.hayLineasDelPeriodo, c.lineas);
        EXPECT_TRUE(r.noAfiliados.isEmpty());
        tr.commit();
        // A registered company is stored with the name "COOP " + CUIT, the CUIT with its blank,
        // and "fu" of "30/12/1899". A company that was found keeps its own row untouched.
        EXPECT_EQ(base->rows("select \"codigo\", \"nombre\", \"cuit\", \"inspeccion\", \"fu\" from \"empresa\" "
                             "where \"cuit\" starting with '307'"),
                  (std::vector<QStringList>{
                      {QString::number(c.codigo), c.estado == EstadoEmpresa::Registrada ? "COOP 30712345678" : "C",
                       c.estado == EstadoEmpresa::Registrada ? "30712345678 " : "30712345678",
                       QString::number(c.inspeccion), c.estado == EstadoEmpresa::Registrada ? "30/12/1899" : ""}}));
    }
}

// With "inspeccion" = 1 every record the server says is not a member comes back, however
// many (the list travels in several rows); members and other companies' records do not.
TEST_F(EnvioLotes, ReadingListsEveryRecordTheServerRefuses) {
    // Company 5 with inspection 1, the ninth value of the row.
    base->exec("insert into \"empresa\" values (5, 'C', '', '', '', '', '30712345678', '', 1, null)");
    // Five thousand employees in company 5: "afiliado" is 1 when i mod 5 = 0, null when it is 1,
    // and 0 otherwise. The same numbers go to company 6 with 0, so the list must filter by
    // company.
    base->execUna(
        "execute block as declare i integer = 0; begin while (i < 5000) do begin "
        "insert into \"legajos\" (\"legajo\", \"empresa\", \"afiliado\") values (:\"I\" + 10000000, 5, "
        "iif(mod(:\"I\", 5) = 0, 1, iif(mod(:\"I\", 5) = 1, null, 0))); "
        "insert into \"legajos\" (\"legajo\", \"empresa\", \"afiliado\") values (:\"I\" + 10000000, 6, 0); "
        "i = i + 1; end end");
    // Null and 0 both count as refused, so 4000 of the 5000 records are expected.
    QSet<int> esperados;
    for (int i = 0; i < 5000; ++i)
        if (i % 5 != 0) esperados.insert(10000000 + i);
    Transaccion tr(*conexion);
    const LecturaEnvio r = leer(tr, "30712345678");
    EXPECT_EQ(r.estado, EstadoEmpresa::Encontrada);
    EXPECT_EQ(r.noAfiliados.size(), esperados.size());
    EXPECT_EQ(r.noAfiliados, esperados);
}

// Registrations side by side: a code held by another registration not yet committed fails the
// attempt and names the code, and the next attempt, on a transaction started anew, passes over
// it; the same CUIT is told apart as such; a code freed by a rollback is taken again.
TEST_F(EnvioLotes, RegistrationsSideBySideTakeFreshCodes) {
    // Four connections, each with its own uncommitted transaction, so each sees only committed
    // registrations.
    auto a = abrir(), b = abrir(), c = abrir(), d = abrir();
    Conexion ca(*a), cb(*b), cc(*c), cd(*d);
    Transaccion ta(ca), tb(cb), tc(cc), td(cd);
    // ta holds code 1, uncommitted, until its commit below.
    EXPECT_EQ(leer(ta, "30000000001").codigo, 1);
    qint64 desde = 0;
    // First pass: tc tries from 0 and clashes on 1, then tb takes 2. Second pass: tc tries from 2
    // and clashes on 2, held by tb. After each clash tc is rolled back and `desde` moves one past
    // the clashed code.
    for (qint64 tomado : {1, 2}) {
        try {
            (void)LecturaParaEnvio(tc).leer(empresaLocal("30000000003"), "0324", false, desde);
            ADD_FAILURE() << "a code held by another registration was taken";
        } catch (const db::DbError& e) {
            EXPECT_EQ(choqueDeCodigo(e), std::optional<qint64>(tomado)) << e.message().toStdString();
        }
        tc.rollback();
        desde = tomado + 1;
        if (tomado == 1) {
            EXPECT_EQ(LecturaParaEnvio(tb).leer(empresaLocal("30000000002"), "0324", false, 2).codigo, 2);
        }
    }
    // Past both held codes, tc gets 3.
    EXPECT_EQ(LecturaParaEnvio(tc).leer(empresaLocal("30000000003"), "0324", false, desde).codigo, 3);
    // Past the codes held, the same CUIT is a clash of its own.
    try {
        (void)LecturaParaEnvio(td).leer(empresaLocal("30000000001"), "0324", false, 5);
        ADD_FAILURE() << "the same CUIT registered twice";
    } catch (const db::DbError& e) {
        EXPECT_EQ(choqueDeCodigo(e), std::nullopt) << e.message().toStdString();
    }
    // ta commits 1, tb's rollback frees 2, and tc commits 3.
    td.rollback();
    ta.commit();
    tb.rollback();
    tc.commit();
    // The highest committed code is 3, so the next is 4. The rollback then frees 4 again.
    EXPECT_EQ(leer(td, "30000000004").codigo, 4);
    td.rollback();
    EXPECT_EQ(leer(td, "30000000001").estado, EstadoEmpresa::Encontrada);
    // Code 2 is not reused: it sits below the highest committed code, 3, so the next code is again
    // 4.
    EXPECT_EQ(leer(td, "30000000002").codigo, 4) << "the code the rollbacks freed";
    td.commit();
    EXPECT_EQ(base->rows("select \"codigo\", \"cuit\" from \"empresa\" order by 1"),
              (std::vector<QStringList>{{"1", "30000000001 "}, {"3", "30000000003 "}, {"4", "30000000002 "}}));
}

// After a clash a registration moves on: the next code the first time, then by its CUIT's share
// of a span that doubles up to 64, so companies that clash together part.
TEST(SiguienteCodigo, FirstTheNextCodeThenSpreadByTheCuit) {
    // One case: the code clashed on, the clash count, the CUIT and the expected next code.
    struct Caso {
        qint64 tomado;
        int choques;
        const char* cuit;
        qint64 siguiente;
    };
    // The expected values follow the clashed code + 1 + CUIT mod span, where the span is
    // 2^(clashes-1) capped at 64. For example, 3 clashes with ...006 gives 7 + 1 + 2 = 10, and 12
    // clashes with ...064 gives 8. The trailing blank is ignored, and a non-numeric CUIT counts as
    // 0.
    const Caso casos[] = {
        {7, 1, "30700000003", 8},  {7, 1, "30700000000", 8},     {7, 2, "30700000003", 9},   {7, 2, "30700000002", 8},
        {7, 3, "30700000003", 11}, {7, 3, "30700000006", 10},    {7, 7, "30700000063 ", 71}, {7, 12, "30700000063", 71},
        {7, 12, "30700000064", 8}, {0, 2, "no es un numero", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.cuit) + " after " + std::to_string(c.choques));
        EXPECT_EQ(siguienteCodigo(c.tomado, c.choques, QString::fromLatin1(c.cuit)), c.siguiente);
    }
    // Twenty companies that clashed together three times spread over four codes.
    QSet<qint64> codigos;
    // Twenty consecutive CUITs with span 4 leave remainders 0 to 3, so codes 8 to 11 are expected.
    for (int i = 0; i < 20; ++i)
        codigos.insert(siguienteCodigo(7, 3, QStringLiteral("307%1").arg(i, 8, 10, QChar('0'))));
    EXPECT_EQ(codigos, (QSet<qint64>{8, 9, 10, 11}));
}

// A server without a unique key on the CUIT: the company is not registered until the
// transaction has reserved the table and asks for it.
TEST_F(EnvioLotes, WithoutAUniqueCuitTheRegistrationWaitsForTheReservation) {
    // The unique key on "empresa"."cuit" is dropped.
    base->exec("alter table \"empresa\" drop constraint \"uq_empresa_cuit\"");
    Transaccion tr(*conexion);
    // Without the key, a plain reading registers nothing and reports the company as unregistered.
    EXPECT_EQ(leer(tr, "30712345678").estado, EstadoEmpresa::SinRegistrar);
    EXPECT_EQ(base->count("empresa"), 0);
    // With sinClave set, the same transaction registers the company and takes code 1.
    const LecturaEnvio r = leer(tr, "30712345678", true);
    EXPECT_EQ(r.estado, EstadoEmpresa::Registrada);
    EXPECT_EQ(r.codigo, 1);
}

}  // namespace

// One Qt application object is created before any test runs and lasts the whole run.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
