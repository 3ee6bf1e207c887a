#include <sys/resource.h>

#include "app/startup.h"

int main(int argc, char** argv) {
    // The process holds the union's password and every employee's data: a crash leaves no core
    // file with them in it.
    const rlimit sinVolcado{0, 0};
    ::setrlimit(RLIMIT_CORE, &sinVolcado);
    return runApplication(argc, argv);
}
