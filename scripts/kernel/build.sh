#!/bin/sh
# Builds tavik.ko for Debian's arm64 Linux 6.1 (fetched by fetch.sh) and
# checks its footprint; builds tavik_trace.ko (kernel/trace/) beside it.  Prints the headers folder it built against as its
# last line.
#
# usage: scripts/kernel/build.sh [DIR]   (download folder, default build/kernel)
# With TAVIK_TEST_MODULE=1 it builds the test build of tavik.ko (with the
# log mask hooks, TAVIK_TEST_HOOKS=y), tests/kernel/tavik_test.ko and
# tests/kernel/trace/tavik_trace_calls.ko.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
headers=$("$root/scripts/kernel/fetch.sh" "$@" | tail -n 1)

# tavik_make DIR [ARGS]: a module build against the headers; Kbuild's note
# that it skips BTF for want of a vmlinux is expected with headers only.
tavik_make() {
	dir=$1
	shift
	status=0
	timeout 300 make -s -C "$headers" M="$dir" ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu- \
		"$@" modules >"$dir/.build.log" 2>&1 || status=$?
	grep -v '^Skipping BTF generation' "$dir/.build.log" >&2 || true
	rm -f "$dir/.build.log"
	[ "$status" -eq 0 ] || { echo "build: make in $dir failed ($status)" >&2; exit 1; }
}

if [ "${TAVIK_TEST_MODULE:-0}" = 1 ]; then
	tavik_make "$root/kernel" TAVIK_TEST_HOOKS=y
	tavik_make "$root/tests/kernel" KBUILD_EXTRA_SYMBOLS="$root/kernel/Module.symvers"
	tavik_make "$root/tests/kernel/trace"
	"$root/scripts/kernel/footprint.sh" --test-hooks "$root/kernel/tavik.ko" >&2
else
	tavik_make "$root/kernel"
	"$root/scripts/kernel/footprint.sh" "$root/kernel/tavik.ko" >&2
fi
# tavik_trace.ko, the trace module, stands apart from tavik.ko.
tavik_make "$root/kernel/trace"
echo "$headers"
