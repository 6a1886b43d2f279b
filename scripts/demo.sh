#!/bin/sh
# Checks the example fuel-gauge driver (examples/acme_fg.c, tavik's readers)
# and charger driver (examples/acme_charger.c, the kernel's own API) against
# the Acme Phone One tree (examples/acme-phone.dts, which #includes a .dtsi
# and a bindings header) before it boots: first the reads tavik plan finds in
# the gauge, then both probes run on the base tree, where a gauge read
# silently falls back and the charger's probe fails (exit status 1), then on
# the tree with the overlay that fixes both (exit status 0).  The demo fails
# only when a status differs.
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

driver="examples/acme_fg.c --from examples/acme_charger.c --from-I include --from-I examples/include"
tree="examples/acme-phone.dts -I examples/include"

run 0 "The reads the driver makes, found in its C source (no kernel headers needed)" \
	plan examples/acme_fg.c -I include -I examples/include
# shellcheck disable=SC2086 # $driver and $tree are lists of arguments
run 1 "Both drivers' probes run against the phone's tree (the gauge reads with tavik, the charger with the kernel's API): the gauge completes with one read falling back without a log line; the charger's probe fails, its charge current limit is missing (exit status 1)" \
	check $tree --from $driver
# shellcheck disable=SC2086
run 0 "The same with the overlay that adds both properties, as the bootloader applies it: both probes complete (exit status 0)" \
	check $tree --overlay examples/acme-phone-fix.dts --from $driver

if [ "$unexpected" -ne 0 ]; then
	echo "demo: $unexpected command(s) did not end as expected" >&2
	exit 1
fi
echo "demo: every command ended as expected"
