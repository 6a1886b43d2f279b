#!/bin/sh
# Builds tavik_trace.ko (kernel/trace/) against a Linux 6.1 build folder
# into a folder of its own, so that one checkout builds it for several
# kernels at once (Debian's headers, our debug kernels).  The kernel must
# have kprobes, kretprobes and event tracing; without them it says so and
# builds nothing.
#
# usage: scripts/kernel/trace-build.sh KERNEL_BUILD_DIR OUT_DIR [MAKE_ARG...]
#   KERNEL_BUILD_DIR  a configured, built kernel folder (or a headers
#                     package); a make-args file there (as our debug kernels
#                     keep) gives the make arguments it was built with
#   OUT_DIR           receives tavik_trace.ko
#   MAKE_ARG          more arguments (default ARCH=arm64
#                     CROSS_COMPILE=aarch64-linux-gnu- without a make-args)
# Prints the module's path as its last line.
set -eu

[ $# -ge 2 ] || { echo "usage: $0 KERNEL_BUILD_DIR OUT_DIR [MAKE_ARG...]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
kernel=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
shift 2

[ -f "$kernel/.config" ] || { echo "trace-build: $kernel has no .config" >&2; exit 1; }
for option in KPROBES KRETPROBES EVENT_TRACING; do
	grep -qx "CONFIG_$option=y" "$kernel/.config" ||
		{ echo "trace-build: $kernel lacks CONFIG_$option: tavik_trace.ko cannot work there" >&2; exit 1; }
done

if [ -f "$kernel/make-args" ]; then
	args=$(cat "$kernel/make-args")
else
	args="ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu-"
fi
cp "$root"/kernel/trace/Kbuild "$root"/kernel/trace/*.c "$root"/kernel/trace/*.h "$out/"
rm -f "$out"/*.mod.c
status=0
# shellcheck disable=SC2086 # the kernel's make arguments, one word each
timeout 600 make -s -C "$kernel" M="$out" $args "$@" modules >"$out/build.log" 2>&1 || status=$?
grep -v '^Skipping BTF generation' "$out/build.log" >&2 || true
[ "$status" -eq 0 ] || { echo "trace-build: make against $kernel failed ($status)" >&2; exit 1; }
echo "$out/tavik_trace.ko"
