#pragma once
// Runs one case of a benchmark in a child process: the child times its own work and prints
// it; the parent adds the child's peak resident memory, so each case's peak is its own and
// not the largest of the cases run before it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace medir {

// Seconds that `trabajo` takes.
inline double segundos(const std::function<void()>& trabajo) {
    const auto t0 = std::chrono::steady_clock::now();
    trabajo();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs `caso` in a child, then prints its peak memory on the same line; false when the child
// failed.
inline bool enProcesoPropio(const std::function<void()>& caso) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        caso();
        std::fflush(stdout);
        _exit(0);
    }
    int estado = 0;
    rusage uso{};
    if (wait4(pid, &estado, 0, &uso) != pid) return false;
    std::printf("  pico %.0f MB%s\n", double(uso.ru_maxrss) / 1024.0,
                WIFEXITED(estado) && WEXITSTATUS(estado) == 0 ? "" : "  (el proceso fallo)");
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

}  // namespace medir
