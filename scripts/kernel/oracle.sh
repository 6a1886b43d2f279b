#!/bin/sh
# The oracle: real Linux 6.1 drivers, built into a kernel of our own
# (debug-kernel.sh oracle), run under QEMU's virt board on nodes assembled
# from real arm64 boards, their reads traced by tavik_trace.ko, and compared
# with `tavik check` on the same tree.
#
# usage: scripts/kernel/oracle.sh TAVIK WORK [--ci] [DRIVER...]
#   TAVIK   the host tool (build/tavik)
#   WORK    output folder (make kernel-oracle: build/oracle): runs/NNNN/ each hold
#           board.dts/.dtb, run.json (driver, board, variant), boot/console.log
#           and trace.txt
#   --ci    the subset CI runs: the drivers marked ci in tests/oracle/drivers.yaml,
#           one board each and a few variants
#   DRIVER  only these drivers (names of tests/oracle/drivers.yaml)
# JOBS sets the kernel build's parallelism and how many boards boot at once;
# TRACE_SOURCE the folder tavik_trace.ko is built from (default kernel/trace).
# Prints one line per disagreement the known-gaps file does not list, one
# line per driver and a summary; exits 1 on any such disagreement.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib.sh"
[ $# -ge 2 ] || { echo "usage: $0 TAVIK WORK [--ci] [DRIVER...]" >&2; exit 2; }
tavik=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$2
shift 2
ci=""
[ "${1:-}" = --ci ] && { ci=--ci; shift; }
step() { echo "== $*"; }
python=/usr/bin/python3

"$root/scripts/install-deps.sh" python3-libfdt python3-yaml device-tree-compiler cpio gzip >&2
step "oracle kernel"
kernel=$("$root/scripts/kernel/debug-kernel.sh" oracle | tail -n 1)
tree=$("$root/scripts/kernel/source.sh" | tail -n 1)
if [ ! -e "$kernel/compile_commands.json" ]; then
	python3 "$tree/scripts/clang-tools/gen_compile_commands.py" -d "$kernel" \
		-o "$kernel/compile_commands.json.new"
	mv "$kernel/compile_commands.json.new" "$kernel/compile_commands.json"
fi

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
downloads=$root/build/kernel
"$root/scripts/kernel/fetch.sh" "$downloads" >/dev/null

# kmodule DIR: an out-of-tree module build against the oracle kernel.
kmodule() {
	status=0
	timeout 600 make -C "$kernel" $(cat "$kernel/make-args") M="$1" modules >"$1/build.log" 2>&1 ||
		status=$?
	[ "$status" -eq 0 ] || { cat "$1/build.log" >&2; echo "oracle: module build in $1 failed" >&2; exit 1; }
}
step "test bus module"
mkdir -p "$work/bus"
cp "$root"/tests/oracle/bus/Kbuild "$root"/tests/oracle/bus/*.c "$work/bus/"
kmodule "$work/bus"
trace_ko=""
trace_source=${TRACE_SOURCE:-$root/kernel/trace}
if [ -e "$trace_source/Kbuild" ]; then
	step "tavik_trace.ko"
	mkdir -p "$work/trace"
	cp "$trace_source"/Kbuild "$trace_source"/*.[ch] "$work/trace/"
	kmodule "$work/trace"
	trace_ko="file /tavik_trace.ko $work/trace/tavik_trace.ko 0644 0 0"
else
	echo "oracle: no tavik_trace.ko in this tree: probe results from the driver core only"
fi
cat >"$work/initramfs.list" <<LIST
dir /dev 0755 0 0
nod /dev/console 0600 0 0 c 5 1
dir /bin 0755 0 0
file /bin/busybox $downloads/busybox.bin 0755 0 0
file /init $root/tests/oracle/init.sh 0755 0 0
file /init-lib.sh $root/tests/kernel/init-lib.sh 0644 0 0
file /oracle_bus.ko $work/bus/oracle_bus.ko 0644 0 0
$trace_ko
LIST
"$kernel/usr/gen_init_cpio" "$work/initramfs.list" | gzip -1 >"$work/initramfs.cpio.gz"

step "boards"
boards=$cache/oracle-boards-$(basename "$tree" | sed 's/^linux-source-//')
if [ ! -e "$boards/.compiled" ]; then
	rm -rf "$boards"
	mkdir -p "$boards"
	# Each board as the kernel build compiles it: cpp, then dtc; a board
	# that does not build is left out.
	find "$tree/arch/arm64/boot/dts" -name '*.dts' | sort |
		xargs -P "$jobs" -n 1 sh -c 'name=$(echo "${3#$1/arch/arm64/boot/dts/}" | tr / _)
			cpp -nostdinc -I "$1/scripts/dtc/include-prefixes" -undef -D__DTS__ \
				-x assembler-with-cpp -o "$2/$name.pre" "$3" 2>/dev/null &&
			dtc -q -O dtb -b 0 -i "$(dirname "$3")" -o "$2/${name%.dts}.dtb" "$2/$name.pre" \
				2>/dev/null
			rm -f "$2/$name.pre"' sh "$tree" "$boards"
	ls "$boards" | grep -q '\.dtb$' || { echo "oracle: no board of $tree compiled" >&2; exit 1; }
	touch "$boards/.compiled"
fi
echo "$(ls "$boards" | grep -c '\.dtb$') boards compiled"
mkdir -p "$work/binding"
for dts in "$root"/tests/oracle/trees/*.dts; do
	dtc -q -O dtb -o "$work/binding/$(basename "${dts%.dts}").dtb" "$dts"
done
timeout 60 qemu-system-aarch64 -M virt,dumpdtb="$work/virt.dtb" -cpu cortex-a57 -m 512 -smp 1 \
	-nographic -nic none >/dev/null 2>&1

step "trees and variants"
common="--tavik $tavik --linux $tree --kbuild $kernel --drivers $root/tests/oracle/drivers.yaml --out $work"
# shellcheck disable=SC2086 # $common and $ci are lists of arguments
$python "$root/scripts/kernel/oracle.py" prepare $common --boards "$boards" \
	--binding-trees "$work/binding" --virt "$work/virt.dtb" $ci ${1:+--only "$@"}

step "boots ($jobs at once)"
start=$(date +%s)
xargs -r -P "$jobs" -n 1 sh -c '"$1/scripts/kernel/boot.sh" "$2" "$3" "$4/board.dtb" cortex-a57 \
	"$4/boot" 60 >"$4/boot.log" 2>&1 || echo "oracle: the boot of $4 failed: $(tail -n 1 "$4/boot.log")"' \
	sh "$root" "$kernel/arch/arm64/boot/Image" "$work/initramfs.cpio.gz" <"$work/runs.txt"
echo "$(wc -l <"$work/runs.txt") boots in $(($(date +%s) - start)) s"

step "comparison"
trace=""
[ -n "$trace_ko" ] && "$tavik" check --help | grep -q -- '--trace' && trace=--trace
# shellcheck disable=SC2086 # $common and $trace are lists of arguments
$python "$root/scripts/kernel/oracle.py" compare $common --gaps "$root/tests/oracle/known-gaps.txt" \
	--vmlinux "$kernel/vmlinux" --jobs "$jobs" $trace
