#!/usr/bin/env bash
# Installs what the Linux tests need, builds with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/apt-install.sh g++ cmake make pkg-config libdivsufsort-dev libgtest-dev

jobs=$(nproc)
cmake -B build -DCMAKE_BUILD_TYPE=Release -DBWT_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
