// The sending of a period over a slow link: a delay proxy on 127.0.0.1 in front of the test
// server adds half the round-trip delay in each direction and counts the round trips (turns
// of the conversation: the client speaks, then the server answers). For each N and delay it
// prints rows, delay, round trips, wall time and rows per second of a first sending, a
// resend and a resend of a company with "inspeccion" = 1. It asserts nothing.
//
//   source /tmp/union_env.sh; build/bench/envio_bench [N ...] [--delays 0,10,40]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <deque>

#include <netinet/tcp.h>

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

// A relay that holds every chunk for the one-way delay before passing it on, in order.
class ProxyConDemora {
public:
    ProxyConDemora(int puertoServidor, std::chrono::microseconds idaOVuelta)
        : destino_(puertoServidor), demora_(idaOVuelta / 2) {
        escucha_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(escucha_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&a), &len);
        puerto_ = ntohs(a.sin_port);
        ::listen(escucha_, 8);
        if (::pipe(aviso_) != 0) std::perror("pipe");
        hilo_ = std::thread([this] { correr(); });
    }
    ~ProxyConDemora() {
        terminar_ = true;
        const char c = 1;
        (void)!::write(aviso_[1], &c, 1);
        hilo_.join();
        for (auto& p : pares_) { ::close(p.cliente); ::close(p.servidor); }
        ::close(escucha_);
        ::close(aviso_[0]);
        ::close(aviso_[1]);
    }
    int puerto() const { return puerto_; }
    int idasYVueltas() const { return turnos_; }

private:
    struct Trozo {
        Reloj::time_point cuando;
        std::string datos;
    };
    struct Par {
        int cliente, servidor;
        std::deque<Trozo> haciaServidor, haciaCliente;
        bool clienteHablo = false;  // the client spoke and waits for the answer
    };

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
                    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(cola->front().cuando - ahora).count() + 1;
                    espera = espera < 0 ? int(ms) : std::min(espera, int(ms));
                }
            }
            std::vector<pollfd> fds{{escucha_, POLLIN, 0}, {aviso_[0], POLLIN, 0}};
            for (Par& p : pares_) { fds.push_back({p.cliente, POLLIN, 0}); fds.push_back({p.servidor, POLLIN, 0}); }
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
                if (::connect(serv, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) pares_.push_back({cliente, serv, {}, {}, false});
                else { ::close(cliente); ::close(serv); }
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
                if (delCliente && !p.clienteHablo) { p.clienteHablo = true; ++turnos_; }
                if (!delCliente) p.clienteHablo = false;
                (delCliente ? p.haciaServidor : p.haciaCliente)
                    .push_back({Reloj::now() + demora_, std::string(buf.data(), size_t(n))});
            }
        }
    }

    int destino_;
    std::chrono::microseconds demora_;
    int escucha_ = -1;
    int puerto_ = 0;
    int aviso_[2] = {-1, -1};
    std::atomic<bool> terminar_{false};
    std::atomic<int> turnos_{0};
    std::vector<Par> pares_;
    std::thread hilo_;
};

struct Corrida {
    const char* caso;
    int idasYVueltas;
    double segundos;
    bool completo;
};

void medir(const servidor::Conexion& conexion, int n, int demoraMs) {
    servidor::BaseUnion base(conexion);
    QTemporaryDir tmp;
    db::Database local;
    local.setDatabaseName(testdb::createLocalDatabase(tmp.path(), false));
    local.setParams({"user_name=sysdba"});
    local.open();
    const QString cuit = QStringLiteral("30712345678");
    generado::cargarLocal(local, cuit, n);

    ProxyConDemora proxy(servidor::puertoDelServidor(conexion), std::chrono::milliseconds(demoraMs));
    db::Database server;
    server.setDatabaseName(base.conexionPorPuerto(proxy.puerto()));
    server.setParams(conexion.params());
    server.open();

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
        QElapsedTimer t;
        t.start();
        const envio::ResultadoEnvio r = envio::EnvioPeriodo(texporta, sqlexporta, Tnorvalia, sqlnorvalia).enviar("0324", op, av);
        const Corrida c{caso, proxy.idasYVueltas() - antes, double(t.nsecsElapsed()) / 1e9, r.fin == envio::FinEnvio::Completo};
        std::printf("%-22s rows %6d  delay %3d ms  round trips %6d  wall %8.2f s  rows/s %9.0f%s\n", c.caso, 2 * n,
                    demoraMs, c.idasYVueltas, c.segundos, 2 * n / c.segundos,
                    c.completo ? "" : (" NOT SENT: " + mensaje.toStdString()).c_str());
        std::fflush(stdout);
    };
    enviar("first sending");
    enviar("resend");
    base.exec("update \"empresa\" set \"inspeccion\" = 1");
    enviar("resend, inspeccion 1");
    server.close();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testdb::initEmbedded();
    const auto conexion = servidor::desdeEntorno();
    if (!conexion) {
        std::fprintf(stderr, "NORVALIA_TEST_SERVER no esta definido (source /tmp/union_env.sh)\n");
        return 1;
    }
    std::vector<int> tamanos, demoras{0, 10, 40};
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == "--delays" && i + 1 < argc) {
            demoras.clear();
            for (const QString& d : QString::fromLocal8Bit(argv[++i]).split(',')) demoras.push_back(d.toInt());
        } else {
            tamanos.push_back(a.toInt());
        }
    }
    if (tamanos.empty()) tamanos = {500, 5000};
    for (int n : tamanos)
        for (int d : demoras) medir(*conexion, n, d);
    return 0;
}
