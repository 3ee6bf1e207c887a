#pragma once
#include <functional>
#include <memory>

// A request to end the program (SIGTERM, SIGINT) must reach work that runs on the window's
// thread even while that thread waits in a blocked call (a server that stopped answering):
// work that can be broken off safely watches for it from a thread of its own.
namespace interrupcion {

// Safe in a signal handler and from any thread. A request stays until olvidar().
void solicitar() noexcept;
bool solicitada() noexcept;
// Forgets a request: for a program that goes on after it (the tests of one process).
void olvidar() noexcept;

// While it lives, a request calls `alSolicitar` once, from a thread of its own (at once when
// the request came before it was created).
class Vigilante {
public:
    explicit Vigilante(std::function<void()> alSolicitar);
    ~Vigilante();
    Vigilante(const Vigilante&) = delete;
    Vigilante& operator=(const Vigilante&) = delete;

private:
    struct Hilo;
    std::unique_ptr<Hilo> hilo_;
};

}  // namespace interrupcion
