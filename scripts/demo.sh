#!/bin/sh
# Reads the example board tree (examples/board.dts) the way its power drivers
# do, one reader at a time.  Some calls fail on purpose, to show what a driver
# sees then (result -22, tool exit status 1); the demo checks every call's
# exit status against the expected one and fails only when one differs.
#
# Usage: scripts/demo.sh [path/to/tavik]
set -eu

tool=${1:-build/tavik}
tree=$(dirname "$0")/../examples/board.dts
unexpected=0

if [ ! -x "$tool" ]; then
	echo "demo: $tool is not built (run make first)" >&2
	exit 2
fi

# show EXPECTED_STATUS WHAT READER ARGS...: runs one reader and checks its
# exit status (0 read, 1 reader failed with -22).
show() {
	expected=$1
	what=$2
	shift 2
	printf '## %s\n$ tavik read examples/board.dts %s\n' "$what" "$*"
	status=0
	"$tool" read "$tree" "$@" || status=$?
	if [ "$status" -ne "$expected" ]; then
		echo "demo: expected exit status $expected, got $status" >&2
		unexpected=$((unexpected + 1))
	fi
	echo
}

pmic=/soc/pmic@34

show 0 "The charger's battery voltage limit, one 32-bit cell" \
	u32 --node $pmic --prop vbat-max-microvolt --default 4200000
show 1 "A property the board does not set: the driver gets its fallback, and nothing is logged" \
	u32 --node $pmic --prop vbat-float-microvolt --default 4350000
show 1 "The same with debug messages switched on (log mask 0x0f)" \
	u32 --node $pmic --prop vbat-float-microvolt --default 4350000 --log-level 0x0f
show 0 "An 8-bit interrupt mask" \
	u8 --node $pmic --prop irq-mask
show 0 "Input current limits per supply type, four 32-bit cells" \
	u32_array --node $pmic --prop input-current-limits-ma --len 4
show 1 "Asking for more cells than the board has is an error line" \
	u32_array --node $pmic --prop input-current-limits-ma --len 6
show 0 "Charger register defaults, 16-bit cells" \
	u16_array --node $pmic --prop charger-regs --len 3
show 0 "The JEITA table: 15 cells, checked against at most 8 rows of 3" \
	u32_count --node $pmic --prop jeita-table --row 8 --col 3
show 0 "The supply names, counted" \
	count_strings --node $pmic --prop supply-names --row 4 --col 1
show 0 "The fuel gauge found by its compatible string; the second cell name, as JSON" \
	string_index_compatible --compatible acme,fg --prop cell-names --index 1 --json
show 0 "The fuel gauge's battery id" \
	string_compatible --compatible acme,fg --prop battery-id
show 0 "An integer written as hex text, converted as kstrtoint does" \
	str2int_compatible --compatible acme,charger --prop recharge-offset-mv
show 1 "A text that is not a number: the fallback is stored and an error line logged" \
	str2int_compatible --compatible acme,charger --prop broken-offset --default 50 --tag acme-chg
show 0 "The thermal foldback table, integers written as text, 3 rows of 2" \
	string_array_compatible --compatible acme,charger --prop thermal-foldback --row 3 --col 2
show 1 "No node carries this compatible string" \
	u32_compatible --compatible acme,pmic-b99 --prop vbat-max-microvolt --default 4200000

if [ "$unexpected" -ne 0 ]; then
	echo "demo: $unexpected call(s) did not end as expected" >&2
	exit 1
fi
echo "demo: every call ended as expected"
