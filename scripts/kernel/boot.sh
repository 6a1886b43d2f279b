#!/bin/sh
# Boots an arm64 kernel on QEMU's virt board with extra device-tree nodes
# and an initramfs, and keeps what the serial console printed.
#
# usage: scripts/kernel/boot.sh IMAGE INITRD DTSI CPU OUTDIR [SECONDS]
#   IMAGE   the kernel (Debian's arm64 vmlinuz is an Image qemu accepts)
#   INITRD  a gzipped newc cpio archive whose /init does the work and
#           powers the board off
#   DTSI    nodes to add at the board's root, included as /include/ "DTSI";
#           or a whole tree (.dtb) to boot with instead of the board's own
#   CPU     the -cpu argument, e.g. cortex-a57 or max,pauth-impdef=on
#   OUTDIR  receives board.dts, board.dtb and console.log
#   SECONDS bound on the boot (default 120); a boot that outlives it fails
set -eu

[ $# -ge 5 ] || { echo "usage: $0 IMAGE INITRD DTSI CPU OUTDIR [SECONDS]" >&2; exit 2; }
image=$1 initrd=$2 dtsi=$3 cpu=$4 out=$5 seconds=${6:-120}
mkdir -p "$out"

board="-cpu $cpu -m 512 -smp 1 -nographic -nic none"

if [ "${dtsi%.dtb}" != "$dtsi" ]; then
	cp "$dtsi" "$out/board.dtb"
else
	# The board's own tree for this CPU, with the extra nodes inside its root.
	timeout 60 qemu-system-aarch64 -M virt,dumpdtb="$out/virt.dtb" $board >"$out/dumpdtb.log" 2>&1 ||
		{ cat "$out/dumpdtb.log" >&2; exit 1; }
	dtc -q -I dtb -O dts -o "$out/virt.dts" "$out/virt.dtb"
	last=$(grep -n '^};' "$out/virt.dts" | tail -n 1 | cut -d: -f1)
	[ -n "$last" ] || { echo "boot: no root node in the board's tree" >&2; exit 1; }
	{
		head -n $((last - 1)) "$out/virt.dts"
		printf '\t/include/ "%s"\n' "$(basename "$dtsi")"
		tail -n +"$last" "$out/virt.dts"
	} >"$out/board.dts"
	dtc -q -I dts -O dtb -i "$(dirname "$dtsi")" -o "$out/board.dtb" "$out/board.dts"
fi

status=0
timeout --foreground -k 5 "$seconds" qemu-system-aarch64 -M virt $board -dtb "$out/board.dtb" \
	-kernel "$image" -initrd "$initrd" -no-reboot \
	-append "console=ttyAMA0 panic=-1 loglevel=1 log_buf_len=32M" \
	</dev/null >"$out/console.log" 2>&1 || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
	echo "boot: the board did not power off within $seconds s (cpu $cpu)" >&2
	exit 1
fi
if [ "$status" -ne 0 ]; then
	echo "boot: qemu failed with status $status (cpu $cpu)" >&2
	tail -n 20 "$out/console.log" >&2
	exit 1
fi
