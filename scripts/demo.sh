#!/bin/sh
# Checks the example fuel-gauge driver (examples/acme_fg.c) against the Acme
# Phone One tree (examples/acme-phone.dts, which #includes a .dtsi and a
# bindings header) before it boots: first the reads tavik plan finds in the
# driver, then every read run on the base tree, where one read silently falls
# back to its default (exit status 1), then on the tree with the overlay that
# fixes it (exit status 0).  The demo fails only when a status differs.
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

# run EXPECTED_STATUS WHAT ARGS...: runs tavik with ARGS, shows the command
# and checks its exit status.
run() {
	expected=$1
	what=$2
	shift 2
	printf '## %s\n$ tavik %s\n' "$what" "$*"
	status=0
	"$tool" "$@" 2>&1 || status=$?
	if [ "$status" -ne "$expected" ]; then
		echo "demo: expected exit status $expected, got $status" >&2
		unexpected=$((unexpected + 1))
	fi
	echo
}

driver="examples/acme_fg.c --from-I include --from-I examples/include"
tree="examples/acme-phone.dts -I examples/include"

run 0 "The reads the driver makes, found in its C source (no kernel headers needed)" \
	plan examples/acme_fg.c -I include -I examples/include
# shellcheck disable=SC2086 # $driver and $tree are lists of arguments
run 1 "The driver against the phone's tree: one read falls back without a log line" \
	check $tree --from $driver
# shellcheck disable=SC2086
run 0 "The same with the overlay that fixes the property, as the bootloader applies it" \
	check $tree --overlay examples/acme-phone-fix.dts --from $driver

if [ "$unexpected" -ne 0 ]; then
	echo "demo: $unexpected command(s) did not end as expected" >&2
	exit 1
fi
echo "demo: every command ended as expected"
