#!/usr/bin/env bash
# Measures bwt (or BENCH_PROGRAM) against the programs it is held to, side by side on the same
# bytes, and prints one table. Usage: bench/compare.sh [LOG2_SIZE]   (default 24: words of 16 MiB; 26 is the
# size the sorter's targets are set at, for a manual run).
#   ROUNDS (default 5): how many interleaved runs give each median;
#   BENCH_CPUS (default 0): the CPU list every timed program is pinned to (taskset -c), one core
#     for the one-thread targets;
#   BENCH_PROGRAM (default build-bench/bwt): the program under test, which reads the word from
#     standard input, e.g. a copy of an earlier build to compare with;
#   BENCH_UNBWT (default build-bench/unbwt): the inverse under test, likewise;
#   THROUGHPUT_ROUNDS (default 3): the repetitions whose median gives each throughput figure;
#   THROUGHPUT_LOG2_MAX (default 26): the largest size, 2^10 to 2^26, in the throughput table.
#
#   1. wall time of the whole process against divbwt_alone (the suffix-sorting library and
#      nothing else) on DNA with repeats, English-like text, a Fibonacci word, a periodic word
#      and random bytes, each with its own limit;
#   2. its peak resident memory, in bytes per input byte, on the same words;
#   3. instructions (callgrind) for a 256-byte word against minimal_echo, a program that
#      reads a word with >> and writes it back;
#   4. wall time on 2^28 bytes of one repeated byte against wc -l on the same file;
#   5. wall time of unbwt against divbwt_alone on DNA and random bytes, and unbwt's peak memory:
#      unbwt reads bwt's output of the word, made beforehand and not timed.
# Then the throughput of the suffix sorter (lyndon_bwt) and of divbwt on the words' Lyndon
# roots, sizes 2^10 to 2^26, from the Google Benchmark program, with the ratio of their times
# (below 1 when the sorter is faster).
set -euo pipefail
cd "$(dirname "$0")/.."
log2_size=${1:-24}
rounds=${ROUNDS:-5}
cpus=${BENCH_CPUS:-0}
throughput_rounds=${THROUGHPUT_ROUNDS:-3}
throughput_log2_max=${THROUGHPUT_LOG2_MAX:-26}

bash scripts/apt-install.sh g++ cmake make pkg-config libdivsufsort-dev libbenchmark-dev \
    hyperfine time valgrind

# shellcheck source=bench/common.sh
source bench/common.sh
build="build-bench"
program=${BENCH_PROGRAM:-$build/bwt}
unbwt=${BENCH_UNBWT:-$build/unbwt}
build_bench
g++ -O2 -o "$build/minimal_echo" bench/minimal_echo.cpp

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin="taskset -c $cpus"

row() { # target input size program reference ratio ratio-limit memory memory-limit
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$@"
}

echo "$program against its yardsticks, on CPUs $cpus of $(nproc --all), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u +%Y-%m-%d)"
echo
row target input size "$(basename "$program")" reference ratio "at most" "peak memory, bytes/byte" "at most"
row --- --- --- --- --- --- --- --- ---

# The time each kind may take, as a share of divbwt_alone's.
declare -A time_limit=([dna]=0.50 [english]=0.50 [fibonacci]=0.35 [periodic]=0.85 [random]=1.05)
size=$((1 << log2_size))
memory_limit=$(awk -v n="$size" 'BEGIN { printf "%.2f (5.3 + 16 MiB)", 5.3 + 16 * 1048576 / n }')
for kind in dna english fibonacci periodic random; do
    input="$work/$kind"
    "$build/make_input" "$kind" "$size" >"$input"
    read -r ours theirs < <(interleaved_medians "$pin $program < $input > /dev/null" \
        "$pin $build/divbwt_alone $input > /dev/null")
    peak=$(peak_bytes "$input")
    row "1, 2" "$kind" "2^$log2_size" "$(printf '%.3f s' "$ours")" \
        "$(printf '%.3f s' "$theirs") divbwt_alone" "$(ratio "$ours" "$theirs" 3)" \
        "${time_limit[$kind]}" "$(ratio "$peak" "$size" 2)" "$memory_limit"
    rm -f "$input"
done

printf '%s' "$("$build/make_input" english 256)" >"$work/w256"
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"$work/w256" 2>&1 >/dev/null |
        awk '/Collected/ { print $NF }'
}
ours=$(instructions "$program")
theirs=$(instructions "$build/minimal_echo")
row 3 "english word" 256 "$ours instructions" "$theirs instructions minimal_echo" \
    "$(ratio "$ours" "$theirs" 3)" 1.25 - -

"$build/make_input" one-byte $((1 << 28)) >"$work/one-byte"
read -r ours theirs < <(interleaved_medians "$pin $program < $work/one-byte > /dev/null" \
    "$pin wc -l $work/one-byte > /dev/null")
row 4 one-byte "2^28" "$(printf '%.3f s' "$ours")" "$(printf '%.3f s' "$theirs") wc -l" \
    "$(ratio "$ours" "$theirs" 2)" 20 "$(ratio "$(peak_bytes "$work/one-byte")" $((1 << 28)) 2)" -
rm -f "$work/one-byte"

for kind in dna random; do
    "$build/make_input" "$kind" "$size" >"$work/$kind"
    "$build/bwt" <"$work/$kind" >"$work/$kind.bwt"
    read -r ours theirs < <(interleaved_medians "$pin $unbwt < $work/$kind.bwt > /dev/null" \
        "$pin $build/divbwt_alone $work/$kind > /dev/null")
    peak=$(peak_bytes "$work/$kind.bwt" "$unbwt")
    row 5 "$kind" "2^$log2_size" "$(printf '%.3f s unbwt' "$ours")" \
        "$(printf '%.3f s' "$theirs") divbwt_alone" "$(ratio "$ours" "$theirs" 3)" 0.25 \
        "$(ratio "$peak" "$size" 2)" "$memory_limit"
    rm -f "$work/$kind" "$work/$kind.bwt"
done

# Sizes 2^10, 2^12, ... up to the largest asked for, as a filter for the benchmark names.
sizes=$(for ((e = 10; e <= throughput_log2_max; e += 2)); do echo $((1 << e)); done | paste -sd '|')
echo
echo "Throughput of the suffix sorter and of divbwt on the Lyndon root (MB/s), the two run in turn"
echo "on each copy of the root, and the ratio of their times; medians of $throughput_rounds runs:"
echo
$pin "$build/bwt_bench" --benchmark_filter="^lyndon_bwt_vs_divbwt/[a-z]+/($sizes)\$" \
    --benchmark_repetitions="$throughput_rounds" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null |
    awk -F, -v kind_list="dna english fibonacci periodic random" -v size_list="$sizes" '
    NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); column[$i] = i } next }
    # One repetition reports its run; more report aggregates, of which the median is kept.
    $1 !~ /_(mean|stddev|cv)"$/ {
        gsub(/"/, "", $1); sub(/_median$/, "", $1)
        split($1, part, "/"); key = part[2] SUBSEP part[3]
        ours[key] = $column["lyndon_bwt_MBps"]; theirs[key] = $column["divbwt_MBps"]
        ratio[key] = $column["time_ratio"]
    }
    END {
        nk = split(kind_list, kinds, " "); ns = split(size_list, sizes, "|")
        header = "| size |"; line = "| --- |"
        for (k = 1; k <= nk; k++) {
            header = header sprintf(" %s lyndon_bwt | %s divbwt | ratio |", kinds[k], kinds[k])
            line = line " --- | --- | --- |"
        }
        print header; print line
        for (s = 1; s <= ns; s++) {
            row = "| 2^" int(log(sizes[s]) / log(2) + 0.5) " |"
            for (k = 1; k <= nk; k++) {
                key = kinds[k] SUBSEP sizes[s]
                row = row sprintf(" %.1f | %.1f | %.2f |", ours[key], theirs[key], ratio[key])
            }
            print row
        }
    }'
