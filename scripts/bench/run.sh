#!/bin/sh
# make bench: every part of the benchmark writes its figures
# (bench/README.md), then one table of them all is printed and kept in
# BUILD/bench/table.md.
#
# usage: scripts/bench/run.sh BUILD   (the host build folder, already built)
set -eu

[ $# -eq 1 ] || { echo "usage: $0 BUILD" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$build/bench"

files=""
for part in arm64 host matrix; do
	script=$root/scripts/bench/$part.sh
	[ -x "$script" ] || continue
	start=$(date +%s)
	"$script" "$build" "$build/bench/$part.json"
	echo "bench: $part figures in $(($(date +%s) - start)) s" >&2
	files="$files $build/bench/$part.json"
done
# shellcheck disable=SC2086 # $files is a list of paths
"$build/bench/bench_table" $files | tee "$build/bench/table.md"
