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
#include "server/server_support.h"
#include "support/testdb.h"
#include "union/envio.h"
#include "union/exportfile.h"

namespace {

using Reloj = std::chrono::steady_clock;

// A relay that holds every chunk for the one-way delay before passing it on, in order. With a
// bandwidth, each direction is a link that sends one segment after another: a segment leaves
// when the link is free and takes its size over the bandwidth to cross, then the delay.
class ProxyConDemora {
public:
    ProxyConDemora(int puertoServidor, std::chrono::microseconds idaOVuelta, double mbits = 0)
        : destino_(puertoServidor), demora_(idaOVuelta / 2), bytesPorSegundo_(mbits * 1e6 / 8) {
        escucha_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(escucha_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(escucha_, 8) != 0)
            std::perror("proxy: bind/listen");
        socklen_t len = sizeof a;
        ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&a), &len);
        puerto_ = ntohs(a.sin_port);
        if (::pipe(aviso_) != 0) std::perror("pipe");
        hilo_ = std::thread([this] { correr(); });
    }
    ~ProxyConDemora() {
        terminar_ = true;
        const char c = 1;
        (void)!::write(aviso_[1], &c, 1);
        hilo_.join();
        for (auto& p : pares_) {
            ::close(p.cliente);
            ::close(p.servidor);
        }
        ::close(escucha_);
        ::close(aviso_[0]);
        ::close(aviso_[1]);
    }
    int puerto() const { return puerto_; }
    int idasYVueltas() const { return turnos_; }
    qint64 bytesSubidos() const { return subidos_; }
    qint64 bytesBajados() const { return bajados_; }

private:
    struct Trozo {
        Reloj::time_point cuando;
        std::string datos;
    };
    struct Par {
        int cliente, servidor;
        std::deque<Trozo> haciaServidor, haciaCliente;
        bool clienteHablo = false;                                    // the client spoke and waits for the answer
        Reloj::time_point libreHaciaServidor{}, libreHaciaCliente{};  // when each link is free again
    };

    // Queues what was read for its way: whole at once without a bandwidth, otherwise in
    // segments of an Ethernet frame's payload, each when the link has carried it.
    void encolar(std::deque<Trozo>& cola, Reloj::time_point& libre, const char* datos, size_t n) {
        const Reloj::time_point ahora = Reloj::now();
        if (bytesPorSegundo_ <= 0) {
            cola.push_back({ahora + demora_, std::string(datos, n)});
            return;
        }
        constexpr size_t kSegmento = 1448;
        for (size_t hecho = 0; hecho < n; hecho += kSegmento) {
            const size_t largo = std::min(kSegmento, n - hecho);
            const auto sale = std::max(ahora, libre);
            libre = sale + std::chrono::duration_cast<Reloj::duration>(
                               std::chrono::duration<double>(double(largo) / bytesPorSegundo_));
            cola.push_back({libre + demora_, std::string(datos + hecho, largo)});
        }
    }

    void enviarVencidos(int fd, std::deque<Trozo>& cola, Reloj::time_point ahora) {
        while (!cola.empty() && cola.front().cuando <= ahora) {
            const std::string& d = cola.front().datos;
            size_t hecho = 0;
            while (hecho < d.size()) {
                const ssize_t w = ::write(fd, d.data() + hecho, d.size() - hecho);
                if (w <= 0) break;
                hecho += size_t(w);
            }
            cola.pop_front();
        }
    }

    void correr() {
        std::vector<char> buf(1 << 16);
        while (!terminar_) {
            const Reloj::time_point ahora = Reloj::now();
            int espera = -1;
            for (Par& p : pares_) {
                enviarVencidos(p.servidor, p.haciaServidor, ahora);
                enviarVencidos(p.cliente, p.haciaCliente, ahora);
                for (auto* cola : {&p.haciaServidor, &p.haciaCliente}) {
                    if (cola->empty()) continue;
                    const auto ms =
                        std::chrono::duration_cast<std::chrono::milliseconds>(cola->front().cuando - ahora).count() + 1;
                    espera = espera < 0 ? int(ms) : std::min(espera, int(ms));
                }
            }
            std::vector<pollfd> fds{{escucha_, POLLIN, 0}, {aviso_[0], POLLIN, 0}};
            for (Par& p : pares_) {
                fds.push_back({p.cliente, POLLIN, 0});
                fds.push_back({p.servidor, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), espera) < 0 && errno != EINTR) return;
            if (fds[0].revents & POLLIN) {
                const int cliente = ::accept(escucha_, nullptr, nullptr);
                const int serv = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(uint16_t(destino_));
                // As Firebird's own sockets: no waiting to fill a segment (Nagle), or every
                // message's tail would wait for the other side's delayed acknowledgement.
                const int uno = 1;
                ::setsockopt(cliente, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
                ::setsockopt(serv, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
                if (::connect(serv, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                    pares_.push_back({cliente, serv, {}, {}, false, {}, {}});
                else {
                    ::close(cliente);
                    ::close(serv);
                }
                continue;
            }
            for (size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                Par& p = pares_[(i - 2) / 2];
                const bool delCliente = fds[i].fd == p.cliente;
                const ssize_t n = ::read(fds[i].fd, buf.data(), buf.size());
                if (n <= 0) {
                    ::close(p.cliente);
                    ::close(p.servidor);
                    pares_.erase(pares_.begin() + long((i - 2) / 2));
                    break;
                }
                if (delCliente && !p.clienteHablo) {
                    p.clienteHablo = true;
                    ++turnos_;
                }
                if (!delCliente) p.clienteHablo = false;
                (delCliente ? subidos_ : bajados_) += n;
                if (delCliente)
                    encolar(p.haciaServidor, p.libreHaciaServidor, buf.data(), size_t(n));
                else
                    encolar(p.haciaCliente, p.libreHaciaCliente, buf.data(), size_t(n));
            }
        }
    }

    int destino_;
    std::chrono::microseconds demora_;
    double bytesPorSegundo_;
    std::atomic<qint64> subidos_{0}, bajados_{0};
    int escucha_ = -1;
    int puerto_ = 0;
    int aviso_[2] = {-1, -1};
    std::atomic<bool> terminar_{false};
    std::atomic<int> turnos_{0};
    std::vector<Par> pares_;
    std::thread hilo_;
};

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

    ProxyConDemora proxy(servidor::puertoDelServidor(conexion), std::chrono::milliseconds(enlace.demoraMs),
                         enlace.mbits);
    db::Database server;
    server.setDatabaseName(base.conexionPorPuerto(proxy.puerto()));
    server.setParams(conexion.params());
    // The union connection as the program opens it: encrypted, compressed as asked.
    configurarEnlaceNorvalia(server, enlace.compresion);
    server.open();
    const bool comprimido = server.linkState().compressed;

    auto enviar = [&](const char* caso) {
        db::Transaction texporta(local), Tnorvalia(server);
        db::Statement sqlexporta(local, texporta), sqlnorvalia(server, Tnorvalia);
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
        const envio::ResultadoEnvio r =
            envio::EnvioPeriodo(texporta, sqlexporta, Tnorvalia, sqlnorvalia).enviar("0324", op, av);
        const Corrida c{caso,
                        proxy.idasYVueltas() - antes,
                        proxy.bytesSubidos() - subidosAntes,
                        proxy.bytesBajados() - bajadosAntes,
                        double(t.nsecsElapsed()) / 1e9,
                        r.fin == envio::FinEnvio::Completo};
        const std::string ancho = enlace.mbits > 0 ? QString::number(enlace.mbits).toStdString() + " Mbit/s" : "no cap";
        std::printf(
            "%-22s rows %6d  %-11s delay %3d ms  compressed %-3s  round trips %5d  up %9lld B  down %8lld B"
            "  wall %7.2f s  rows/s %7.0f%s\n",
            c.caso, 2 * n, ancho.c_str(), enlace.demoraMs, comprimido ? "yes" : "no", c.idasYVueltas,
            static_cast<long long>(c.subidos), static_cast<long long>(c.bajados), c.segundos, 2 * n / c.segundos,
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
