# Shell functions shared by bench/compare.sh and bench/real.sh, sourced from the project's root
# after `set -euo pipefail`. They use the caller's variables:
#   build: the build folder (build-bench), which build_bench configures and builds;
#   work: a scratch folder for their files;
#   rounds: how many interleaved runs give each median;
#   pin: the command the timed programs run under, e.g. "taskset -c 0";
#   program: the program under test, which reads the word from standard input.
# shellcheck shell=bash disable=SC2154

# Builds the programs and the benchmarks in Release.
build_bench() {
    cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DBWT_BENCH=ON -DBWT_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" >/dev/null
}

# Median wall time in seconds of each of two shell commands, run alternately $rounds times.
# Prints "first second".
interleaved_medians() {
    : >"$work/first" && : >"$work/second"
    for _ in $(seq "$rounds"); do
        hyperfine --style none --runs 1 --export-csv "$work/round.csv" "$1" "$2" >/dev/null
        sed -n 2p "$work/round.csv" | cut -d, -f2 >>"$work/first"
        sed -n 3p "$work/round.csv" | cut -d, -f2 >>"$work/second"
    done
    echo "$(median "$work/first") $(median "$work/second")"
}
median() {
    sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
peak_bytes() { # FILE [PROGRAM]: peak resident bytes of a program (default: the one under test)
    $pin /usr/bin/time -f %M "${2:-$program}" <"$1" 2>&1 >/dev/null | tail -n 1 |
        awk '{ print $1 * 1024 }'
}
ratio() { # a b digits: a / b
    awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN { printf "%.*f", d, a / b }'
}
