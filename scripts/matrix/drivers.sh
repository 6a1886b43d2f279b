#!/bin/sh
# Lists the drivers the audit checks, relative to the Linux tree LINUX: every
# .c of the power drivers' folders (drivers/power/supply, drivers/power/reset,
# drivers/regulator and drivers/mfd, or the FOLDERs given) with an
# of_device_id table, or whose platform driver's name an MFD core in
# drivers/mfd names (an MFD cell), and that registers a platform, i2c or spi
# driver.
#
# usage: scripts/matrix/drivers.sh LINUX [FOLDER...]
set -eu

linux=$1
shift
[ $# -gt 0 ] || set -- drivers/power/supply drivers/power/reset drivers/regulator drivers/mfd
for folder in "$@"; do
	[ -d "$linux/$folder" ] || { echo "drivers: no folder $folder in $linux" >&2; exit 1; }
	for file in "$linux/$folder"/*.c; do
		# Drivers of other buses (w1, spmi, serdev, sunxi-rsb) and MFD cores
		# that another file registers: what tavik check cannot bind is not
		# given (it would stop the run); a core is still found through the
		# files that call into it.
		grep -Eq 'struct (platform|i2c|spi)_driver' "$file" || continue
		if grep -q 'of_device_id' "$file"; then
			echo "$folder/$(basename "$file")"
			continue
		fi
		grep -q 'struct platform_driver' "$file" || continue
		name=$(grep -A10 'struct platform_driver' "$file" |
			sed -n 's/.*\.name[[:space:]]*=[[:space:]]*"\([^"]*\)".*/\1/p' | head -n 1)
		if [ -n "$name" ] && grep -qF "\"$name\"" "$linux"/drivers/mfd/*.c; then
			echo "$folder/$(basename "$file")"
		fi
	done
done
