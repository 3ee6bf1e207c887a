#!/usr/bin/env bash
# Sets up the machine, builds the program, creates its databases when missing and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target norvalia crear_bases
build/crear_bases db build
exec build/norvalia "$@"
