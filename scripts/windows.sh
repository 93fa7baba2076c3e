#!/usr/bin/env bash
# Builds the 32-bit Windows console programs build-windows/bwt.exe and unbwt.exe with Debian's
# mingw-w64 toolchain and a static libdivsufsort built from Debian's source package, then runs
# the command-line tests against them under wine. Installs what it needs (as root or through
# sudo).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
out=$top/build-windows
deps=$out/deps

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${as_root[@]}" dpkg --add-architecture i386
    "${as_root[@]}" apt-get update -q
fi
bash scripts/apt-install.sh g++-mingw-w64-i686 cmake make pkg-config dpkg-dev bzip2 xz-utils file \
    wine wine32:i386 g++ libdivsufsort-dev libgtest-dev

# libdivsufsort for the target, from Debian's source package. apt reads source entries from a
# configuration of this build's own: the machine's sources, as deb-src, in a private folder.
if [ ! -f "$deps/prefix/lib/libdivsufsort.a" ]; then
    rm -rf "$deps"
    mkdir -p "$deps/apt/sources" "$deps/apt/lists/partial"
    shopt -s nullglob
    sources=(/etc/apt/sources.list.d/*.sources)
    if [ ${#sources[@]} -eq 0 ]; then
        echo "windows.sh: no /etc/apt/sources.list.d/*.sources to take source entries from" >&2
        exit 1
    fi
    for file in "${sources[@]}"; do
        sed 's/^Types:.*/Types: deb-src/' "$file" >"$deps/apt/sources/$(basename "$file")"
    done
    apt_options=(-o "Dir::Etc::SourceParts=$deps/apt/sources" -o Dir::Etc::SourceList=/dev/null
        -o "Dir::State::Lists=$deps/apt/lists" -o APT::Sandbox::User=root)
    apt-get "${apt_options[@]}" update -q
    (cd "$deps" && apt-get "${apt_options[@]}" source libdivsufsort)

    # Only the library: no example programs, and plain CMake rather than Debian's packaging,
    # whose linker options are for Linux.
    cmake -S "$(echo "$deps"/libdivsufsort-*/)" -B "$deps/build" -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_EXAMPLES=OFF -DCMAKE_INSTALL_PREFIX="$deps/prefix" \
        -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include
    cmake --build "$deps/build" -j "$(nproc)"
    cmake --install "$deps/build"
fi

PKG_CONFIG_LIBDIR="$deps/prefix/lib/pkgconfig" cmake -B "$out" \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DBWT_TARGET_PREFIX="$deps/prefix" \
    -DCMAKE_BUILD_TYPE=Release -DBWT_TESTS=OFF -DBWT_WERROR=ON
cmake --build "$out" -j "$(nproc)"
file "$out/bwt.exe" "$out/unbwt.exe"

# The command-line tests are built for Linux and start the Windows programs through wine.
cmake -B build -DCMAKE_BUILD_TYPE=Release -DBWT_WERROR=ON
cmake --build build -j "$(nproc)" --target cli_test cli_fault_test cli_terminal_test

export WINEPREFIX=$out/wine WINEDEBUG=-all
# A persistent server, and the prefix made before the first case: wine's first start writes
# messages of its own, and the services it starts would otherwise hold a test's pipes open.
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k || true' EXIT
wineboot -i </dev/null >/dev/null 2>&1
export BWT_COMMAND="wine $out/bwt.exe" UNBWT_COMMAND="wine $out/unbwt.exe" BWT_TARGET=windows
build/cli_test
build/cli_fault_test
build/cli_terminal_test
