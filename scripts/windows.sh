#!/usr/bin/env bash
# Builds the 32-bit Windows console programs build-windows/bwt.exe and unbwt.exe with Debian's
# mingw-w64 toolchain, then runs the command-line tests, built for Linux, against them under
# wine. Installs what it needs (as root or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
out=$top/build-windows

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
    "${as_root[@]}" apt-get update -q
fi
# The Linux build of the tests needs the reference library (libdivsufsort) to configure.
bash scripts/apt-install.sh g++-mingw-w64-i686 cmake make pkg-config file wine wine32:i386 g++ \
    libdivsufsort-dev libgtest-dev

cmake -B "$out" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DBWT_TESTS=OFF -DBWT_WERROR=ON
cmake --build "$out" -j "$(nproc)"
file "$out/bwt.exe" "$out/unbwt.exe"
# The library as a Windows program links it: the installed header and archive, from C.
stage=$out/stage
rm -rf "$stage"
cmake --install "$out" --prefix "$stage" >/dev/null
i686-w64-mingw32-gcc-posix -std=c99 -Wall -Wextra -pedantic -Werror -msse2 \
    tests/consumer/consumer.c -I"$stage/include" "$stage/lib/libbwt.a" -static -lstdc++ \
    -lpthread -o "$out/consumer.exe"

# The command-line tests are built for Linux and start the Windows programs through wine.
cmake -B build -DCMAKE_BUILD_TYPE=Release -DBWT_TESTS=ON -DBWT_WERROR=ON
cmake --build build -j "$(nproc)" --target cli_test cli_fault_test cli_terminal_test

export WINEPREFIX=$out/wine WINEDEBUG=-all
# A persistent server, and the prefix made before the first case: wine's first start writes
# messages of its own, and the services it starts would otherwise hold a test's pipes open.
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k || true' EXIT
wineboot -i </dev/null >/dev/null 2>&1
consumer_out=$(wine "$out/consumer.exe" banana abracadabra </dev/null | tr -d '\r')
if [ "$consumer_out" != $'nnbaaa 3\nrdarcaaaabb 2\nlibbwt '"$(sed -n 's/^Version: //p' build/bwt.pc)" ]; then
    echo "windows: consumer.exe wrote: $consumer_out" >&2
    exit 1
fi
echo "windows: consumer.exe: ok"
export BWT_COMMAND="wine $out/bwt.exe" UNBWT_COMMAND="wine $out/unbwt.exe" BWT_TARGET=windows
build/cli_test
build/cli_fault_test
build/cli_terminal_test
