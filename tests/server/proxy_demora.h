#pragma once
// A relay on 127.0.0.1 in front of the server that behaves as a slow link: it holds every
// chunk for the one-way delay before passing it on, in order, and with a bandwidth each
// direction sends one segment after another. It counts the bytes each way and the round
// trips (turns of the conversation: the client speaks, then the server answers).
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/escucha_loopback.h"

namespace servidor {

using Reloj = std::chrono::steady_clock;

// A relay that holds every chunk for the one-way delay before passing it on, in order. With a
// bandwidth, each direction is a link that sends one segment after another: a segment leaves
// when the link is free and takes its size over the bandwidth to cross, then the delay.
class ProxyConDemora {
public:
    ProxyConDemora(int puertoServidor, std::chrono::microseconds idaOVuelta, double mbits = 0)
        : destino_(puertoServidor), demora_(idaOVuelta / 2), bytesPorSegundo_(mbits * 1e6 / 8) {
        const Escucha e = escucharEnLoopback();
        escucha_ = e.fd;
        puerto_ = e.puerto;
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

}  // namespace servidor
