#!/bin/sh
# The in-kernel conformance run: builds tavik.ko and tavik_test.ko for
# Debian's arm64 Linux 6.1, boots that kernel under QEMU with the case
# fixtures and a subtree generated from a seed added to the board's device
# tree, runs the case table and the calls generated from the same seed
# inside the kernel, and compares the kernel's transcript with the host's,
# once on a plain Cortex-A57 and once on a CPU with pointer authentication.
# Also compiles the module's C++ with clang and the Android kernel flags,
# and checks the host's run of every row against the table's expectations.
#
# usage: [SEED=n] [CALLS=n] scripts/kernel/test.sh [HOST_BUILD]
#   HOST_BUILD the host build folder, default build; it must hold
#              tavik_transcript, tavik_gen_dtsi and tests/cases/case_table_test
#   SEED       the generator's seed (default 1); CALLS the number of
#              generated calls (default 10000, 0 for the table alone; the
#              board's 32 MB kernel log holds about 130,000)
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
host_build=$(cd "${1:-$root/build}" && pwd)
work=$host_build/kernel
seed=${SEED:-1}
calls=${CALLS:-10000}
step() { echo "== $*"; }
case "$seed$calls" in *[!0-9]*)
	echo "run: SEED and CALLS must be decimal numbers" >&2
	exit 2
	;;
esac

# The trace's check is a Python script.
"$root/scripts/install-deps.sh" python3 >&2

step "tavik.ko and tavik_test.ko"
headers=$(TAVIK_TEST_MODULE=1 timeout 1800 "$root/scripts/kernel/build.sh" "$work" | tail -n 1)

# gpio_keys.ko built from Linux 6.1's own source against the same headers,
# with its debug info kept: the boot with pointer authentication loads it in
# place of Debian's, and the trace's callers are resolved to its lines.
step "gpio_keys.ko from the 6.1 source, with debug info"
tree=$("$root/scripts/kernel/source.sh" | tail -n 1)
keys=$work/gpio_keys
rm -rf "$keys"
mkdir -p "$keys"
cp "$tree/drivers/input/keyboard/gpio_keys.c" "$keys/"
echo 'obj-m += gpio_keys.o' >"$keys/Kbuild"
timeout 300 make -s -C "$headers" M="$keys" ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu- modules \
	2>&1 | { grep -v '^Skipping BTF generation' >&2 || true; }
[ -f "$keys/gpio_keys.ko" ] || { echo "run: gpio_keys.ko did not build from $tree" >&2; exit 1; }

step "clang with the Android kernel flags"
timeout 900 "$root/scripts/kernel/clang.sh" "$work/clang"

step "generated subtree and calls (seed $seed, $calls calls)"
# The board gets tests.dtsi: the case fixtures and the generated subtree.
# The host reads the same two inside a root of its own.
gen=$work/gen
rm -rf "$gen"
mkdir -p "$gen"
cp "$root/tests/fixtures/cases.dtsi" "$gen/"
"$host_build/tavik_gen_dtsi" "$seed" >"$gen/generated.dtsi"
printf '/include/ "cases.dtsi"\n/include/ "generated.dtsi"\n' >"$gen/tests.dtsi"
printf '/dts-v1/;\n/ {\n\t/include/ "tests.dtsi"\n};\n' >"$gen/host.dts"
# The board also gets the node the trace module's own calls read.
cp "$root/tests/fixtures/trace.dtsi" "$gen/"
printf '/include/ "tests.dtsi"\n/include/ "trace.dtsi"\n' >"$gen/board.dtsi"
dtc -q -I dts -O dtb -i "$gen" -o "$gen/host.dtb" "$gen/host.dts"

step "host transcript"
timeout 120 "$host_build/tavik_transcript" "$gen/host.dtb" "$seed" "$calls" >"$work/host.txt"
# The transcripts prove that the kernel does what the host does; the host's
# own check of every row against the table's expectations (result, buffer,
# string slot, log records) proves that this is what the table asks for.
# Rows that miss it count as failed below.
status=0
timeout 60 "$host_build/tests/cases/case_table_test" --gtest_filter='rows/*' --gtest_brief=1 \
	>"$work/expectations.log" 2>&1 || status=$?
grep -q '^\[==========\]' "$work/expectations.log" ||
	{ cat "$work/expectations.log" >&2; echo "run: case_table_test did not run" >&2; exit 1; }
sed -n 's|^\[  FAILED  \] rows/case_table\.row/\([0-9]*\)_.*|\1|p' "$work/expectations.log" |
	sort -un >"$work/expectations-failed.txt"
[ "$status" -eq 0 ] || [ -s "$work/expectations-failed.txt" ] ||
	{ cat "$work/expectations.log" >&2; exit 1; }

step "initramfs"
rm -rf "$work/initramfs"
mkdir -p "$work/initramfs/bin" "$work/initramfs/dev"
cp "$work/busybox.bin" "$work/initramfs/bin/busybox"
cp "$root/tests/kernel/init.sh" "$work/initramfs/init"
# The trace module, and a real driver of Debian's own for it to trace.
release=$(ls "$work/image/lib/modules" | head -n 1)
gpio_keys=$work/image/lib/modules/$release/kernel/drivers/input/keyboard/gpio_keys.ko
[ -f "$gpio_keys" ] || { echo "run: Debian's kernel $release has no gpio_keys.ko" >&2; exit 1; }
cp "$root/tests/kernel/init-lib.sh" "$root/kernel/tavik.ko" "$root/tests/kernel/tavik_test.ko" \
	"$root/kernel/trace/tavik_trace.ko" "$root/tests/kernel/trace/tavik_trace_calls.ko" \
	"$gpio_keys" "$work/initramfs/"
cp "$keys/gpio_keys.ko" "$work/initramfs/gpio_keys-source.ko"
echo "gen_seed=$seed gen_calls=$calls" >"$work/initramfs/gen_args"
# Without a /dev/console node the kernel starts /init with no console; the
# init script reopens it from devtmpfs, so the node only spares a warning.
mknod -m 600 "$work/initramfs/dev/console" c 5 1 2>/dev/null || true
(cd "$work/initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.cpio.gz"

transcripts=""
for cpu in cortex-a57 max,pauth-impdef=on; do
	out=$work/run-$(echo "$cpu" | sed 's/,.*//; s/^max$/max-pauth/')
	step "boot ($cpu)"
	rm -rf "$out"
	started=$(date +%s)
	"$root/scripts/kernel/boot.sh" "$work/Image" "$work/initramfs.cpio.gz" \
		"$gen/board.dtsi" "$cpu" "$out" 300
	echo "booted, ran and powered off in $(($(date +%s) - started)) s"
	tr -d '\r' <"$out/console.log" >"$out/console.txt"
	if grep -q '^@@tavik-fail' "$out/console.txt"; then
		grep '^@@tavik-fail' "$out/console.txt" >&2
		exit 1
	fi
	grep -q '^@@tavik-transcript-end' "$out/console.txt" || {
		echo "run: no complete transcript on the console ($cpu); see $out/console.txt" >&2
		exit 1
	}
	# The log between the markers (kept as dmesg.txt), timestamps dropped,
	# kept to the test's own lines and the error-level lines of tavik and of
	# the kernel's OF code.
	sed -n '/^@@tavik-transcript-begin/,/^@@tavik-transcript-end/p' "$out/console.txt" |
		sed -e '1d' -e '$d' | base64 -d | gunzip >"$out/dmesg.txt" || {
		echo "run: the log on the console does not decode ($cpu); see $out/console.txt" >&2
		exit 1
	}
	sed -E 's/^(<[0-9]+>)\[ *[0-9]+\.[0-9]+\] /\1/' "$out/dmesg.txt" |
		grep -E '^<6>tavik-test: |^<3>\[[ED]/tavik\] |^<3>OF: ' >"$out/transcript.txt" || true
	transcripts="$transcripts $out/transcript.txt"
	# What tavik_trace.ko recorded: gpio_keys' probe and tavik's readers.
	sed -n '/^@@tavik-trace-begin/,/^@@tavik-trace-end/p' "$out/console.txt" |
		sed -e '1d' -e '$d' | base64 -d | gunzip >"$out/trace.txt" || {
		echo "run: the trace on the console does not decode ($cpu); see $out/console.txt" >&2
		exit 1
	}
	missed=$(sed -n 's/^@@tavik-trace-missed //p' "$out/console.txt")
	source_keys=-
	case $cpu in max*) source_keys="$keys/gpio_keys.ko:$keys/gpio_keys.c" ;; esac
	python3 "$root/scripts/kernel/trace_check.py" "$out/trace.txt" "$out/board.dtb" \
		"$out/transcript.txt" "$out/dmesg.txt" "$root/tests/kernel/trace/tavik_trace_calls.ko" \
		"$source_keys" "$release" "$missed"
done

step "compare (seed $seed; again with: make kernel-test SEED=$seed)"
"$root/scripts/kernel/compare.sh" -x "$work/expectations-failed.txt" "$work/host.txt" $transcripts
