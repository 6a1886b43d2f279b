#!/bin/sh
# Builds a small Linux 6.1 arm64 kernel for QEMU's virt board with the debug
# features (debug.config: OF_DYNAMIC, KUnit), from Debian's linux-source-6.1,
# and keeps it in the user's cache folder keyed by the source version, the
# compiler and the configuration, so that a second run builds nothing.
#
# usage: scripts/kernel/debug-kernel.sh [gcc|clang|oracle]   (default gcc)
#   gcc    aarch64-linux-gnu-gcc, with kasan.config: generic KASAN
#   clang  clang 16 with lld (LLVM=-16), with android.config: shadow call
#          stack and kCFI, as Android phone kernels are built
#   oracle aarch64-linux-gnu-gcc, with oracle.config: real drivers built in
#          with their debug info, kprobes and trace events (make kernel-oracle)
# JOBS sets make's parallelism (default: every core).  Prints, as its last
# line, the build folder (O=): arch/arm64/boot/Image, Module.symvers and
# what out-of-tree modules build against; its make-args file holds the
# make arguments they need (make -C FOLDER $(cat FOLDER/make-args) M=...).
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib.sh"
compiler=${1:-gcc}
log() { echo "debug-kernel: $*" >&2; }

case "$compiler" in
gcc)
	packages="gcc-aarch64-linux-gnu"
	make_args="ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu-"
	cc=aarch64-linux-gnu-gcc
	fragments="debug.config kasan.config"
	;;
clang)
	packages="clang-16 lld-16 llvm-16"
	make_args="ARCH=arm64 LLVM=-16"
	cc=clang-16
	fragments="debug.config android.config"
	;;
oracle)
	packages="gcc-aarch64-linux-gnu"
	make_args="ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu-"
	cc=aarch64-linux-gnu-gcc
	fragments="debug.config oracle.config"
	;;
*)
	echo "usage: $0 [gcc|clang|oracle]" >&2
	exit 2
	;;
esac
"$root/scripts/install-deps.sh" $packages bison flex bc libelf-dev libssl-dev make >&2
tree=$("$root/scripts/kernel/source.sh" | tail -n 1)

# The key: source version, compiler, and the configuration asked for.
key=$({
	$cc --version | head -n 1
	for f in $fragments; do cat "$root/scripts/kernel/$f"; done
} | sha256sum | cut -c 1-12)
out=$cache/debug-kernel-$(basename "$tree" | sed 's/^linux-source-//')-$compiler-$key
if [ -e "$out/.built" ]; then
	log "cached: $out"
	echo "$out"
	exit 0
fi

mkdir -p "$out"
kmake() { make -s -C "$tree" O="$out" $make_args "$@"; }
log "configuring ($compiler) in $out"
kmake tinyconfig >/dev/null
set --
for f in $fragments; do set -- "$@" "$root/scripts/kernel/$f"; done
"$tree/scripts/kconfig/merge_config.sh" -m -O "$out" "$out/.config" "$@" >/dev/null
kmake olddefconfig >/dev/null

# Kconfig drops what it cannot satisfy without a word: insist on every line.
missing=$(cat "$@" | grep -E '^(CONFIG_|# CONFIG_)' | while read -r line; do
	grep -qxF "$line" "$out/.config" || echo "$line"
done)
[ -z "$missing" ] || { log "not in the configured kernel:"; echo "$missing" >&2; exit 1; }

log "building Image and modules with $jobs jobs"
start=$(date +%s)
# modules_prepare writes no Module.symvers: build (the no) modules too.
status=0
kmake -j "$jobs" Image modules >"$out/build.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
	tail -n 30 "$out/build.log" >&2
	log "build failed ($status); log in $out/build.log"
	exit 1
fi
log "built in $(($(date +%s) - start)) s"
echo "$make_args" >"$out/make-args"
touch "$out/.built"
# Kernels of an older source, compiler or configuration are not used again.
for old in "$(dirname "$out")"/debug-kernel-*-"$compiler"-*; do
	[ "$old" = "$out" ] || rm -rf "$old"
done
echo "$out"
