#!/usr/bin/env bash
# Measures bwt (or BENCH_PROGRAM) on four real words made from the files of Debian packages,
# side by side with divbwt_alone on the same bytes, and prints the tables with their limits.
# Usage: bench/real.sh
#   ROUNDS (default 5): how many interleaved runs give each median;
#   BENCH_CPUS (default 0): the CPU list (taskset -c) of the one-CPU runs and of the blocks;
#   BENCH_CPUS_8 (default 0-7): the CPU list of the eight-CPU runs;
#   BENCH_PROGRAM (default build-bench/bwt): the program under test, which reads the word from
#     standard input, e.g. a copy of an earlier build to compare with;
#   BENCH_UNBWT (default build-bench/unbwt): the inverse under test, likewise;
#   BLOCK_ROUNDS (default 3): the rounds over which the blocks' times are summed.
#
# The words, made once by bench/real_words.py (which has the recipes) into
# build-bench/real-words/KEY/, KEY from the packages' versions and the recipes' file:
#   dna     the sequences of ragout-examples and unicycler-data, 61,874,295 bytes;
#   source  the .c and .h files of linux-source-6.1 with /drivers/ in their names, white space
#           removed, 2^26 bytes;
#   prose   the reST sources of python3-doc, white space removed, 8,776,951 bytes;
#   binary  libLLVM-14.so.1 of libllvm14, white space removed, 2^26 bytes.
#
#   1. each word's transform by the program under test and unbwt's inverse of it, checked
#      against divbwt (build-bench/check_transform);
#   2. wall time of the whole process against divbwt_alone (the suffix-sorting library and
#      nothing else) on one CPU and on eight, and its peak resident memory in bytes per byte;
#   3. wall time of unbwt against divbwt_alone on the word, the same way: unbwt reads the
#      transform of step 1, made beforehand and not timed;
#   4. in-process on one thread (build-bench/blocks): the first 16 MiB of the dna and source
#      words cut into blocks of 2^16, 2^20 and 2^23 bytes, each block transformed on its own
#      by bwt_transform(), by bwt_transform_row() and by divbwt (reusing one suffix array), in
#      turn; the ratios of their times over BLOCK_ROUNDS rounds, and the largest peak of a
#      call's live allocations beside bwt_transform_memory(), in bytes per byte.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-5}
cpus=${BENCH_CPUS:-0}
cpus_8=${BENCH_CPUS_8:-0-7}
block_rounds=${BLOCK_ROUNDS:-3}
word_packages=(ragout-examples unicycler-data linux-source-6.1 python3-doc libllvm14)

bash scripts/apt-install.sh g++ cmake make pkg-config libdivsufsort-dev libbenchmark-dev \
    hyperfine time python3 "${word_packages[@]}"

# Debian images may keep dpkg from unpacking documentation (path-exclude rules in
# /etc/dpkg/dpkg.cfg.d/), and the dna and prose words are made of files under /usr/share/doc.
# Where those are missing, the two packages that hold them are unpacked again with their own
# documentation let through: a --path-include given to dpkg on its command line comes after its
# configuration's rules and wins over them, for those paths only.
declare -A documents=([ragout-examples]=/usr/share/doc/ragout/examples
    [python3.11-doc]=/usr/share/doc/python3.11/html)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
for package in "${!documents[@]}"; do
    folder=${documents[$package]}
    [ -d "$folder" ] && continue
    echo "real.sh: $folder is missing: reinstalling $package with it included" >&2
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --reinstall \
        --no-install-recommends -o "Dpkg::Options::=--path-include=$folder/*" "$package" >/dev/null
    if [ ! -d "$folder" ]; then
        echo "real.sh: $folder is still missing after reinstalling $package (see dpkg's path-exclude rules in /etc/dpkg/dpkg.cfg.d/)" >&2
        exit 1
    fi
done

# shellcheck source=bench/common.sh
source bench/common.sh
build="build-bench"
program=${BENCH_PROGRAM:-$build/bwt}
unbwt=${BENCH_UNBWT:-$build/unbwt}
build_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The words' folder, named by the versions of the packages (python3.11-doc has python3-doc's
# files) and by the recipes.
versions=$(for package in "${word_packages[@]}" python3.11-doc; do
    echo "$package $(dpkg-query -W -f='${Version}' "$package")"
done)
key=$( (echo "$versions" && sha256sum <bench/real_words.py) | sha256sum | cut -c 1-16)
words=$build/real-words/$key
mkdir -p "$words"
echo "$versions" >"$words/versions"
kinds=(dna source prose binary)
# The sizes that two of the words must have, and the packages' versions they were set on.
declare -A required_size=([dna]=61874295 [prose]=8776951)
declare -A set_on=([dna]="ragout-examples 2.3-4 and unicycler-data 0.5.0+dfsg-1"
    [prose]="python3.11-doc 3.11.2-6+deb12u9")
for kind in "${kinds[@]}"; do
    if [ ! -f "$words/$kind" ]; then
        start=$SECONDS
        python3 bench/real_words.py "$kind" "$words/$kind"
        echo "made the $kind word in $((SECONDS - start)) s" >&2
    fi
    size=$(stat -c %s "$words/$kind")
    if [ -n "${required_size[$kind]:-}" ] && [ "$size" -ne "${required_size[$kind]}" ]; then
        rm -f "$words/$kind"
        echo "real.sh: the $kind word has $size bytes, not ${required_size[$kind]}: its packages' files differ from those of ${set_on[$kind]}" >&2
        exit 1
    fi
done

echo "$program on real words, on CPUs $cpus and $cpus_8 of $(nproc --all), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -u +%Y-%m-%d)"
echo
echo "| package | version |"
echo "| --- | --- |"
echo "$versions" | awk '{ printf "| %s | %s |\n", $1, $2 }'
echo
echo "| word | bytes | SHA-256 |"
echo "| --- | --- | --- |"
for kind in "${kinds[@]}"; do
    printf '| %s | %s | %s |\n' "$kind" "$(stat -c %s "$words/$kind")" \
        "$(sha256sum <"$words/$kind" | cut -d' ' -f1)"
done
echo

# The transforms that unbwt reads, each checked against divbwt, and unbwt's inverse of it.
for kind in "${kinds[@]}"; do
    taskset -c "$cpus_8" "$program" <"$words/$kind" >"$work/$kind.bwt"
    taskset -c "$cpus_8" "$unbwt" <"$work/$kind.bwt" >"$work/$kind.inverse"
    "$build/check_transform" "$words/$kind" "$work/$kind.bwt" "$work/$kind.inverse"
    rm -f "$work/$kind.inverse"
done
echo "Each word's transform is divbwt's, and unbwt's inverse of it the word's least rotation (check_transform)."
echo

# The time each word may take, as a share of divbwt_alone's, on one CPU and on eight; "-" where
# none is set.
declare -A bwt_limit=([dna]="0.46 0.20" [source]="0.60 0.28" [prose]="0.60 0.38"
    [binary]="0.60 0.29")
declare -A unbwt_limit=([dna]="- 0.055" [source]="- 0.065" [prose]="- -" [binary]="- -")

# A row of a time table: NAME (a program reading INPUT on standard input) against divbwt_alone
# on the word KIND, on one CPU and on eight, with the limits LIMITS ("1-CPU 8-CPU"), and NAME's
# peak memory on each.
measure() { # NAME INPUT KIND LIMITS
    local name=$1 input=$2 kind=$3 limits cells="" peaks="" set i=0 ours theirs size
    read -r -a limits <<<"$4"
    size=$(stat -c %s "$words/$kind")
    for set in "$cpus" "$cpus_8"; do
        pin="taskset -c $set"
        read -r ours theirs < <(interleaved_medians "$pin $name < $input > /dev/null" \
            "$pin $build/divbwt_alone $words/$kind > /dev/null")
        cells+=" $(printf '%.3f s' "$ours") | $(printf '%.3f s' "$theirs") |"
        cells+=" $(ratio "$ours" "$theirs" 3) | ${limits[i]} |"
        peaks+="${peaks:+ / }$(ratio "$(peak_bytes "$input" "$name")" "$size" 2)"
        i=$((i + 1))
    done
    echo "| $kind |$cells $peaks | $(awk -v n="$size" 'BEGIN { printf "%.2f", 5.3 + 16 * 1048576 / n }') |"
}
table_head() { # NAME
    echo "| word | $1, 1 CPU | divbwt_alone | ratio | at most | $1, 8 CPUs | divbwt_alone | ratio | at most | peak memory, bytes/byte, 1 CPU / 8 | at most (5.3 + 16 MiB) |"
    echo "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"
}

table_head "$(basename "$program")"
for kind in "${kinds[@]}"; do
    measure "$program" "$words/$kind" "$kind" "${bwt_limit[$kind]}"
done
echo
table_head "$(basename "$unbwt")"
for kind in "${kinds[@]}"; do
    measure "$unbwt" "$work/$kind.bwt" "$kind" "${unbwt_limit[$kind]}"
    rm -f "$work/$kind.bwt"
done

echo
echo "Blocks of the first 16 MiB, each transformed on its own in-process on one thread (CPU $cpus),"
echo "times summed over $block_rounds rounds:"
echo
declare -A block_limit=([dna/16]=0.48 [dna/20]=0.43 [dna/23]=0.44 [source/16]=0.75
    [source/20]=0.64 [source/23]=0.64)
echo "| word | block | bwt_transform | bwt_transform_row | divbwt | ratio | row's ratio | at most | peak, bytes/byte | bound |"
echo "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"
for kind in dna source; do
    taskset -c "$cpus" "$build/blocks" "$words/$kind" "$block_rounds" 16 20 23 |
        while read -r log2 ours with_row theirs peak bound; do
            printf '| %s | 2^%s | %.3f s | %.3f s | %.3f s | %s | %s | %s | %s | %s |\n' "$kind" \
                "$log2" "$ours" "$with_row" "$theirs" "$(ratio "$ours" "$theirs" 3)" \
                "$(ratio "$with_row" "$theirs" 3)" "${block_limit[$kind/$log2]}" "$peak" "$bound"
        done
done
