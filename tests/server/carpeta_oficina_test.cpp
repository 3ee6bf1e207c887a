// The office's folder of the month: twenty payroll files for seventeen companies, two of them on
// an office server on loopback, three files broken; then each company's slip. No CUIL of one
// company reaches another company's database or slip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <set>

#include "boletas/boleta_correo.h"
#include "reglas/cuil.h"
#include "core/empresa_servidor.h"
#include "oficina/boletas_lote.h"
#include "oficina/carpeta_importa.h"
#include "report/report.h"
#include "server_support.h"
#include "support/empresas_generadas.h"
#include "support/testdb.h"

namespace {

// Builds, for each test, seventeen generated companies with six employees each: fifteen as local
// database files under a temporary folder and two on the office server named by the environment
// variable, with `lista` and `generadas_` filled in the same order so one index names one company
// in both. The first test writes twenty payroll files into one folder, previews them, checks that
// the three broken ones are refused with their own messages, applies the rest, then reads each
// company's database and PDF slip for CUILs that belong elsewhere. The second holds one server
// company's lock while applying, applies the same preview again once it is released, then sends
// slips through a stubbed mail launcher.
const QString kVariable = QStringLiteral("NORVALIA_TEST_SERVER_OFICINA");
// Indices 0 to 14 are local companies and 15 and 16 are on the server; every loop below runs over
// all seventeen.
constexpr int kLocales = 15, kEnServidor = 2, kEmpleados = 6;

// The text of every page, as poppler reads it.
QString textoDelPdf(const QString& pdf) {
    QProcess p;
    // The "-" output argument sends the text to standard output. If the tool cannot start, the
    // result is empty, so the checks that the company's own CUIT is present fail instead of
    // passing silently.
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class CarpetaOficina : public ::testing::Test {
protected:
    void SetUp() override {
        if (!servidor::desdeEntorno(kVariable))
            GTEST_SKIP() << "NORVALIA_TEST_SERVER_OFICINA no esta definido "
                            "(NORVALIA_SERVER_VARIANT=oficina scripts/union_server.sh start)";
        testdb::initEmbedded();
        report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
        // Read again after the skip check, which has already proved the variable is set.
        conexion = *servidor::desdeEntorno(kVariable);
        ASSERT_TRUE(QDir().mkpath(tmp.filePath("carpeta")));
        // The index k is passed to generar, and the same k later picks the company's files, its
        // database and its slip.
        for (int k = 0; k < kLocales + kEnServidor; ++k) {
            const generadas::Empresa g = generadas::generar(k, kEmpleados);
            if (k < kLocales) {
                const QString dir = tmp.filePath(QStringLiteral("empresa%1").arg(k));
                ASSERT_TRUE(QDir().mkpath(dir));
                const QString base = testdb::createLocalDatabase(dir, true);
                generadas::cargar(base, g);
                lista.push_back({base, g.cuit, g.nombre, {}, {}});
            } else {
                // Each server company gets its own database built from the two scripts. It is
                // owned by enServidor until the fixture ends.
                auto& b = enServidor.emplace_back(
                    std::make_unique<servidor::BaseUnion>(conexion, QStringList{"local_schema.sql", "local_seed.sql"}));
                db::Database d;
                d.setDatabaseName(b->conexion());
                d.setParams(conexion.params());
                // Opened only to load the generated data and closed at once, so the test itself
                // never holds this connection.
                d.open();
                generadas::cargar(d, g);
                d.close();
                lista.push_back({b->conexion(), g.cuit, g.nombre, conexion.usuario, conexion.clave});
            }
            generadas_.push_back(g);
        }
    }
    void TearDown() override { report::setTemplateFolder(QString()); }

    QDir carpeta() const { return QDir(tmp.filePath("carpeta")); }
    // A select's first column on the company's own database, wherever it is.
    QString scalar(int k, const QString& sql) const {
        if (k < kLocales) return testdb::scalar(lista[size_t(k)].base, sql);
        return enServidor[size_t(k - kLocales)]->scalar(sql);
    }
    // Every CUIL the company's database holds, in any table that holds one.
    std::set<QString> cuilsGuardados(int k) const {
        db::Database d;
        d.setDatabaseName(lista[size_t(k)].base);
        // Local files open as sysdba, while server databases open with the office connection's
        // parameters.
        d.setParams(k < kLocales ? QStringList{"user_name=sysdba"} : conexion.params());
        d.open();
        std::set<QString> out;
        {
            // A read-only query inside a transaction that rolls back when it ends. The union
            // removes duplicates, because a CUIL in both legajos and liquidacion appears once.
            db::Transaction tr(d, db::Transaction::readCommitted(), db::DefaultAction::Rollback);
            db::Statement st(d, tr);
            st.setSql("select \"cuil\" from \"legajos\" union select \"cuil\" from \"liquidacion\"");
            // Values are trimmed so that padded column text compares equal to the generated CUILs.
            for (st.execute(); !st.eof(); st.next()) out.insert(st.field(0).asString().trimmed());
        }
        d.close();
        return out;
    }

    servidor::Conexion conexion;
    QTemporaryDir tmp;
    std::vector<std::unique_ptr<servidor::BaseUnion>> enServidor;
    std::vector<empresas::Empresa> lista;
    std::vector<generadas::Empresa> generadas_;
};

TEST_F(CarpetaOficina, TwentyFilesThreeBrokenThenEveryCompanysSlip) {
    // Seventeen good files: LSD for the even companies, F.931 (named by CUIT) for the odd ones.
    for (int k = 0; k < kLocales + kEnServidor; ++k) {
        // Of the seventeen companies, nine even ones (0, 2, ..., 16) get an LSD file and eight odd
        // ones get an F.931 file.
        if (k % 2 == 0)
            generadas::escribirLsd(carpeta(), generadas_[size_t(k)], "202403");
        else
            generadas::escribirF931(carpeta(), generadas_[size_t(k)].cuit, generadas_[size_t(k)].empleados);
    }
    // Broken: an F.931 that names company 1 and holds company 16's employees (on the server);
    // an LSD of company 4 whose header counts 04 records wrong; an LSD of a company not in the list.
    const QString otroCuit = carpeta().filePath("F931 " + generadas_[1].cuit + " otro.txt");
    // The file name carries company 1's CUIT, but its lines hold company 16's employees, so no
    // salary matches company 1's active employees.
    ASSERT_TRUE(generadas::escribir(otroCuit, archivos::unir(archivos::lineasF931(generadas_[16].empleados))));
    const QString cuenta = generadas::escribirLsd(carpeta(), generadas_[4], "202402", kEmpleados + 2);
    const generadas::Empresa ajena = generadas::generar(99, 3);
    // Company 99 is generated with three employees but is never added to lista.
    const QString desconocida = generadas::escribirLsd(carpeta(), ajena, "202403");

    const QStringList rutas = oficina::archivosDeCarpeta(carpeta().path());
    // Seventeen good files plus three broken ones.
    ASSERT_EQ(rutas.size(), 20);
    int avances = 0;
    // The callback counts its calls and returns true every time. It also checks that progress
    // never exceeds the total.
    const auto vista = oficina::prepararCarpeta(rutas, lista, "0324", [&](int hechos, int total) {
        EXPECT_LE(hechos, total);
        ++avances;
        return true;
    });
    ASSERT_TRUE(vista);
    EXPECT_GT(avances, 0);
    std::map<QString, QStringList> rotos;
    std::set<int> conArchivo;
    for (const oficina::ArchivoDeCarpeta& a : vista->archivos) {
        // Refused files are kept by path with their problem texts; only applicable files are
        // checked against their company.
        if (!a.aplicable()) {
            rotos[a.ruta] = a.problemas;
            continue;
        }
        const generadas::Empresa& g = generadas_[size_t(a.empresa)];
        EXPECT_EQ(a.cuit, g.cuit);
        EXPECT_EQ(a.razonSocial, g.nombre);
        EXPECT_EQ(a.periodo, "0324");
        EXPECT_EQ(a.empleados, kEmpleados);
        EXPECT_EQ(a.totalSueldos, db::Decimal(db::Money::fromUnits(g.totalCentavos() * 100)));
        EXPECT_TRUE(conArchivo.insert(a.empresa).second);
    }
    EXPECT_EQ(conArchivo.size(), size_t(kLocales + kEnServidor));
    ASSERT_EQ(rotos.size(), 3u);
    EXPECT_EQ(rotos[otroCuit],
              QStringList{QStringLiteral("Ningun sueldo del archivo es de un legajo activo de la empresa.")});
    EXPECT_EQ(rotos[cuenta], QStringList{QStringLiteral("El encabezado anuncia %1 registros 04 y el archivo tiene %2.")
                                             .arg(kEmpleados + 2)
                                             .arg(kEmpleados)});
    EXPECT_EQ(
        rotos[desconocida],
        QStringList{QStringLiteral("El CUIT %1 no es de ninguna empresa de la lista.").arg(cuil::toShown(ajena.cuit))});

    std::vector<QString> cambiadas;
    // The callback records CUIT plus period for each company whose data changed; it must fire
    // seventeen times.
    const oficina::ResultadoCarpeta r = oficina::aplicarCarpeta(
        *vista, lista, QDate(2024, 4, 10), {},
        [&](const empresas::Empresa& e, const QString& periodo) { cambiadas.push_back(e.cuit + periodo); });
    EXPECT_EQ(r.grabados, kLocales + kEnServidor);
    EXPECT_EQ(cambiadas.size(), size_t(kLocales + kEnServidor));
    for (int k = 0; k < kLocales + kEnServidor; ++k) {
        SCOPED_TRACE(k);
        // Each company has six lines for the period and one row in enviado after the apply.
        EXPECT_EQ(scalar(k, "select count(*) from \"liquidacion\" where \"periodo\" = '0324'"),
                  QString::number(kEmpleados));
        EXPECT_EQ(scalar(k, "select count(*) from \"enviado\""), "1");
        const QStringList propios = generadas_[size_t(k)].cuils();
        const std::set<QString> guardados = cuilsGuardados(k);
        // Set equality means the database holds exactly its own employees' CUILs, none added from
        // another company's file.
        EXPECT_EQ(guardados, std::set<QString>(propios.begin(), propios.end()));
    }

    // Every company's slip into one folder: its own CUIT, period and amount, nobody else's.
    const QString boletas = tmp.filePath("boletas");
    const oficina::ResultadoBoletas b =
        oficina::boletasSeleccionadas(lista, "0324", oficina::EntregaBoleta::Carpeta, boletas);
    EXPECT_EQ(b.hechas, kLocales + kEnServidor);
    ASSERT_EQ(b.empresas.size(), size_t(kLocales + kEnServidor));
    QStringList todosLosCuils;
    for (const generadas::Empresa& g : generadas_) todosLosCuils << g.cuils();
    for (int k = 0; k < kLocales + kEnServidor; ++k) {
        SCOPED_TRACE(k);
        const oficina::BoletaDeEmpresa& e = b.empresas[size_t(k)];
        EXPECT_EQ(e.problema, QString());
        EXPECT_EQ(QFileInfo(e.archivo).fileName(), "boleta" + generadas_[size_t(k)].cuit + "p0324.pdf");
        const QString texto = textoDelPdf(e.archivo);
        EXPECT_TRUE(texto.contains(generadas_[size_t(k)].cuit));
        EXPECT_TRUE(texto.contains(generadas_[size_t(k)].nombre));
        // The period 0324 appears on the slip as 03/2024.
        EXPECT_TRUE(texto.contains("03/2024"));
        for (int otra = 0; otra < kLocales + kEnServidor; ++otra)
            if (otra != k) {
                EXPECT_FALSE(texto.contains(generadas_[size_t(otra)].cuit)) << otra;
            }
        // No employee CUIL of any company, its own included, may appear in a slip's text.
        for (const QString& c : todosLosCuils) EXPECT_FALSE(texto.contains(c)) << c.toStdString();
    }
}

// A company on the server that another workstation has open is left as it is, said so; the
// rest of the folder is saved. By e-mail, each slip goes to its own company's address.
TEST_F(CarpetaOficina, ACompanyOpenElsewhereIsLeftAloneAndSlipsGoToEachCompanysAddress) {
    // Index kLocales = 15 is the first server company.
    const int abierta = kLocales;  // the first one on the server
    generadas::escribirLsd(carpeta(), generadas_[size_t(abierta)], "202403");
    generadas::escribirLsd(carpeta(), generadas_[0], "202403");
    const auto vista = oficina::prepararCarpeta(oficina::archivosDeCarpeta(carpeta().path()), lista, "0324");
    ASSERT_TRUE(vista);
    {
        // Another workstation opens it between the preview and "Aplicar".
        empresa_servidor::Intento otra =
            empresa_servidor::Bloqueo::intentar(lista[size_t(abierta)], {}, empresa_servidor::Plazos::deSettings(), {});
        ASSERT_TRUE(otra.bloqueo) << otra.mensaje.toStdString();
        const oficina::ResultadoCarpeta r = oficina::aplicarCarpeta(*vista, lista, QDate(2024, 4, 10), {});
        // Only one of the two companies is saved; the message list must name the locked one once.
        EXPECT_EQ(r.grabados, 1);
        int enOtra = 0;
        for (const QString& s : r.resultado)
            if (s.startsWith("No se grabo: La empresa ") && s.contains("ya esta abierta en otra computadora")) ++enOtra;
        EXPECT_EQ(enOtra, 1) << r.resultado.join("\n").toStdString();
        // Nothing was written for the locked company.
        EXPECT_EQ(scalar(abierta, "select count(*) from \"liquidacion\""), "0");
    }
    // Closed there: the same preview is applied now.
    EXPECT_EQ(oficina::aplicarCarpeta(*vista, lista, QDate(2024, 4, 10), {}).grabados, 1);
    EXPECT_EQ(scalar(abierta, "select count(*) from \"liquidacion\""), QString::number(kEmpleados));

    std::vector<QStringList> correos;
    boleta_correo::setLanzador({[&](const QString&, const QStringList& args) {
                                    correos.push_back(args);
                                    return true;
                                },
                                [](const QUrl&) { return true; }});
    const std::vector<empresas::Empresa> elegidas{lista[0], lista[size_t(abierta)]};
    const oficina::ResultadoBoletas b =
        oficina::boletasSeleccionadas(elegidas, "0324", oficina::EntregaBoleta::Correo, tmp.filePath("salida"));
    boleta_correo::restaurarLanzador();
    EXPECT_EQ(b.hechas, 2);
    ASSERT_EQ(correos.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const generadas::Empresa& g = generadas_[i == 0 ? 0 : size_t(abierta)];
        EXPECT_EQ(correos[i],
                  boleta_correo::argumentosCorreo(b.empresas[i].archivo, boleta_correo::asunto("03/2024"), g.email));
        EXPECT_TRUE(b.empresas[i].archivo.endsWith("boleta" + g.cuit + "p0324.pdf"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The application object exists before any test runs the code under test.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
