#!/usr/bin/env bash
# Measures bwt against the programs it is held to, side by side on the same bytes, and prints
# one table. Usage: bench/compare.sh [LOG2_SIZE]   (default 24: words of 16 MiB; 26 and more
# are for a manual run). ROUNDS (default 5) sets how many interleaved runs give each median.
#
#   1. wall time of the whole bwt process against divbwt_alone (the suffix sorter and nothing
#      else) on DNA with repeats, random bytes, a Fibonacci word and a periodic word;
#   2. bwt's peak resident memory, in bytes per input byte, on the same words;
#   3. instructions (callgrind) for a 256-byte word against minimal_echo, a program that
#      reads a word with >> and writes it back;
#   4. wall time on 2^28 bytes of one repeated byte against wc -l on the same file;
#   5. wall time of unbwt against divbwt_alone on DNA and random bytes, and unbwt's peak memory:
#      unbwt reads bwt's output of the word, made beforehand and not timed.
# Then the transform's throughput over sizes 2^10 to 2^26 from the Google Benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
log2_size=${1:-24}
rounds=${ROUNDS:-5}

bash scripts/apt-install.sh g++ cmake make pkg-config libdivsufsort-dev libbenchmark-dev \
    hyperfine time valgrind

build=build-bench
cmake -B "$build" -DCMAKE_BUILD_TYPE=Release -DBWT_BENCH=ON -DBWT_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
g++ -O2 -o "$build/minimal_echo" bench/minimal_echo.cpp

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
peak_bytes() { # peak resident bytes of a program (default bwt) on a file
    /usr/bin/time -f %M "$build/${2:-bwt}" <"$1" 2>&1 >/dev/null | tail -n 1 |
        awk '{ print $1 * 1024 }'
}
row() { # target input size bwt reference ratio ratio-limit memory memory-limit
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$@"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
per_byte() { awk -v m="$1" -v n="$2" 'BEGIN { printf "%.2f", m / n }'; }
memory_limit() { # 5.3 bytes per byte and 16 MiB, per byte of a word of $1 bytes
    awk -v n="$1" 'BEGIN { printf "%.2f (5.3 + 16 MiB)", 5.3 + 16 * 1048576 / n }'
}

echo "bwt against its yardsticks, $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u +%Y-%m-%d)"
echo
row target input size bwt reference ratio "at most" "peak memory, bytes/byte" "at most"
row --- --- --- --- --- --- --- --- ---

size=$((1 << log2_size))
for kind in dna random fibonacci periodic; do
    input="$work/$kind"
    "$build/make_input" "$kind" "$size" >"$input"
    read -r ours theirs < <(interleaved_medians "$build/bwt < $input > /dev/null" \
        "$build/divbwt_alone $input > /dev/null")
    peak=$(peak_bytes "$input")
    row "1, 2" "$kind" "2^$log2_size" "$(printf '%.3f s' "$ours")" \
        "$(printf '%.3f s' "$theirs") divbwt_alone" "$(ratio "$ours" "$theirs")" 1.10 \
        "$(per_byte "$peak" "$size")" "$(memory_limit "$size")"
    rm -f "$input"
done

printf '%s' "$("$build/make_input" english 256)" >"$work/w256"
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"$work/w256" 2>&1 >/dev/null |
        awk '/Collected/ { print $NF }'
}
ours=$(instructions "$build/bwt")
theirs=$(instructions "$build/minimal_echo")
row 3 "english word" 256 "$ours instructions" "$theirs instructions minimal_echo" \
    "$(ratio "$ours" "$theirs")" 1.25 - -

"$build/make_input" one-byte $((1 << 28)) >"$work/one-byte"
read -r ours theirs < <(interleaved_medians "$build/bwt < $work/one-byte > /dev/null" \
    "wc -l $work/one-byte > /dev/null")
row 4 one-byte "2^28" "$(printf '%.3f s' "$ours")" "$(printf '%.3f s' "$theirs") wc -l" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')" 20 \
    "$(awk -v m="$(peak_bytes "$work/one-byte")" -v n=$((1 << 28)) 'BEGIN { printf "%.2f", m / n }')" -
rm -f "$work/one-byte"

for kind in dna random; do
    "$build/make_input" "$kind" "$size" >"$work/$kind"
    "$build/bwt" <"$work/$kind" >"$work/$kind.bwt"
    read -r ours theirs < <(interleaved_medians "$build/unbwt < $work/$kind.bwt > /dev/null" \
        "$build/divbwt_alone $work/$kind > /dev/null")
    peak=$(peak_bytes "$work/$kind.bwt" unbwt)
    row 5 "$kind" "2^$log2_size" "$(printf '%.3f s unbwt' "$ours")" \
        "$(printf '%.3f s' "$theirs") divbwt_alone" "$(ratio "$ours" "$theirs")" 0.25 \
        "$(per_byte "$peak" "$size")" "$(memory_limit "$size")"
    rm -f "$work/$kind" "$work/$kind.bwt"
done

echo
echo "Throughput of cyclic_bwt (MB/s, one copy of the word included) by size:"
echo
"$build/bwt_bench" --benchmark_filter='^cyclic_bwt/' --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR > 1 {
        gsub(/"/, "", $1)
        split($1, part, "/"); kind = part[2]; size = part[3]
        if (!(kind in seen)) { seen[kind] = 1; kinds[++nk] = kind }
        if (!(size in seen_size)) { seen_size[size] = 1; sizes[++ns] = size }
        mbps[kind, size] = $6 / 1e6
    }
    END {
        header = "| size |"; line = "| --- |"
        for (k = 1; k <= nk; k++) { header = header " " kinds[k] " |"; line = line " --- |" }
        print header; print line
        for (s = 1; s <= ns; s++) {
            exponent = int(log(sizes[s]) / log(2) + 0.5)
            row = "| 2^" exponent " |"
            for (k = 1; k <= nk; k++) row = row sprintf(" %.1f |", mbps[kinds[k], sizes[s]])
            print row
        }
    }'
