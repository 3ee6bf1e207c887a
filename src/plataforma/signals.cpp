/*
 * Turns SIGTERM, SIGINT and a signal-caused Firebird shutdown into one byte on a non-blocking
 * socket pair, whose read end a QSocketNotifier drains on the Qt thread before running `salir` at
 * most once. avisar() is the shared path from both sources and also raises the interrupcion
 * request.
 */
#include "plataforma/signals.h"

#include "plataforma/interrupcion.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <ibase.h>
#include <sys/socket.h>
#include <unistd.h>

namespace senales {

namespace {

int pipeFds[2] = {-1, -1};

void avisar() {
    // Work blocked on the window's thread (a stalled sending) is broken off from its own thread.
    interrupcion::solicitar();
    // write() may change errno, and a handler must leave the interrupted code's errno as it found
    // it.
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &c, 1);
    errno = saved;
}

void alRecibir(int) { avisar(); }

int alCerrarFirebird(const int reason, const int, void*) {
    const int r = respuestaAFirebird(reason);
    if (r != 0) avisar();
    return r;
}

}  // namespace

int respuestaAFirebird(int reason) { return reason == fb_shutrsn_signal ? 1 : 0; }

void instalar(std::function<void()> salir) {
    // A second call keeps the first pair and the first `salir`.
    if (pipeFds[0] >= 0) return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeFds) != 0) return;

    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [salir = std::move(salir)] {
        char buffer[64];
        // Several signals can leave several bytes; the non-blocking read empties them all and then
        // fails with EAGAIN instead of blocking.
        while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
        }
        static bool enCurso = false;  // a second signal while ending changes nothing
        if (enCurso) return;
        enCurso = true;
        salir();
    });

    struct sigaction sa {};
    sa.sa_handler = alRecibir;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);

    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, alCerrarFirebird, fb_shut_confirmation, nullptr);
}

}  // namespace senales
