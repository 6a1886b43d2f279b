#!/bin/sh
# Builds tavik.ko for Debian's arm64 Linux 6.1 (fetched by fetch.sh) and
# checks its footprint.  Prints the headers folder it built against as its
# last line.
#
# usage: scripts/kernel/build.sh [DIR]   (download folder, default build/kernel)
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
headers=$("$root/scripts/kernel/fetch.sh" "$@" | tail -n 1)

timeout 300 make -s -C "$headers" M="$root/kernel" ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu- \
	modules >&2
"$root/scripts/kernel/footprint.sh" "$root/kernel/tavik.ko" >&2
echo "$headers"
