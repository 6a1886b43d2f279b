#!/bin/sh
# The host tree's benchmark figures: instructions of each reader beside the
# services it wraps (callgrind), lookups and loading beside libfdt on
# generated trees, and a loaded tree's heap use.
# Usage: scripts/bench/host.sh BUILD OUT
#   BUILD  the host build folder (built by make all)
#   OUT    the JSON file of rows to write
# Progress goes to stderr; extra arguments go to Google Benchmark and win
# over the defaults here: five short repetitions of each timing, of which
# the fastest counts (e.g. --benchmark_repetitions=1 for a quick look).
set -eu

[ $# -ge 2 ] || { echo "usage: $0 BUILD OUT [--benchmark_...]" >&2; exit 2; }
build=$1
out=$2
shift 2
bench="$build/bench/host_bench"
[ -x "$bench" ] || { echo "$0: $bench missing: run make all first" >&2; exit 1; }

"$(dirname "$0")/../install-deps.sh" valgrind >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "callgrind: the readers and their services, one call each" >&2
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/callgrind.out" \
	--log-file="$work/valgrind.log" "$bench" instructions "$build/bench/readers.dtb" ||
	{ cat "$work/valgrind.log" >&2; exit 1; }
echo "timing lookups and loading, counting memory" >&2
"$bench" report --instructions "$work/callgrind.out" --out "$out" \
	--benchmark_repetitions=5 --benchmark_min_time=0.1 \
	--benchmark_enable_random_interleaving=true "$@"
