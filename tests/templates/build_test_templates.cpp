// Builds the template databases that every test copies; the test run does it first.
#include <cstdio>
#include <exception>

#include "support/testdb.h"

int main() {
    try {
        testdb::buildTemplates();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
