#!/bin/sh
# The arm64 figures of the benchmark: builds tavik.ko and the plain-C
# reference with gcc (Debian's 6.1 flags, as `make kernel` builds) and with
# clang 16 (the same kernel flags plus Android's shadow call stack and kCFI),
# lays each out at fixed addresses and hands them to the instruction counter.
#
# usage: scripts/bench/arm64.sh BUILD OUT
#   BUILD  the host build folder (holds bench/arm64_cost)
#   OUT    the JSON file of figures to write
set -eu

[ $# -eq 2 ] || { echo "usage: $0 BUILD OUT" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib.sh"
build=$(cd "$1" && pwd)
out=$2
work=$build/bench/arm64
mkdir -p "$work"

"$root/scripts/install-deps.sh" clang-16 >&2
headers=$("$root/scripts/kernel/fetch.sh" "$build/kernel" | tail -n 1)

# Kbuild reads the compiler's identity from the headers' configuration: a
# clang build overrides the gcc-only parts of it.
clang_vars="CC=clang-16 CONFIG_CC_IS_GCC= CONFIG_CC_IS_CLANG=y CONFIG_GCC_VERSION=0
CONFIG_CLANG_VERSION=$(clang-16 -dumpversion | awk -F. '{ printf "%d%02d%02d", $1, $2, $3 }')
CONFIG_CC_IMPLICIT_FALLTHROUGH=-Wimplicit-fallthrough"

# module COMPILER NAME SOURCES...: builds the module NAME from SOURCES in its
# own folder with the kernel's flags (and -fstack-usage, which only writes
# .su files) and links it into NAME.elf.
module() {
	compiler=$1 name=$2
	shift 2
	dir=$work/$compiler/$name
	rm -rf "$dir"
	mkdir -p "$dir"
	cp "$@" "$dir/"
	if [ "$compiler" = clang ]; then
		vars=$clang_vars kcflags="$(android_flags) -fstack-usage"
	else
		vars="" kcflags=-fstack-usage
	fi
	# shellcheck disable=SC2086 # $vars is a list of assignments
	timeout 300 make -s -C "$headers" M="$dir" ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu- \
		TAVIK_ROOT="$root" $vars KCFLAGS="$kcflags" modules >"$dir/build.log" 2>&1 ||
		{ cat "$dir/build.log" >&2; echo "bench: building $name with $compiler failed" >&2; exit 1; }
	aarch64-linux-gnu-ld --no-warn-rwx-segments -o "$dir/$name.elf" -T "$root/bench/arm64/image.lds" "$dir/$name.ko" ||
		{ echo "bench: $name ($compiler) calls something that is not a kernel service" >&2; exit 1; }
}

args=""
for compiler in gcc clang; do
	echo "bench: building tavik.ko and the reference with $compiler" >&2
	module "$compiler" tavik "$root"/kernel/Kbuild "$root"/kernel/Kconfig "$root"/kernel/cxx.mk \
		"$root"/kernel/exports.c
	module "$compiler" tavik_reference "$root"/bench/reference/Kbuild \
		"$root"/bench/reference/tavik_reference.c
	args="$args --build $compiler:$work/$compiler"
done
# shellcheck disable=SC2086 # $args is a list of options
"$build/bench/arm64_cost" $args --output "$out"
