// "Enviar seleccionadas" at month's end: N generated companies (each its own local database,
// its own employees) sent in one run to the union's server behind a slow link, some at a time.
// Prints the time of the run, the process's peak memory (generation included: the embedded
// engine does not survive a fork, so the run stays in this process) and how the companies
// ended. It asserts nothing.
//
//   source /tmp/union_env.sh
//   build/bench/lote_bench [--empresas 300] [--filas 50] [--demora 40] [--simultaneas 4]
//
// --simultaneas 1 is the companies one after another, each sending as the send window makes it.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <cstdio>

#include "core/modulo_norvalia.h"
#include "envio/exportfile.h"
#include "medir.h"
#include "oficina/lote_envio.h"
#include "server/periodo_generado.h"
#include "server/proxy_demora.h"
#include "server/server_support.h"
#include "support/testdb.h"

namespace {

struct Opciones {
    int empresas = 300;
    int filas = 50;
    int demora = 40;
    int simultaneas = 4;
};

int medirLote(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testdb::initEmbedded();
    const auto conexion = servidor::desdeEntorno();
    if (!conexion) {
        std::fprintf(stderr, "NORVALIA_TEST_SERVER no esta definido (source /tmp/union_env.sh)\n");
        return 1;
    }
    Opciones op;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const auto valor = [&] { return i + 1 < argc ? QString::fromLocal8Bit(argv[++i]).toInt() : 0; };
        if (a == "--empresas")
            op.empresas = valor();
        else if (a == "--filas")
            op.filas = valor();
        else if (a == "--demora")
            op.demora = valor();
        else if (a == "--simultaneas")
            op.simultaneas = valor();
    }

    servidor::BaseUnion base(*conexion);
    QTemporaryDir tmp;
    std::vector<empresas::Empresa> lista;
    const double generar = medir::segundos([&] {
        for (int i = 0; i < op.empresas; ++i) {
            const QString dir = tmp.filePath(QStringLiteral("e%1").arg(i));
            QDir().mkpath(dir);
            const QString ruta = testdb::createLocalDatabase(dir, false);
            db::Database local;
            local.setDatabaseName(ruta);
            local.setParams({"user_name=sysdba"});
            local.open();
            const QString cuit = QStringLiteral("307%1").arg(i, 8, 10, QLatin1Char('0'));
            generado::cargarLocal(local, cuit, op.filas, i * op.filas);
            local.close();
            lista.push_back({ruta, cuit, QStringLiteral("Empresa %1").arg(i), {}, {}});
        }
    });
    std::printf("companies %d of %d employees generated in %.1f s\n", op.empresas, op.filas, generar);
    const QString exporta = tmp.filePath("exporta");
    QDir().mkpath(exporta);

    std::printf("run: %d companies, %d at a time, %d ms round trip\n", op.empresas, op.simultaneas, op.demora);
    {
        servidor::ProxyConDemora enlace(servidor::puertoDelServidor(*conexion), std::chrono::milliseconds(op.demora));
        oficina::lote::OpcionesLote o;
        o.periodo = QStringLiteral("0324");
        o.envio.carpetaExporta = exporta;
        o.envio.clave = envio::bytesDeTexto(envio::claveExportaPredeterminada());
        o.envio.hoy = QDate(2024, 4, 10);
        o.simultaneas = op.simultaneas;
        o.registro = QDir(exporta).filePath("envio_seleccionadas.json");
        const QString ruta = base.conexion().section(':', 1);
        const QStringList params = conexion->params();
        const int puerto = enlace.puerto();
        o.configurarUnion = [ruta, params, puerto](db::Database& d) {
            d.setDatabaseName(QStringLiteral("localhost/%1:%2").arg(puerto).arg(ruta));
            d.setParams(params);
            configurarEnlaceNorvalia(d, true);
        };
        std::vector<oficina::lote::ResultadoEmpresa> r;
        const double s = medir::segundos([&] { r = oficina::lote::enviarSeleccionadas(lista, o, {}); });
        std::printf("  total %.2f s  (%.3f s per company)  round trips %d  %s\n", s, s / std::max(1, op.empresas),
                    enlace.idasYVueltas(), qPrintable(oficina::lote::resumen(r)));
        for (const auto& e : r)
            if (e.paso != oficina::lote::Paso::Enviada)
                std::printf("  NOT SENT %s: %s\n", qPrintable(e.cuit), qPrintable(e.causa.section('\n', 0, 0)));
    }
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("  peak %.0f MB\n", double(uso.ru_maxrss) / 1024.0);
    std::printf("server: %s lines, %s log rows\n", qPrintable(base.scalar("select count(*) from \"liqcoop\"")),
                qPrintable(base.scalar("select count(*) from \"registro\"")));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return medirLote(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "error sin descripcion\n");
    }
    return 1;
}
