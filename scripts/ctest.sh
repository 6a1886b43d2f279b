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

# by_program LIST LOG: a line per test program (the executable, or the script
# a shell runs) with its counts, then each test that did not pass.  LIST is
# `ctest -N -V`, which names each test's command; LOG is the run's output.
by_program() {
	awk '
	FNR == NR {
		if (match($0, /^[0-9]+: Test command: /)) {
			n = substr($0, 1, index($0, ":") - 1)
			split(substr($0, RLENGTH + 1), word, " ")
			program = word[1]
			if (program ~ /(^|\/)(sh|bash|env|cmake)"?$/ && word[2] != "" && word[2] !~ /^"?-/)
				program = word[2]
			gsub(/"/, "", program)
			sub(/.*\//, "", program)
			of[n] = program == "" ? "(no command)" : program
		}
		next
	}
	match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /) {
		head = substr($0, 1, RLENGTH)
		n = head
		sub(/.*#/, "", n)
		sub(/:.*/, "", n)
		program = (n in of) ? of[n] : "(unknown)"
		if (!(program in seen)) { seen[program] = 1; order[++programs] = program }
		if ($0 ~ / Passed +[0-9.]+ sec$/) passed[program]++
		else if ($0 ~ /[*]+(Skipped|Not Run)/) notrun[program]++
		else {
			failed[program]++
			name = substr($0, RLENGTH + 1)
			sub(/ \.\.\.*.*$/, "", name)
			bad[++bads] = program ": " name
		}
	}
	END {
		for (i = 1; i <= programs; i++) {
			p = order[i]
			printf "0 %-28s %5d passed", p, passed[p]
			if (failed[p]) printf ", %d failed", failed[p]
			if (notrun[p]) printf ", %d not run", notrun[p]
			printf "\n"
		}
		for (i = 1; i <= bads; i++) print "1 FAILED " bad[i]
	}' "$1" "$2" | sort -s -k1,1 -k2,2 | sed 's/^[01] /  /'
}

run() {
	[ $# -ge 1 ] || usage
	build=$1
	shift
	rm -f "$build/ctest.counts"
	status=0
	# ctest's whole output goes to the log; shown are one line per test
	# program, the failures and ctest's own verdict.
	echo "ctest: $build ($jobs jobs; the whole output in $build/ctest.log)"
	ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" >"$build/ctest.log" 2>&1 || status=$?
	ctest --test-dir "$build" -N -V "$@" >"$build/ctest.list" 2>/dev/null || true
	by_program "$build/ctest.list" "$build/ctest.log"
	grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$' "$build/ctest.log" || true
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
