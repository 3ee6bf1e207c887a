#pragma once
// The listening socket of a test relay, on a free port of 127.0.0.1.
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace servidor {

struct Escucha {
    int fd = -1;
    int puerto = 0;
};

// A relay that cannot listen would leave every test behind it waiting on a dead port: it throws.
inline Escucha escucharEnLoopback() {
    Escucha e;
    e.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (e.fd < 0 || ::bind(e.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(e.fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::listen(e.fd, 8) != 0) {
        if (e.fd >= 0) ::close(e.fd);
        throw std::runtime_error("el relevo no pudo escuchar en 127.0.0.1");
    }
    e.puerto = ntohs(a.sin_port);
    return e;
}

}  // namespace servidor
