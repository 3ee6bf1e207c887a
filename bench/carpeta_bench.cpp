// The office's month over many local companies: a folder of LSD files read, previewed and
// applied ("Importar carpeta..."), and every company's slip PDF ("Boletas seleccionadas").
// Each step runs in a child process of its own, so its peak memory is its own.
//
//   build/bench/carpeta_bench              300 companies of 50 employees plus 10 of 5,000
//   build/bench/carpeta_bench 300 50 10 5000
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "medir.h"
#include "oficina/boletas_lote.h"
#include "oficina/carpeta_importa.h"
#include "report/report.h"
#include "support/empresas_generadas.h"
#include "support/testdb.h"

namespace {

// Sizes of the run. Company indexes below `chicas` get `empleadosChicas` employees and the rest up
// to `total()` get `empleadosGrandes`; with the defaults, index 299 has 50 and indexes 300 to 309
// have 5,000.
struct Tamano {
    int chicas = 300, empleadosChicas = 50, grandes = 10, empleadosGrandes = 5000;
    int total() const { return chicas + grandes; }
    int empleados(int k) const { return k < chicas ? empleadosChicas : empleadosGrandes; }
};

std::vector<empresas::Empresa> lista(const QDir& raiz, const Tamano& t) {
    std::vector<empresas::Empresa> out;
    for (int k = 0; k < t.total(); ++k) {
        const generadas::Empresa g = generadas::generar(k, 0);
        // Built from the same "empresa<k>" directory that preparar creates for index k. Only the
        // CUIT and name come from the generated company, and the last two members are left empty.
        out.push_back({raiz.filePath(QStringLiteral("empresa%1/norvalia.fdb").arg(k)), g.cuit, g.nombre, {}, {}});
    }
    return out;
}

void preparar(const QDir& raiz, const Tamano& t) {
    testdb::initEmbedded();
    // Every company's LSD file goes into one shared "carpeta" folder, which importar later reads
    // as a whole.
    QDir().mkpath(raiz.filePath("carpeta"));
    const double s = medir::segundos([&] {
        for (int k = 0; k < t.total(); ++k) {
            const generadas::Empresa g = generadas::generar(k, t.empleados(k));
            const QString dir = raiz.filePath(QStringLiteral("empresa%1").arg(k));
            QDir().mkpath(dir);
            generadas::cargar(testdb::createLocalDatabase(dir, true), g);
            // Every file is written for "202403", the month that importar and boletas later ask
            // for as "0324".
            generadas::escribirLsd(QDir(raiz.filePath("carpeta")), g, "202403");
        }
    });
    std::printf("preparar: %d empresas y sus archivos LSD en %.1f s", t.total(), s);
}

void importar(const QDir& raiz, const Tamano& t) {
    testdb::initEmbedded();
    const std::vector<empresas::Empresa> todas = lista(raiz, t);
    const QStringList rutas = oficina::archivosDeCarpeta(raiz.filePath("carpeta"));
    std::optional<oficina::VistaCarpeta> vista;
    // The preview is timed apart from the apply step, so the line printed below can report each
    // one and their sum.
    const double lectura = medir::segundos([&] { vista = oficina::prepararCarpeta(rutas, todas, "0324"); });
    int aplicables = 0;
    for (const oficina::ArchivoDeCarpeta& a : vista->archivos) aplicables += a.aplicable() ? 1 : 0;
    oficina::ResultadoCarpeta r;
    // Applies with a fixed date of 10 April 2024 and an empty last argument.
    const double grabado = medir::segundos([&] { r = oficina::aplicarCarpeta(*vista, todas, QDate(2024, 4, 10), {}); });
    std::printf(
        "importar carpeta: %lld archivos (%d aplicables), vista previa %.1f s, aplicar %.1f s, total %.1f s; "
        "%d archivos grabados en %d empresas",
        qlonglong(rutas.size()), aplicables, lectura, grabado, lectura + grabado, r.grabados, r.empresasGrabadas);
}

void boletas(const QDir& raiz, const Tamano& t, int argc, char** argv) {
    // This is the only step that creates a QApplication; preparar and importar run without one.
    QApplication app(argc, argv);
    testdb::initEmbedded();
    report::setTemplateFolder(QStringLiteral(NORVALIA_SOURCE_DIR) + "/reports");
    const std::vector<empresas::Empresa> todas = lista(raiz, t);
    oficina::ResultadoBoletas r;
    const double s = medir::segundos([&] {
        r = oficina::boletasSeleccionadas(todas, "0324", oficina::EntregaBoleta::Carpeta, raiz.filePath("boletas"));
    });
    std::printf("boletas: %d PDF de %zu empresas en %.1f s", r.hechas, todas.size(), s);
}

}  // namespace

int main(int argc, char** argv) {
    // Amounts as the program shows them where the system has no Spanish locale.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    Tamano t;
    // The four sizes are replaced only when at least four arguments are given. With fewer, the
    // defaults of 300 × 50 plus 10 × 5,000 apply, and std::atoi turns non-numeric text into 0.
    if (argc >= 5) t = {std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])};
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 1;
    const QDir raiz(tmp.path());
    // The && skips later steps once one fails, because importar and boletas read the databases and
    // files that preparar left under raiz.
    bool ok = medir::enProcesoPropio([&] { preparar(raiz, t); });
    ok = ok && medir::enProcesoPropio([&] { importar(raiz, t); });
    ok = ok && medir::enProcesoPropio([&] { boletas(raiz, t, argc, argv); });
    return ok ? 0 : 1;
}
