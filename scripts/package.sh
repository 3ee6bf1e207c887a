#!/usr/bin/env bash
# Sets up the machine, builds the program and makes its Debian package:
# build/norvalia_<version>_amd64.deb (the version is the project's, in CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target norvalia norvalia_package_docs
rm -f build/norvalia_*.deb
(cd build && cpack -G DEB >/dev/null)
ls build/norvalia_*.deb
