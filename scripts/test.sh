#!/usr/bin/env bash
# Installs what the Linux tests need, then builds and runs every test with warnings as errors:
#   build/           Release with g++: the whole suite, memcheck and the huge-word cases included,
#                    the benchmarks and the Python module built, programs built against a staged
#                    install, and the Python module's tests on a pip install of it;
#   build-sanitize/  clang with AddressSanitizer and UndefinedBehaviorSanitizer: the suite less
#                    the cases that need address-space limits or gigabytes (labels memory_limit,
#                    huge);
#   build-tsan/      clang with ThreadSanitizer: the tests that run the sorter, the library and
#                    the inverse on several threads, and the barrier's (less the words of
#                    millions of bytes, label long_words);
#   build-fuzz/      clang's libFuzzer target (the suffix sorter against divbwt and the rotation
#                    sort), run for $BWT_FUZZ_SECONDS (default 60) seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/apt-install.sh g++ clang libclang-rt-14-dev cmake make pkg-config \
    libdivsufsort-dev libgtest-dev libbenchmark-dev valgrind \
    pybind11-dev python3-pybind11 python3-dev python3-venv python3-pip python3-setuptools \
    python3-pytest python3-numpy

jobs=$(nproc)

# The benchmarks and the Python module are built too, so that they keep compiling cleanly;
# bench/compare.sh runs the benchmarks, and ctest the module's tests. /usr/bin/python3 is Debian's
# Python, which has the packages above, whatever python3 comes first on PATH.
cmake -B build -DCMAKE_BUILD_TYPE=Release -DBWT_TESTS=ON -DBWT_WERROR=ON -DBWT_BENCH=ON \
    -DBWT_PYTHON=ON -DPython_EXECUTABLE=/usr/bin/python3
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

# Programs outside the tree, built against a staged install: a C program through pkg-config,
# and a CMake project through find_package(bwt), each linked to the shared library and the
# archive.
bash scripts/consumers.sh build

# The Python module as its users install it: pip builds python/ into a virtual environment that
# sees Debian's pybind11, pytest and numpy (Debian's own pip installs nothing outside one), and
# the tests run on the installed module.
rm -rf build/python-venv
/usr/bin/python3 -m venv --system-site-packages build/python-venv
BWT_BUILD_JOBS=$jobs build/python-venv/bin/python -m pip install --no-build-isolation --no-deps \
    --quiet ./python
build/python-venv/bin/python -m pytest -p no:cacheprovider python/tests

cmake -B build-sanitize -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBWT_TESTS=ON -DBWT_SANITIZE=ON -DBWT_WERROR=ON
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs" \
    -LE 'memory_limit|huge'

cmake -B build-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBWT_TESTS=ON -DBWT_TSAN=ON -DBWT_WERROR=ON
cmake --build build-tsan -j "$jobs" --target suffix_sort_test cyclic_bwt_test barrier_test \
    libbwt_test inverse_bwt_test
ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$jobs" \
    -R 'suffix_sort|cyclic_bwt|barrier|libbwt|inverse_bwt' -LE 'long_words|memory_limit'

cmake -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBWT_FUZZ=ON -DBWT_TESTS=OFF -DBWT_WERROR=ON
cmake --build build-fuzz -j "$jobs"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
# New inputs go to the scratch folder; the committed seeds stay as they are. The seeds of a few
# kB and -len_control=0 put words of thousands of bytes in from the first second.
build-fuzz/bwt_fuzz -max_total_time="${BWT_FUZZ_SECONDS:-60}" -max_len=4096 -len_control=0 \
    -print_final_stats=1 "$corpus" tests/fuzz/corpus
