#!/bin/sh
# Prepares the kernel's build folder with a compile database for the
# drivers listed in DRIVERS (one .c a line, relative to the tree), through
# scripts/kernel/kbuild-db.sh.  An object that does not build for arm64 is
# left out (make names it; it is said on standard error) and the rest are
# built again.  Prints the build folder; exits 1 when there is none.
#
# usage: scripts/matrix/database.sh DRIVERS LOG     (JOBS=N)
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
drivers=$1
log=$2
objects=$(sed 's/\.c$/.o/' "$drivers")
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
: >"$log"
for attempt in 1 2 3 4 5 6 7 8; do
	build=$("$root/scripts/kernel/kbuild-db.sh" $objects 2>"$errors" | tail -n 1)
	cat "$errors" >>"$log"
	[ -z "$build" ] || { echo "$build"; exit 0; }
	# make's own line for each object that failed: leave those out.
	failed=$(sed -n 's|.*\[.*Makefile.build:[0-9]*: \(drivers/[^]]*\.o\)\] Error.*|\1|p' \
		"$errors" | sort -u)
	[ -n "$failed" ] || break
	for object in $failed; do
		echo "database: no entry for $object: it does not build for arm64" >&2
		objects=$(echo "$objects" | grep -vxF "$object")
	done
done
echo "database: no build folder (see $log)" >&2
exit 1
