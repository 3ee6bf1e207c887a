#include "core/espera.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <atomic>
#include <exception>
#include <thread>

#include "core/empresas.h"
#include "data/database.h"
#include "modal/modal.h"

namespace espera {

namespace {
// Work whose thread has not ended yet; only the windows' thread starts work.
std::atomic<int> enCurso{0};

void esperarEventos() {
    // Paints, timers and posted events go on; keys and clicks wait until the work has ended.
    // Not a QEventLoop: an application asked to quit meanwhile would end it before the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}
}  // namespace

bool aparte(const db::Database& base) { return empresas::esRutaDeServidor(base.databaseName()); }

void enOtroHilo(const std::function<void()>& trabajo) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        trabajo();
        return;
    }
    // Nothing closes the window that waits, and a signal's exit waits for the work as for an
    // open question.
    const modal::Anidado anidado;
    // Work started meanwhile by something other than the user (a timer, an accessibility
    // action) waits for the one under way: a connection serves one thread at a time.
    while (enCurso > 0) esperarEventos();
    ++enCurso;
    std::exception_ptr error;
    std::atomic<bool> hecho{false};
    std::thread hilo([&] {
        try {
            trabajo();
        } catch (...) {
            error = std::current_exception();
        }
        hecho = true;
        --enCurso;
        // Wakes the loop below, which may be waiting for any event.
        QMetaObject::invokeMethod(
            app, [] {}, Qt::QueuedConnection);
    });
    {
        struct AlSalir {
            std::thread& hilo;
            bool cursor;
            ~AlSalir() {
                if (hilo.joinable()) hilo.join();
                if (cursor) QGuiApplication::restoreOverrideCursor();
            }
        } alSalir{hilo, qobject_cast<QGuiApplication*>(app) != nullptr};
        if (alSalir.cursor) QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        while (!hecho) esperarEventos();
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace espera
