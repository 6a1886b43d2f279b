#!/bin/sh
# One ctest run of a build folder, and the one line over several runs.
#
# usage: scripts/ctest.sh run BUILD [CTEST_ARGS...]
#          runs ctest in BUILD (its output as ctest prints it) and keeps the
#          run's counts in BUILD/ctest.counts: "<passed> <failed> <not run>"
#        scripts/ctest.sh summary BUILD...
#          prints, as its last line, "tests: N passed, M failed" over the
#          runs of every BUILD, or which BUILD holds no finished run (then
#          no counts at all); exit status 1 unless every test ran and passed
# A test ctest lists as not run (skipped, disabled, missing) is neither
# passed nor failed: such tests are named in a line of their own above.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"

usage() {
	echo "usage: $0 run BUILD [CTEST_ARGS...] | summary BUILD..." >&2
	exit 2
}

# counts LOG: "<passed> <failed> <not run>" from ctest's output, nothing if
# ctest did not get as far as its verdict.
counts() {
	awk '
	/^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$/ {
		failed = $4; total = $NF; verdict = 1
	}
	# ctest counts a skipped test among the passed ones and leaves a
	# disabled one out of the total.
	/^The following tests did not run:$/ { listing = 1; next }
	listing && /^[ \t]+[0-9]+ - .*[(]Skipped[)]$/ { skipped++; next }
	listing && /^[ \t]+[0-9]+ - / { disabled++; next }
	{ listing = 0 }
	END {
		if (verdict)
			print total - failed - skipped, failed, skipped + disabled
	}' "$1"
}

run() {
	[ $# -ge 1 ] || usage
	build=$1
	shift
	rm -f "$build/ctest.counts"
	status=0
	# The log is read back for the counts; ctest's own output is shown as
	# it comes.
	{ ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" 2>&1 || echo "$?" >"$build/ctest.status"; } |
		tee "$build/ctest.log"
	[ ! -e "$build/ctest.status" ] || { status=$(cat "$build/ctest.status"); rm -f "$build/ctest.status"; }
	counts "$build/ctest.log" >"$build/ctest.counts.new"
	if [ -s "$build/ctest.counts.new" ]; then
		mv "$build/ctest.counts.new" "$build/ctest.counts"
	else
		rm -f "$build/ctest.counts.new"
		echo "ctest: no verdict from the run in $build (exit status $status)" >&2
		[ "$status" -ne 0 ] || status=1
	fi
	return "$status"
}

summary() {
	[ $# -ge 1 ] || usage
	passed=0 failed=0 status=0 unfinished=""
	for build in "$@"; do
		if [ ! -s "$build/ctest.counts" ]; then
			unfinished="$unfinished $build"
			continue
		fi
		read -r p f n <"$build/ctest.counts"
		passed=$((passed + p)) failed=$((failed + f))
		if [ "$n" -gt 0 ]; then
			echo "tests: $n in $build did not run (see its ctest.log)"
			status=1
		fi
	done
	# Counts that leave a run out would pass for the whole: none then.
	if [ -n "$unfinished" ]; then
		echo "tests: no verdict from the run in${unfinished}"
		return 1
	fi
	[ "$failed" -eq 0 ] || status=1
	echo "tests: $passed passed, $failed failed"
	return "$status"
}

[ $# -ge 1 ] || usage
mode=$1
shift
case "$mode" in
run) run "$@" ;;
summary) summary "$@" ;;
*) usage ;;
esac
