#!/bin/sh
# Checks the example fuel-gauge driver (examples/acme_fg.c, tavik's readers)
# and charger driver (examples/acme_charger.c, the kernel's own API) against
# the Acme Phone One tree (examples/acme-phone.dts, which #includes a .dtsi
# and a bindings header) before it boots: first the reads tavik plan finds the
# gauge's probe making, then both probes run on the base tree, where a gauge read
# silently falls back and the charger's probe fails (exit status 1), then on
# the tree with the overlay that fixes both (exit status 0).  Each section
# says first what it should show; a note tavik repeats (the kernel headers it
# read a driver without) is shown the first time only.  The demo fails only
# when a status differs.
#
# Usage: scripts/demo.sh [path/to/tavik]
set -eu

tool=${1:-build/tavik}
cd "$(dirname "$0")/.."
unexpected=0

if [ ! -x "$tool" ]; then
	echo "demo: $tool is not built (run make first)" >&2
	exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/notes"

# run EXPECTED_STATUS TITLE EXPECTATION ARGS...: shows the title, what the
# command should show and the command, runs tavik with ARGS and checks its
# exit status.
run() {
	expected=$1
	printf '## %s\n%s\n$ tavik' "$2" "$3"
	shift 3
	printf ' %s' "$@"
	printf '\n'
	status=0
	"$tool" "$@" >"$work/output" 2>&1 || status=$?
	# A note's text after "tavik <command>: note: " is shown once.
	awk -v notes="$work/notes" '
		BEGIN { while ((getline line <notes) > 0) seen[line] = 1 }
		/^tavik [a-z]+: note: / {
			text = $0
			sub(/^tavik [a-z]+: note: /, "", text)
			if (text in seen)
				next
			seen[text] = 1
			print text >>notes
		}
		{ print }' "$work/output"
	if [ "$status" -ne "$expected" ]; then
		echo "demo: expected exit status $expected, got $status" >&2
		unexpected=$((unexpected + 1))
	fi
	echo
}

driver="examples/acme_fg.c --from examples/acme_charger.c --from-I include --from-I examples/include"
tree="examples/acme-phone.dts -I examples/include"

run 0 "1. The reads the driver's probe makes, interpreted from its C source" \
	"Expected: a note that the kernel headers are not here (tavik stands in for them), then
the driver's eleven reads as a plan, one line each; exit status 0." \
	plan examples/acme_fg.c -I include -I examples/include
# shellcheck disable=SC2086 # $driver and $tree are lists of arguments
run 1 "2. Both drivers' probes against the phone's tree" \
	"Expected: the gauge (tavik's readers) completes, one read a 'fallback': the tree spells
acme,term-current-microamp as acme,term-current-ua, so the driver gets its default without a
log line; the charger (the kernel's API) fails at its charge current limit, which the tree
lacks; exit status 1." \
	check $tree --from $driver
# shellcheck disable=SC2086
run 0 "3. The same with the overlay that adds both properties, as the bootloader applies it" \
	"Expected: both probes complete, every read ok; exit status 0." \
	check $tree --overlay examples/acme-phone-fix.dts --from $driver

if [ "$unexpected" -ne 0 ]; then
	echo "demo: $unexpected command(s) did not end as expected" >&2
	exit 1
fi
echo "demo: every command ended as expected"
