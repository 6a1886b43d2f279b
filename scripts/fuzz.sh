#!/bin/sh
# Runs every libFuzzer target for a while, each from its corpus in the
# repository (fuzz/corpus/<target>/) plus the inputs earlier runs found.
#
# usage: scripts/fuzz.sh BUILD SECONDS [TARGET...]
#   BUILD   a clang build folder holding fuzz/<target>
#   SECONDS how long each target runs
#
# New inputs collect in BUILD/fuzz-corpus/<target>/, never in the repository.
# A crash, leak or mismatch stops that target and is saved as
# BUILD/fuzz-findings/<target>/crash-<sha1> (or leak-, timeout-, oom-); the
# script then exits 1.  One line per target reports its executions.
set -eu

[ $# -ge 2 ] || { echo "usage: $0 BUILD SECONDS [TARGET...]" >&2; exit 2; }
build=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- blob_fuzzer readers_fuzzer kstrtoint_fuzzer overlay_fuzzer plan_fuzzer driver_fuzzer binding_fuzzer

status=0
for target; do
	binary=$build/fuzz/$target
	[ -x "$binary" ] || { echo "fuzz: $binary is not built" >&2; exit 2; }
	corpus=$build/fuzz-corpus/$target
	findings=$build/fuzz-findings/$target
	log=$build/fuzz-$target.log
	mkdir -p "$corpus" "$findings"
	rc=0
	"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
		-artifact_prefix="$findings/" "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1 ||
		rc=$?
	runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
	found=$(find "$findings" -type f | wc -l)
	echo "$target: ${runs:-?} executions in ${seconds} s, $found findings"
	if [ "$rc" -ne 0 ]; then
		grep -E '^==[0-9]+==|^SUMMARY|Test unit written' "$log" | head -n 5 >&2 || true
		echo "fuzz: $target failed; log: $log" >&2
		status=1
	fi
done
exit $status
