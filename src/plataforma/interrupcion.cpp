#include "plataforma/interrupcion.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace interrupcion {

namespace {

// A pipe that is written once a request comes and never read but by olvidar(): it stays
// readable, so every watcher sees it, however many and whenever they start.
struct Tubo {
    int fds[2] = {-1, -1};
    Tubo() {
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
    }
};

Tubo& tubo() {
    static Tubo t;  // made at the library's start (below), never in a signal handler
    return t;
}
[[maybe_unused]] const Tubo& kPreparado = tubo();

std::atomic<bool> pedida{false};

}  // namespace

void solicitar() noexcept {
    if (pedida.exchange(true)) return;
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(tubo().fds[1], &c, 1);
    errno = saved;
}

bool solicitada() noexcept { return pedida.load(); }

void olvidar() noexcept {
    char buffer[16];
    while (tubo().fds[0] >= 0 && ::read(tubo().fds[0], buffer, sizeof buffer) > 0) {
    }
    pedida = false;
}

struct Vigilante::Hilo {
    int fin[2] = {-1, -1};  // written by the destructor: the watcher ends
    std::thread hilo;
};

Vigilante::Vigilante(std::function<void()> alSolicitar) : hilo_(std::make_unique<Hilo>()) {
    if (::pipe2(hilo_->fin, O_CLOEXEC) != 0) return;
    const int fin = hilo_->fin[0];
    hilo_->hilo = std::thread([fin, alSolicitar = std::move(alSolicitar)] {
        pollfd fds[2] = {{tubo().fds[0], POLLIN, 0}, {fin, POLLIN, 0}};
        for (;;) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (fds[0].revents && solicitada()) {
                alSolicitar();
                return;
            }
        }
    });
}

Vigilante::~Vigilante() {
    if (hilo_->fin[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(hilo_->fin[1], &c, 1);
    }
    if (hilo_->hilo.joinable()) hilo_->hilo.join();
    for (int fd : hilo_->fin)
        if (fd >= 0) ::close(fd);
}

}  // namespace interrupcion
