// The sending of a period over a slow link: a proxy on 127.0.0.1 in front of the test server
// adds half the round-trip delay in each direction, can hold each direction to a bandwidth
// (Mbit/s), counts the bytes each way and the round trips (turns of the conversation: the
// client speaks, then the server answers). For each N, bandwidth, delay and compression it
// prints rows, the link, round trips, bytes, wall time and rows per second of a first
// sending, a resend and a resend of a company with "inspeccion" = 1. It asserts nothing.
//
//   source /tmp/union_env.sh
//   build/bench/envio_bench [N ...] [--delays 0,10,40] [--mbits 0,1,10] [--compresion 1,0] [--un-envio]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <deque>

#include <netinet/tcp.h>

#include "core/modulo_norvalia.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/transaction.h"
#include "server/periodo_generado.h"
#include "server/proxy_demora.h"
#include "server/server_support.h"
#include "support/testdb.h"
#include "envio/envio.h"
#include "norvalia/norvalia_store.h"
#include "envio/exportfile.h"

namespace {

struct Enlace {
    int demoraMs = 0;
    double mbits = 0;  // 0: no bandwidth limit
    bool compresion = true;
};

struct Corrida {
    const char* caso;
    int idasYVueltas;
    qint64 subidos, bajados;
    double segundos;
    bool completo;
};

void medir(const servidor::Conexion& conexion, int n, const Enlace& enlace, bool unEnvio) {
    servidor::BaseUnion base(conexion);
    QTemporaryDir tmp;
    db::Database local;
    local.setDatabaseName(testdb::createLocalDatabase(tmp.path(), false));
    local.setParams({"user_name=sysdba"});
    local.open();
    const QString cuit = QStringLiteral("30712345678");
    generado::cargarLocal(local, cuit, n);

    servidor::ProxyConDemora proxy(servidor::puertoDelServidor(conexion), std::chrono::milliseconds(enlace.demoraMs),
                                   enlace.mbits);
    db::Database server;
    server.setDatabaseName(base.conexionPorPuerto(proxy.puerto()));
    server.setParams(conexion.params());
    // The union connection as the program opens it: encrypted, compressed as asked.
    configurarEnlaceNorvalia(server, enlace.compresion);
    server.open();
    const bool comprimido = server.linkState().compressed;

    auto enviar = [&](const char* caso) {
        db::Transaction texporta(local);
        norvalia::Conexion conexionUnion(server);
        norvalia::Transaccion Tnorvalia(conexionUnion);
        envio::OpcionesEnvio op;
        op.carpetaExporta = tmp.path();
        op.clave = envio::bytesDeTexto(envio::claveExportaPredeterminada());
        envio::AvisosEnvio av;
        av.progreso = [](const QString&) {};
        QString mensaje;
        av.mensaje = [&](const QString& m) { mensaje = m; };
        av.sobrescribirLiquidacion = [] { return true; };
        const int antes = proxy.idasYVueltas();
        const qint64 subidosAntes = proxy.bytesSubidos(), bajadosAntes = proxy.bytesBajados();
        QElapsedTimer t;
        t.start();
        const envio::ResultadoEnvio r = envio::EnvioPeriodo(texporta, Tnorvalia).enviar("0324", op, av);
        const Corrida c{caso,
                        proxy.idasYVueltas() - antes,
                        proxy.bytesSubidos() - subidosAntes,
                        proxy.bytesBajados() - bajadosAntes,
                        double(t.nsecsElapsed()) / 1e9,
                        r.fin == envio::FinEnvio::Completo};
        const std::string ancho = enlace.mbits > 0 ? QString::number(enlace.mbits).toStdString() + " Mbit/s" : "no cap";
        // What the link alone costs for these round trips and bytes, whatever the program does.
        const double piso = c.idasYVueltas * enlace.demoraMs / 1000.0 +
                            (enlace.mbits > 0 ? double(c.subidos + c.bajados) * 8 / (enlace.mbits * 1e6) : 0);
        std::printf(
            "%-22s rows %6d  %-11s delay %3d ms  compressed %-3s  round trips %5d  up %9lld B  down %8lld B"
            "  wall %7.2f s  link floor %6.2f s  rows/s %7.0f%s\n",
            c.caso, 2 * n, ancho.c_str(), enlace.demoraMs, comprimido ? "yes" : "no", c.idasYVueltas,
            static_cast<long long>(c.subidos), static_cast<long long>(c.bajados), c.segundos, piso, 2 * n / c.segundos,
            c.completo ? "" : (" NOT SENT: " + mensaje.toStdString()).c_str());
        std::fflush(stdout);
    };
    enviar("first sending");
    if (unEnvio) {
        server.close();
        return;
    }
    enviar("resend");
    base.exec("update \"empresa\" set \"inspeccion\" = 1");
    enviar("resend, inspeccion 1");
    server.close();
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a measurement that fails ends the program with its exception
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testdb::initEmbedded();
    const auto conexion = servidor::desdeEntorno();
    if (!conexion) {
        std::fprintf(stderr, "NORVALIA_TEST_SERVER no esta definido (source /tmp/union_env.sh)\n");
        return 1;
    }
    std::vector<int> tamanos, demoras{0, 10, 40};
    std::vector<double> anchos{0};
    std::vector<bool> compresiones{true};
    bool unEnvio = false;
    const auto lista = [&](int& i) { return QString::fromLocal8Bit(argv[++i]).split(','); };
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--delays" && i + 1 < argc) {
            demoras.clear();
            for (const QString& d : lista(i)) demoras.push_back(d.toInt());
        } else if (a == "--mbits" && i + 1 < argc) {
            anchos.clear();
            for (const QString& m : lista(i)) anchos.push_back(m.toDouble());
        } else if (a == "--compresion" && i + 1 < argc) {
            compresiones.clear();
            for (const QString& c : lista(i)) compresiones.push_back(c.toInt() != 0);
        } else if (a == "--un-envio") {
            unEnvio = true;
        } else {
            tamanos.push_back(a.toInt());
        }
    }
    if (tamanos.empty()) tamanos = {500, 5000};
    for (int n : tamanos)
        for (double m : anchos)
            for (int d : demoras)
                for (bool c : compresiones) medir(*conexion, n, Enlace{d, m, c}, unEnvio);
    return 0;
}
