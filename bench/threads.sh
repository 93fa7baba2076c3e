#!/usr/bin/env bash
# Times the long route on 1, 2, 4, 8 and all CPUs against divbwt_alone on one CPU, and prints
# the ratios as a table, a column per number of CPUs. Usage: bench/threads.sh [LOG2_SIZE]   (default 26).
#   ROUNDS (default 3): how many rounds, each of which runs every program once, give each time:
#     the least of them;
#   BENCH_PROGRAM (default build-bench/bwt): the program under test.
# The CPU sets are the last 1, 2, 4 and 8 CPUs of the machine, and all of them; divbwt_alone
# runs on the last one. Assumes build-bench is built (bench/compare.sh builds it).
set -euo pipefail
cd "$(dirname "$0")/.."
log2_size=${1:-26}
rounds=${ROUNDS:-3}
build=build-bench
program=${BENCH_PROGRAM:-$build/bwt}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpus=$(nproc)
sets=() labels=()
for k in 1 2 4 8; do
    if ((k < cpus)); then
        sets+=("$((cpus - k))-$((cpus - 1))")
        labels+=("$k")
    fi
done
sets+=("0-$((cpus - 1))")
labels+=("$cpus")

# The wall time in seconds of one run of COMMAND on the CPUs CPU_SET, with its standard output
# discarded. Exits on a failed run.
wall_time() { # CPU_SET COMMAND...
    local cpu_set=$1 start end
    shift
    start=$(date +%s.%N)
    if ! taskset -c "$cpu_set" "$@" >/dev/null; then
        echo "threads.sh: $* failed" >&2
        exit 1
    fi
    end=$(date +%s.%N)
    echo "$start $end" | awk '{ print $2 - $1 }'
}
lesser() { # A B: the lesser of two times, B where A is empty
    echo "$1 $2" | awk 'NF == 1 || $2 < $1 { print $NF; next } { print $1 }'
}

header="| input | divbwt_alone, 1 CPU |"
rule="| --- | --- |"
for label in "${labels[@]}"; do
    header+=" $label |"
    rule+=" --- |"
done
echo "$header"
echo "$rule"
for kind in dna english fibonacci periodic random; do
    "$build/make_input" "$kind" "$((1 << log2_size))" >"$work/$kind"
    # Each round runs the reference and then every CPU set once, so that a slow spell of the
    # machine falls on all of them alike; each takes its least time of the rounds.
    reference=
    least=()
    for _ in $(seq "$rounds"); do
        time=$(wall_time "$((cpus - 1))" "$build/divbwt_alone" "$work/$kind")
        reference=$(lesser "$reference" "$time")
        for i in "${!sets[@]}"; do
            time=$(wall_time "${sets[$i]}" sh -c '"$0" <"$1"' "$program" "$work/$kind")
            least[i]=$(lesser "${least[i]:-}" "$time")
        done
    done
    row="| $kind | $(printf '%.2f' "$reference") s |"
    for time in "${least[@]}"; do
        row+=" $(echo "$time $reference" | awk '{ printf "%.3f", $1 / $2 }') |"
    done
    echo "$row"
done
