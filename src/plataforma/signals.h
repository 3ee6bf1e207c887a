#pragma once
#include <functional>

// SIGTERM and SIGINT (a logout, a shutdown, Ctrl+C in a terminal) end the program the way
// "Salir" does. The handlers only write a byte to a pipe; the Qt thread reads it and runs
// `salir` there. The embedded Firebird library catches these signals too and would shut the
// program's connections down underneath it: it is told through its shutdown callback, which
// refuses that shutdown and hands the request to the same pipe.
namespace senales {

// Call once, after the embedded engine is prepared and before the local database opens.
void instalar(std::function<void()> salir);

// The answer given to Firebird's shutdown confirmation: refuse (non-zero) for a signal,
// allow for every other reason.
int respuestaAFirebird(int reason);

}  // namespace senales
