// A month at today's amounts (50 employees, salaries between 1 and 3 million pesos) saved,
// sent to the real union server and read back from every place that shows its deposit: the
// worksheet's box, the stored period, the server's lines, the detail, the list, the summary
// and both slips give one amount and one due date.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <iostream>
#include <memory>

#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "server_support.h"
#include "settlement/liquidacion_datos.h"
#include "settlement/resumen_datos.h"
#include "reglas/retenciones.h"
#include "support/testdb.h"
#include "reglas/boleta.h"
#include "boletas/boleta_datos.h"
#include "envio/envio.h"
#include "norvalia/norvalia_store.h"
#include "envio/exportfile.h"

using db::Money;
using namespace settlement;

namespace {

const QLocale kArgentina(QLocale::Spanish, QLocale::Argentina);
const QString kCuit = "30712345679";
constexpr int kEmpleados = 50;

QString cuilDe(int i) { return QStringLiteral("20%1").arg(10000000 + i) + QLatin1Char('9'); }

// Salaries from 1.000.000 to about 3.000.000 with every kind of cents; the first one is
// 2.194.775,75, whose 2 % is the tie 43.895,515.
double sueldoDe(int i) { return i == 0 ? 2194775.75 : 1000000 + 40816.33 * i + 0.25 * (i % 4); }
bool afiliadoDe(int i) { return i % 5 != 4; }

class DepositoMes : public ::testing::Test {
protected:
    void SetUp() override {
        const auto c = servidor::desdeEntorno();
        if (!c) GTEST_SKIP() << "NORVALIA_TEST_SERVER no esta definido (scripts/union_server.sh start)";
        conexion = *c;
        base = std::make_unique<servidor::BaseUnion>(conexion);
        localPath = testdb::createLocalDatabase(tmp.path());
        QString sql = "insert into \"empresa\" values ('" + kCuit + "', 'COOP DEL MES', 'CALLE 1', 'CAB', '', '');";
        for (int i = 0; i < kEmpleados; ++i)
            sql += QStringLiteral(
                       "insert into \"legajos\" values ('%1', 'EMPLEADO %2', 0, 'DNI', '%3', '1980-01-31', 'CAB', "
                       "0, 0, %4, 1, 'DOM', '', null, '2020-02-01', -1, '', '', '', '502/07', '', '', '', '', '');")
                       .arg(cuilDe(i))
                       .arg(i)
                       .arg(10000000 + i)
                       .arg(afiliadoDe(i) ? 1 : 0);
        testdb::exec(localPath, sql);
        local.setDatabaseName(localPath);
        local.setParams({"user_name=sysdba"});
        local.open();
        server.setDatabaseName(base->conexion());
        server.setParams(conexion.params());
        server.open();
    }

    servidor::Conexion conexion;
    std::unique_ptr<servidor::BaseUnion> base;
    QTemporaryDir tmp;
    QString localPath;
    db::Database local;
    db::Database server;
    db::Transaction tliq{local};
    norvalia::Conexion conexionUnion{server};
    norvalia::Transaccion Tnorvalia{conexionUnion};
};

TEST_F(DepositoMes, EveryPlaceShowsOneDepositAndOneDueDate) {
    // The worksheet: each line from its salary, as typed; its boxes as the window shows them.
    std::vector<LineaHoja> lineas;
    Totales hoja;
    Money porLinea;  // what a box that rounded every line's total would have said
    Money exacta;    // every stored amount added, rounded once at the end
    for (int i = 0; i < kEmpleados; ++i) {
        const db::Decimal sueldo = db::Decimal::fromDouble(sueldoDe(i));
        const ImportesLinea l =
            conSueldo({afiliadoDe(i), {}, {}}, sueldo, db::Decimal::fromInt(2), db::Decimal::parse("1.5"));
        lineas.push_back({cuilDe(i), {sueldo, l.importes.cuotaSindical, l.importes.contribucionSolidaria, {}, {}}});
        hoja.agregar(reglas::ImportesExactos{{}, l.importes.cuotaSindical, l.importes.contribucionSolidaria, {}, {}});
        porLinea += redondearCentavos(l.total);
        exacta += l.importes.cuotaSindical.roundHalfEven() + l.importes.contribucionSolidaria.roundHalfEven();
    }
    ASSERT_EQ(grabarLiquidacion(tliq, "1026", lineas, hoja.total, QDate(2026, 11, 2), [](bool) { return true; }),
              FinGrabacion::Grabada);
    const Money deposito = hoja.total;
    EXPECT_GT(deposito, Money::fromInt(3000000));
    // The fixture shows the fault: rounding each line before adding is cents away.
    EXPECT_NE(porLinea, deposito) << porLinea.toPlainString().toStdString();
    std::cout << "deposito " << deposito.toPlainString().toStdString() << ", sumando lineas redondeadas "
              << porLinea.toPlainString().toStdString() << ", todo junto redondeado una vez "
              << exacta.roundedToCents().toPlainString().toStdString() << "\n";

    // The sending: its deposit is the worksheet's box.
    db::Transaction texporta{local};
    envio::OpcionesEnvio op;
    op.carpetaExporta = tmp.path();
    op.clave = envio::bytesDeTexto(envio::claveExportaPredeterminada());
    op.hoy = QDate(2026, 12, 14);
    envio::AvisosEnvio av;
    av.progreso = [](const QString&) {};
    QStringList mensajes;
    av.mensaje = [&mensajes](const QString& m) { mensajes << m; };
    av.sobrescribirLiquidacion = [] { return true; };
    envio::EnvioPeriodo envio(texporta, Tnorvalia);
    const envio::ResultadoEnvio r = envio.enviar("1026", op, av);
    ASSERT_EQ(r.fin, envio::FinEnvio::Completo) << mensajes.join("|").toStdString();
    EXPECT_EQ(r.importeDeposito(), deposito);

    // The union's side: its lines and its log row add up to the same deposit.
    const auto sumas = base->rows(
        "select sum(\"cuota_sindical\"), sum(\"contribucion_solidaria\"), sum(\"servicios\"), "
        "sum(\"ajustes\") from \"liqcoop\" where \"periodo\" = '1026'");
    ASSERT_EQ(sumas.size(), 1u);
    EXPECT_EQ(reglas::importeDeposito({Money(), Money::parse(sumas[0][0]), Money::parse(sumas[0][1]),
                                       Money::parse(sumas[0][2]), Money::parse(sumas[0][3])}),
              deposito);
    const auto registro = base->rows(
        "select \"cuota_sindical\", \"contribucion_solidaria\", \"servicios\", \"ajustes\" "
        "from \"registro\"");
    ASSERT_EQ(registro.size(), 1u);
    EXPECT_EQ(reglas::importeDeposito({Money(), Money::parse(registro[0][0]), Money::parse(registro[0][1]),
                                       Money::parse(registro[0][2]), Money::parse(registro[0][3])}),
              deposito);

    // The stored period, the detail's Total box, the list and the summary.
    db::Transaction tvcc{local, db::Transaction::concurrency()};
    Totales detalle;
    for (const LineaGuardada& l : leerLineas(tvcc, "1026")) detalle.agregar(l.importes);
    EXPECT_EQ(detalle.total, deposito);
    EXPECT_EQ(detalle.columnas.cuotaSindical, hoja.columnas.cuotaSindical);
    EXPECT_EQ(detalle.columnas.contribucionSolidaria, hoja.columnas.contribucionSolidaria);
    const std::vector<PeriodoGuardado> lista = leerPeriodos(tvcc);
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].importe, deposito);
    const std::vector<FilaResumen> resumen = leerResumen(tvcc);
    ASSERT_EQ(resumen.size(), 1u);
    EXPECT_EQ(resumen[0].total, deposito);
    EXPECT_EQ(resumen[0].columnas.cuotaSindical + resumen[0].columnas.contribucionSolidaria +
                  resumen[0].columnas.servicios + resumen[0].columnas.ajustes,
              deposito);

    // Both slips (the send window's and the slip window's, which the PDF by mail also uses):
    // one amount, one due date, and no bar code that states another amount.
    const std::vector<tablas::Enviado> periodos = boleta_datos::leerPeriodos(tvcc);
    ASSERT_EQ(periodos.size(), 1u);
    ASSERT_TRUE(periodos[0].importe.has_value());
    const boleta::Boleta desdeEnvio =
        boleta::desdeEnvio("COOP DEL MES", kCuit, "1026", r.importeDeposito(), kArgentina);
    const boleta::Boleta desdeVentana =
        boleta::desdeVentana("COOP DEL MES", kCuit, boleta::periodoListado("1026"), *periodos[0].importe, kArgentina);
    EXPECT_EQ(desdeEnvio.importe, db::textoImporte(deposito, "###,##0.00", kArgentina));
    EXPECT_EQ(desdeVentana.importe, desdeEnvio.importe);
    EXPECT_EQ(desdeEnvio.vence, "15/11/2026");
    EXPECT_EQ(desdeVentana.vence, "15/11/2026");
    EXPECT_TRUE(desdeEnvio.barra.isEmpty());
    EXPECT_TRUE(desdeVentana.barra.isEmpty());
    EXPECT_EQ(desdeVentana.aviso, boleta::avisoSinBarra());
    std::cout << "boleta " << desdeEnvio.importe.toStdString() << " vence " << desdeEnvio.vence.toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
