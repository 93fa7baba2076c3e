#!/usr/bin/env bash
# Runs the command-line cases with every bwt and unbwt process under valgrind's memcheck, then
# fails if any of those processes had an error or a leak.
# Usage: valgrind_cli.sh CLI_TEST FAULT_TEST BWT UNBWT
set -euo pipefail
cli_test=$1 fault_test=$2 bwt=$3 unbwt=$4

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
memcheck="valgrind -q --error-exitcode=1 --leak-check=full --log-file=$logs/%p.log"
export BWT_COMMAND="$memcheck $bwt" UNBWT_COMMAND="$memcheck $unbwt"

# The cases of up to a few megabytes; the bulk comparison of 900 short words adds nothing
# memcheck would see that the table cases do not. With standard input or output closed,
# valgrind's own files take the free descriptor, so those cases run only without it.
"$cli_test" --gtest_filter=-Cli.TableRouteMatchesInPlaceTransform
"$fault_test" --gtest_filter=Cli/Faults.*-*closed

if [ -n "$(find "$logs" -name '*.log' -size +0)" ]; then
    cat "$logs"/*.log >&2
    echo "valgrind_cli: memcheck reported errors" >&2
    exit 1
fi
