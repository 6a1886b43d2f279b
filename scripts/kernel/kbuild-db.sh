#!/bin/sh
# Prepares a Linux 6.1 arm64 build folder whose compile database lets
# `tavik plan/check -p FOLDER` parse real drivers with the kernel's own flags:
# `make ARCH=arm64 LLVM=1 O=FOLDER defconfig prepare`, then the objects of
# the drivers asked for, then the kernel's
# scripts/clang-tools/gen_compile_commands.py over the folder.
#
# usage: scripts/kernel/kbuild-db.sh [DRIVER.o...]
#   DRIVER.o   objects to build, relative to the tree (default: every driver
#              the real-driver tests read, and the MFD driver whose cells one
#              of them is)
# JOBS sets make's parallelism (default: every core).  Prints, as its last
# line, the build folder (its compile_commands.json names sources relative
# to "directory", as the kernel writes them; the tree itself is the shared
# source tree of source.sh, printed on the line before).
# The folder stays in the user's cache, keyed by the source's version, so a
# second run builds only objects it has not built before.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib.sh"
log() { echo "kbuild-db: $*" >&2; }
die() { log "$*"; exit 1; }

[ $# -gt 0 ] || set -- drivers/power/supply/sc27xx_fuel_gauge.o \
	drivers/power/supply/max17042_battery.o drivers/power/supply/bq25890_charger.o \
	drivers/power/supply/cw2015_battery.o drivers/power/supply/rk817_charger.o \
	drivers/power/supply/sbs-battery.o drivers/mfd/rk808.o \
	drivers/power/supply/bq24735-charger.o drivers/power/reset/syscon-reboot.o \
	drivers/input/keyboard/gpio_keys.o
for object; do
	case "$object" in
	-* | /* | *..* | *[!A-Za-z0-9_./-]* | *[!o] | *[!.]o) die "not an object of the tree: $object" ;;
	esac
done

"$root/scripts/install-deps.sh" make clang lld llvm bison flex bc perl python3 libssl-dev \
	libelf-dev >&2
tree=$("$root/scripts/kernel/source.sh" | tail -n 1)

mkdir -p "$cache"
out=$cache/kbuild-db-$(basename "$tree" | sed 's/^linux-source-//')
exec 9>"$out.lock"
flock 9

kmake() { make -s -C "$tree" O="$out" ARCH=arm64 LLVM=1 "$@"; }
if [ ! -e "$out/.prepared" ]; then
	log "configuring (arm64 defconfig, LLVM=1) and preparing $out"
	rm -rf "$out"
	mkdir -p "$out"
	start=$(date +%s)
	kmake defconfig >/dev/null
	status=0
	kmake -j "$jobs" prepare >"$out/prepare.log" 2>&1 || status=$?
	[ "$status" -eq 0 ] || { tail -n 30 "$out/prepare.log" >&2; die "prepare failed ($status)"; }
	touch "$out/.prepared"
	log "prepared in $(($(date +%s) - start)) s"
fi

start=$(date +%s)
status=0
kmake -j "$jobs" "$@" >"$out/objects.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { tail -n 30 "$out/objects.log" >&2; die "building $* failed ($status)"; }
python3 "$tree/scripts/clang-tools/gen_compile_commands.py" -d "$out" \
	-o "$out/compile_commands.json.new"
mv -f "$out/compile_commands.json.new" "$out/compile_commands.json"
for object; do
	grep -q "\"file\": \"\(.*/\)\{0,1\}${object%.o}\.c\"" "$out/compile_commands.json" ||
		die "the database has no entry for ${object%.o}.c"
done
log "$# objects and the database in $(($(date +%s) - start)) s"
echo "$tree"
echo "$out"
