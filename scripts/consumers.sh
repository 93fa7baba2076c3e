#!/usr/bin/env bash
# Installs the build in BUILD_DIR into a scratch prefix and builds tests/consumer/consumer.c
# against it as users would: through pkg-config, with the shared library and with the archive,
# and through find_package(bwt) in a CMake project of its own. Runs each on a few words and
# checks that the shared library exports only the interface. Usage: scripts/consumers.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cmake --install "$build" --prefix "$stage/prefix" >/dev/null
# Moved after the install: the pkg-config file and the CMake package find their prefix from
# where they stand.
mv "$stage/prefix" "$stage/moved"
prefix=$stage/moved
pc_dir=$(dirname "$(find "$prefix" -name bwt.pc)")
export PKG_CONFIG_PATH=$pc_dir
libdir=$(pkg-config --variable=libdir bwt)

expected=$'nnbaaa 3\nrdarcaaaabb 2\n'"libbwt $(pkg-config --modversion bwt)"
check() {
    local name=$1
    shift
    local out
    out=$("$@" banana abracadabra)
    if [ "$out" != "$expected" ]; then
        echo "consumers: $name wrote:" >&2
        echo "$out" >&2
        exit 1
    fi
    echo "consumers: $name: ok"
}

# Only the interface's names, and the SONAME that changes with it.
exports=$(nm -D --defined-only "$libdir/libbwt.so" | awk '{print $3}' | grep -v '^bwt_' || true)
if [ -n "$exports" ]; then
    echo "consumers: libbwt.so exports more than bwt_*:" >&2
    echo "$exports" >&2
    exit 1
fi
objdump -p "$libdir/libbwt.so" | grep -q 'SONAME *libbwt.so.1$'

cc -std=c99 -Wall -Wextra -pedantic -Werror tests/consumer/consumer.c \
    $(pkg-config --cflags --libs bwt) -Wl,-rpath,"$libdir" -o "$stage/pkg_shared"
check "pkg-config, shared" "$stage/pkg_shared"
static_libs=$(pkg-config --static --libs bwt | sed 's/-lbwt\b/-l:libbwt.a/')
cc -std=c99 -Wall -Wextra -pedantic -Werror tests/consumer/consumer.c \
    $(pkg-config --cflags bwt) $static_libs -o "$stage/pkg_static"
check "pkg-config, archive" "$stage/pkg_static"

cmake -S tests/consumer -B "$stage/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$stage/cmake" >/dev/null
check "find_package, shared" "$stage/cmake/consumer_shared"
check "find_package, archive" "$stage/cmake/consumer_static"
