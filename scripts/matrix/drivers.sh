#!/bin/sh
# Lists the drivers the audit checks, relative to the Linux tree LINUX: every
# .c of drivers/power/supply with an of_device_id table, or whose platform
# driver's name an MFD core in drivers/mfd names (an MFD cell).
#
# usage: scripts/matrix/drivers.sh LINUX
set -eu

linux=$1
supply=drivers/power/supply
for file in "$linux/$supply"/*.c; do
	if grep -q 'of_device_id' "$file"; then
		echo "$supply/$(basename "$file")"
		continue
	fi
	grep -q 'struct platform_driver' "$file" || continue
	name=$(grep -A10 'struct platform_driver' "$file" |
		sed -n 's/.*\.name[[:space:]]*=[[:space:]]*"\([^"]*\)".*/\1/p' | head -n 1)
	if [ -n "$name" ] && grep -qF "\"$name\"" "$linux"/drivers/mfd/*.c; then
		echo "$supply/$(basename "$file")"
	fi
done
