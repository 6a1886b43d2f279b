#!/bin/sh
# HACKING.md follows the tree: its layout names every folder down to two
# levels (as `tests/oracle/`, or as `oracle/` in the row of `tests/`), its
# fuzzing section each target of the Makefile's FUZZ_TARGETS, and its CI list
# gives the make commands of .ci/run, each as written there and in the same
# order.
#
# usage: hacking_test.sh REPO
set -u
cd "$1" || exit 1
problems=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section() {
	awk -v title="## $1" '$0 == title { on = 1; next } /^## / { on = 0 } on' HACKING.md
}

# The folders: those git tracks in a checkout, else those on disk but the
# build folders (a copy of the tracked files, as make cold-start makes).
folders() {
	if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
		git ls-files | awk -F/ 'NF > 2 { print $1 "/" $2 } NF > 1 { print $1 }'
	else
		find . -mindepth 1 -maxdepth 2 -type d ! -path './build*' | sed 's|^\./||'
	fi | grep -v '^[.]\|/[.]' | sort -u
}

layout=$(section Layout)
named=0
for folder in $(folders); do
	parent=${folder%/*} child=${folder##*/}
	if printf '%s\n' "$layout" | grep -qF "\`$folder/\`"; then
		named=$((named + 1))
	elif [ "$parent" != "$folder" ] &&
		printf '%s\n' "$layout" | grep -F "| \`$parent/\` |" | grep -qF "\`$child/\`"; then
		named=$((named + 1))
	else
		echo "FAIL HACKING.md's layout does not name $folder/"
		problems=$((problems + 1))
	fi
done
[ "$named" -gt 0 ] || { echo "FAIL no folder found in HACKING.md's layout"; problems=$((problems + 1)); }

# The fuzz targets, each named as `NAME` in its section.
fuzzing=$(section Fuzzing)
targets=$(sed -n 's/^FUZZ_TARGETS[[:space:]]*=//p' Makefile)
[ -n "$targets" ] || { echo "FAIL no FUZZ_TARGETS in the Makefile"; problems=$((problems + 1)); }
for target in $targets; do
	printf '%s\n' "$fuzzing" | grep -qF "\`$target\`" ||
		{ echo "FAIL HACKING.md's fuzzing section does not name $target"; problems=$((problems + 1)); }
done

# The CI list: items "N. `make ...`: ..." against the make lines of .ci/run.
section CI | sed -n 's/^[0-9]*\. `\(make [^`]*\)`.*/\1/p' >"$work/listed"
grep '^make ' .ci/run >"$work/steps"
diff -u "$work/steps" "$work/listed" >"$work/diff" || {
	echo "FAIL HACKING.md's CI list is not .ci/run's steps (- .ci/run, + HACKING.md):"
	tail -n +3 "$work/diff"
	problems=$((problems + 1))
}
steps=$(wc -l <"$work/steps")
[ "$steps" -gt 0 ] || { echo "FAIL .ci/run has no make step"; problems=$((problems + 1)); }

echo "hacking: $named folders named, $(echo $targets | wc -w) fuzz targets, $steps CI steps listed, $problems problem(s)"
[ "$problems" -eq 0 ]
