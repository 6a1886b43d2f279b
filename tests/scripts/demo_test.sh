#!/bin/sh
# make demo's output: three sections, each saying what it should show
# before its command, the note on each driver's missing kernel headers once
# (tavik prints it for each command), and the verdict as the last line.
#
# usage: demo_test.sh REPO TAVIK
set -u
repo=$1 tavik=$2
problems=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT

status=0
"$repo/scripts/demo.sh" "$tavik" >"$out" 2>&1 || status=$?
fail() {
	echo "FAIL $*"
	problems=$((problems + 1))
}
[ "$status" -eq 0 ] || fail "demo exit status $status"
[ "$(tail -n 1 "$out")" = "demo: every command ended as expected" ] || fail "last line: $(tail -n 1 "$out")"
notes=$(grep -c 'note: .*read without ' "$out")
repeated=$(grep 'note: .*read without ' "$out" | sed 's/^tavik [a-z]*: //' | sort | uniq -d | wc -l)
[ "$notes" -ge 1 ] && [ "$repeated" -eq 0 ] ||
	fail "the missing-headers notes: $notes shown, $repeated of them more than once"
# Each "## " title is followed by its "Expected:" text, then the command.
awk '/^## / { sections++; title = NR; next }
	title && /^Expected: / { expected++; title = 0; next }
	title && /^\$ tavik / { print "FAIL a section shows its command before what it expects"; title = 0 }
	END { if (sections != 3 || expected != 3)
		printf "FAIL %d sections, %d with what they expect\n", sections, expected }' "$out" >"$out.awk"
if [ -s "$out.awk" ]; then
	cat "$out.awk"
	problems=$((problems + 1))
fi
rm -f "$out.awk"
if [ "$problems" -ne 0 ]; then
	echo "the demo's output:"
	sed 's/^/    /' "$out"
fi
[ "$problems" -eq 0 ]
