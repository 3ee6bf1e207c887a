#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test, including those against a
# real Firebird server started on 127.0.0.1 for the run.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVALIA_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"

eval "$("$ROOT/scripts/union_server.sh" start)"
trap '"$ROOT/scripts/union_server.sh" stop >/dev/null 2>&1 || true' EXIT
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
