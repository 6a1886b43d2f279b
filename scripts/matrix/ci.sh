#!/bin/sh
# A small matrix for CI: two real Linux 6.1 drivers (sbs-battery.c and
# cw2015_battery.c, read without the kernel's headers) over the rockchip,
# nvidia and mediatek arm64 boards, then its JUnit and SARIF files checked
# by real parsers (scripts/matrix/check-reports.py).  The tegra132-norrin
# outlier must be among the findings, and the battery properties the
# findings know must be those Linux 6.1's power-supply core reads.
#
# usage: scripts/matrix/ci.sh [path/to/tavik]      (JOBS=N: boards at once)
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${1:-$root/build/tavik}
jobs=${JOBS:-$(nproc)}
"$root/scripts/install-deps.sh" python3-junitparser python3-jsonschema >&2
schema=$("$root/scripts/matrix/sarif-schema.sh")
[ -s "$schema" ] || { echo "matrix-ci: no SARIF schema" >&2; exit 1; }
linux=$("$root/scripts/kernel/source.sh" | tail -n 1)
out=$(cd "$(dirname "$tool")" && pwd)/matrix-ci
mkdir -p "$out"

start=$(date +%s)
status=0
"$tool" check -j "$jobs" -I "$linux/scripts/dtc/include-prefixes" \
	--boards "$linux/arch/arm64/boot/dts/rockchip" \
	--boards "$linux/arch/arm64/boot/dts/nvidia" \
	--boards "$linux/arch/arm64/boot/dts/mediatek" \
	--from "$linux/drivers/power/supply/sbs-battery.c" \
	--from "$linux/drivers/power/supply/cw2015_battery.c" \
	--junit "$out/matrix.xml" --sarif "$out/matrix.sarif" >"$out/matrix.txt" 2>"$out/matrix.err" ||
	status=$?
tail -n 1 "$out/matrix.txt"
echo "matrix-ci: $(($(date +%s) - start)) s with $jobs jobs, exit status $status" >&2
[ "$status" -le 1 ] || { cat "$out/matrix.err" >&2; exit 1; }
# Standard error is not a terminal here: no progress line may reach the log.
if grep -q 'boards,' "$out/matrix.err"; then
	echo "matrix-ci: a progress line reached a file" >&2
	exit 1
fi
grep -q "outlier: .*sbs,poll-retry-count.* is 10 here" "$out/matrix.txt" ||
	{ echo "matrix-ci: the tegra132-norrin outlier is missing" >&2; exit 1; }
/usr/bin/python3 "$root/scripts/matrix/check-reports.py" "$out/matrix.xml" "$out/matrix.sarif" "$schema"
# The battery properties the findings know are Linux 6.1's own.
/usr/bin/python3 "$root/scripts/matrix/battery-properties.py" "$root/tools/matrix/findings.cpp" "$linux"
