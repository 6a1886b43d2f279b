#!/bin/sh
# The audit's four figures (scripts/bench/matrix.py), side by side in one run
# with the same number of jobs: the 77 drivers of Linux 6.1's
# drivers/power/supply that the audit checks, over every arm64 board.
#  - the audit with the parse cache warm against compiling the boards alone;
#  - the parse with the cache cold against clang -fsyntax-only of the drivers;
#  - one driver more (bq25890_charger.c, the costliest probe) against the rest;
#  - the peak memory of the audit and of the cold parse.
# Usage: scripts/bench/matrix.sh BUILD OUT      (JOBS=N, default every core)
set -eu

[ $# -eq 2 ] || { echo "usage: $0 BUILD OUT" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
out=$2
jobs=${JOBS:-$(nproc)}
linux=$("$root/scripts/kernel/source.sh" | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$root/scripts/matrix/drivers.sh" "$linux" drivers/power/supply >"$work/drivers.txt"
db=$(JOBS=$jobs "$root/scripts/matrix/database.sh" "$work/drivers.txt" "$work/kbuild.log" 2>/dev/null)
/usr/bin/python3 "$root/scripts/bench/matrix.py" --tool "$build/tavik" --linux "$linux" \
	--database "$db" --drivers "$work/drivers.txt" --jobs "$jobs" \
	--extra drivers/power/supply/bq25890_charger.c --out "$out"
