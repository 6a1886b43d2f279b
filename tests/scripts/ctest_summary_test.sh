#!/bin/sh
# scripts/ctest.sh counts what ctest ran and adds the runs up: a skipped or
# disabled test is not passed, a run without a verdict gives no counts.
#
# usage: ctest_summary_test.sh SCRIPT FIXTURE WORK
set -u
script=$1 fixture=$2 work=$3
problems=0
rm -rf "$work"
mkdir -p "$work"

# expect WHAT WANTED ACTUAL
expect() {
	[ "$2" = "$3" ] && return
	printf 'FAIL %s\n  wanted: %s\n  got:    %s\n' "$1" "$2" "$3"
	problems=$((problems + 1))
}

for run in pass mixed; do
	cmake -S "$fixture" -B "$work/$run" -DRUN=$run >/dev/null || exit 1
	status=0
	JOBS=1 "$script" run "$work/$run" >"$work/$run.out" 2>&1 || status=$?
	echo "$status" >"$work/$run.status"
done
expect "pass: counts" "1 0 0" "$(cat "$work/pass/ctest.counts")"
expect "pass: run status" 0 "$(cat "$work/pass.status")"
expect "mixed: counts (passed failed not-run)" "1 2 2" "$(cat "$work/mixed/ctest.counts")"
expect "mixed: run status is ctest's" 8 "$(cat "$work/mixed.status")"
expect "mixed: ctest's own output shown" 1 \
	"$(grep -c '^50% tests passed, 2 tests failed out of 4$' "$work/mixed.out")"

expect "mixed: one line for the failing program" 1 \
	"$(grep -Ec '^  false +0 passed, 1 failed$' "$work/mixed.out")"
expect "mixed: the failure named" 1 "$(grep -c '^  FAILED false: fails$' "$work/mixed.out")"
expect "mixed: skipped and disabled are not failures" 1 \
	"$(grep -Ec '^  true +1 passed, 1 not run$' "$work/mixed.out")"
expect "mixed: ctest's per-test lines stay in the log" 0 \
	"$(grep -c 'Test +#' "$work/mixed.out")"

# summary BUILD...: its output's lines joined by "|", then its exit status
summary() {
	status=0
	out=$("$script" summary "$@" 2>&1) || status=$?
	printf '%s|%s' "$(printf '%s' "$out" | tr '\n' '|')" "$status"
}
expect "one passing run" "tests: 1 passed, 0 failed|0" "$(summary "$work/pass")"
expect "two runs added up" \
	"tests: 2 in $work/mixed did not run (see its ctest.log)|tests: 2 passed, 2 failed|1" \
	"$(summary "$work/pass" "$work/mixed")"
expect "a run without a verdict: no counts" \
	"tests: no verdict from the run in $work/none|1" "$(summary "$work/pass" "$work/none")"

# A run ctest did not finish leaves no counts from an earlier run behind.
mv "$work/pass/CTestTestfile.cmake" "$work/pass/CTestTestfile.cmake.ok"
printf 'this is not cmake(\n' >"$work/pass/CTestTestfile.cmake"
status=0
JOBS=1 "$script" run "$work/pass" >"$work/broken.out" 2>&1 || status=$?
expect "broken run: fails" 1 "$([ "$status" -ne 0 ] && echo 1 || echo 0)"
expect "broken run: earlier counts gone" "absent" \
	"$([ -e "$work/pass/ctest.counts" ] && echo present || echo absent)"

[ "$problems" -eq 0 ] && echo "ctest summary: all as expected"
[ "$problems" -eq 0 ]
