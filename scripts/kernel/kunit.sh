#!/bin/sh
# The KUnit run: for each debug kernel (scripts/kernel/debug-kernel.sh: gcc
# with KASAN, clang with the shadow call stack and kCFI) builds a test build
# of tavik.ko (TAVIK_TEST_HOOKS=y: the log mask hooks) and tavik_kunit.ko
# against it, boots it under QEMU with the case fixtures in
# the board's device tree, and prints the suite's KTAP results.  A run fails
# on any failed row, on a row missing from the results, and on a kernel log
# that shows a KASAN report, a bad node release or any other kernel error.
# The clang tavik.ko also passes the footprint gates.  After the suites the
# module makes the kernel API calls generated from KAPI_SEED on the subtree
# of that seed (tavik_kapi_gen), and each kernel's transcript of them is
# compared line by line with the host model's (compare.sh).
#
# usage: [HOST_BUILD=dir] [KAPI_SEED=n] [KAPI_CALLS=n] scripts/kernel/kunit.sh [WORK] [gcc|clang...]
#   WORK  output folder (default build/kernel-debug); each kernel's
#         modules, console.txt, log.txt and results.ktap under WORK/<compiler>
#   HOST_BUILD  the host build holding tavik_kapi_gen (default build)
#   KAPI_SEED   the generated calls' seed (default 1); KAPI_CALLS how many
#               (default 10000; 0 for none)
# The last line reads "N passed, M failed" over the rows of every suite
# (each suite's own line above it); a row passes when it passes in every
# kernel.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "${1:-$root/build/kernel-debug}"
work=$(cd "${1:-$root/build/kernel-debug}" && pwd)
[ $# -gt 0 ] && shift
compilers=${*:-gcc clang}
host_build=$(cd "${HOST_BUILD:-$root/build}" && pwd)
kapi_seed=${KAPI_SEED:-1}
kapi_calls=${KAPI_CALLS:-10000}
step() { echo "== $*"; }
problems=0
case "$kapi_seed$kapi_calls" in *[!0-9]*)
	echo "run: KAPI_SEED and KAPI_CALLS must be decimal numbers" >&2
	exit 2
	;;
esac

# busybox-static for arm64, shared with the Debian kernel run's downloads.
downloads=$(dirname "$work")/kernel
"$root/scripts/kernel/fetch.sh" "$downloads" >/dev/null

# kmodule KERNEL DIR [ARGS]: an out-of-tree module build against KERNEL.
kmodule() {
	kernel=$1 module=$2 status=0
	shift 2
	timeout 600 make -C "$kernel" $(cat "$kernel/make-args") M="$module" TAVIK_ROOT="$root" \
		"$@" modules >"$module/build.log" 2>&1 || status=$?
	[ "$status" -eq 0 ] ||
		{ cat "$module/build.log" >&2; echo "run: module build in $module failed" >&2; exit 1; }
}

# initramfs KERNEL DIR: DIR/initramfs.cpio.gz with busybox, /init and both modules.
initramfs() {
	kernel=$1 build=$2
	cat >"$build/initramfs.list" <<-LIST
		dir /dev 0755 0 0
		nod /dev/console 0600 0 0 c 5 1
		dir /bin 0755 0 0
		file /bin/busybox $downloads/busybox.bin 0755 0 0
		file /init $root/tests/kunit/init.sh 0755 0 0
		file /init-lib.sh $root/tests/kernel/init-lib.sh 0644 0 0
		file /tavik.ko $build/tavik/tavik.ko 0644 0 0
		file /tavik_kunit.ko $build/kunit/tavik_kunit.ko 0644 0 0
		file /kunit_args $work/kunit_args 0644 0 0
	LIST
	"$kernel/usr/gen_init_cpio" "$build/initramfs.list" | gzip -1 >"$build/initramfs.cpio.gz"
}

# results DIR: the suite's KTAP into DIR/results.ktap and each row's
# "<index> ok|fail" into DIR/rows.txt; fails on kernel errors in the log.
results() {
	run=$1
	tr -d '\r' <"$run/boot/console.log" >"$run/console.txt"
	if grep '^@@tavik-fail' "$run/console.txt" >&2; then
		problems=$((problems + 1))
		return
	fi
	sed -n '/^@@tavik-log-begin$/,/^@@tavik-log-end$/p' "$run/console.txt" | sed '1d;$d' >"$run/log.txt"
	if ! grep -q '^@@tavik-log-end$' "$run/console.txt"; then
		echo "run: no complete kernel log on the console; see $run/console.txt" >&2
		problems=$((problems + 1))
	fi
	if grep -E 'BUG: KASAN|Bad of_node_put|CFI failure|Unable to handle|Internal error:|kernel BUG|WARNING: CPU:|Call trace:' \
		"$run/log.txt" >"$run/errors.txt"; then
		echo "run: the kernel log shows errors (see $run/log.txt):" >&2
		cat "$run/errors.txt" >&2
		problems=$((problems + 1))
	fi
	{
		echo "KTAP version 1"
		echo "1..1"
		# The suite's lines, without the per-row marks and what the readers
		# and the kernel's OF code logged in between.
		sed 's/^<[0-9]*>//' "$run/log.txt" |
			sed -n '/^    KTAP version 1$/,/^\(not \)\{0,1\}ok [0-9]* tavik$/p;/^\(not \)\{0,1\}ok [0-9]* tavik$/q' |
			grep -Ev '^(tavik-kunit: |\[[ED]/tavik\] |OF: )'
	} >"$run/results.ktap"
	cat "$run/results.ktap"
	# Only the rows' own lines, eight spaces in, are rows.
	grep -E '^        (not )?ok ' "$run/results.ktap" |
		awk '$1 == "ok" { print $3, "ok" } $1 == "not" { print $4, "fail" }' >"$run/rows.txt" || true
	sed -n 's/^<[0-9]*>tavik-kunit: \([0-9]*\) rows$/\1/p' "$run/log.txt" >"$run/row-count"
}

# kernel_api_results DIR: the suite of the kernel API case table, from the
# log already read by results(), into DIR/kernel_api.ktap; its rows pass
# or fail as a whole per kernel, counted against the announced row count.
kernel_api_results() {
	run=$1
	sed 's/^<[0-9]*>//' "$run/log.txt" |
		sed -n '/^    # Subtest: tavik_kernel_api$/,/^\(not \)\{0,1\}ok [0-9]* tavik_kernel_api$/p' |
		grep -Ev '^(tavik-kunit: |OF: )' >"$run/kernel_api.ktap" || true
	announced=$(sed -n 's/^<[0-9]*>tavik-kunit: \([0-9]*\) kernel api rows$/\1/p' "$run/log.txt")
	ok=$(grep -cE '^        ok ' "$run/kernel_api.ktap" || true)
	bad=$(grep -cE '^        not ok ' "$run/kernel_api.ktap" || true)
	grep -E '^        not ok ' "$run/kernel_api.ktap" || true
	grep -E '^        (not )?ok ' "$run/kernel_api.ktap" |
		awk '$1 == "ok" { print $3, "ok" } $1 == "not" { print $4, "fail" }' \
			>"$run/kernel-api-rows.txt" || true
	echo "${announced:-0}" >"$run/kernel-api-count"
	echo "kernel api ($(basename "$run")): $ok passed, $bad failed of ${announced:-?} rows"
	if [ -z "$announced" ] || [ "$ok" -ne "$announced" ] || [ "$bad" -ne 0 ]; then
		problems=$((problems + 1))
	fi
}

# consumer_results DIR: the lookups' lines on the real providers from the log
# read by results() into DIR/consumers-transcript.txt: the module's own
# lines only (the providers' warnings are theirs, not the lookup's answer).
consumer_results() {
	run=$1
	sed -n '/^<[0-9]*>tavik-kunit: consumers begin/,/^<[0-9]*>tavik-kunit: consumers end$/p' \
		"$run/log.txt" | grep '^<6>tavik-test: ' >"$run/consumers-transcript.txt" || true
	if ! grep -q '^<[0-9]*>tavik-kunit: consumers end$' "$run/log.txt"; then
		echo "run: the lookups on real providers did not finish; see $run/log.txt" >&2
		problems=$((problems + 1))
	fi
	consumer_transcripts="$consumer_transcripts $run/consumers-transcript.txt"
}

# kapi_gen_results DIR: the generated calls' lines from the log read by
# results() into DIR/kapi-transcript.txt, to be compared with the host's.
kapi_gen_results() {
	run=$1
	[ "$kapi_calls" -gt 0 ] || return 0
	sed -n '/^<[0-9]*>tavik-kunit: kapi-gen begin/,/^<[0-9]*>tavik-kunit: kapi-gen end$/p' \
		"$run/log.txt" | sed '1d;$d' >"$run/kapi-transcript.txt"
	if ! grep -q '^<[0-9]*>tavik-kunit: kapi-gen end$' "$run/log.txt"; then
		echo "run: the generated kernel API calls did not finish; see $run/log.txt" >&2
		problems=$((problems + 1))
	fi
	kapi_transcripts="$kapi_transcripts $run/kapi-transcript.txt"
}

# tally SUITE ROWS COUNT: counts the rows of one suite (ROWS and COUNT, the
# files each kernel's folder holds) that pass in every kernel into
# $passed and $failed, and prints the suite's line.
tally() {
	suite=$1 rows=$2 count=$3
	total=$(for compiler in $compilers; do cat "$work/$compiler/$count"; done 2>/dev/null |
		sort -un | tail -n 1)
	[ -n "$total" ] && [ "$total" -gt 0 ] ||
		{ echo "run: no kernel announced the $suite row count" >&2; total=0; problems=$((problems + 1)); }
	suite_passed=0 suite_failed=0 row=0
	while [ "$row" -lt "$total" ]; do
		ok=1
		for compiler in $compilers; do
			grep -qx "$row ok" "$work/$compiler/$rows" 2>/dev/null || {
				ok=0
				grep -qx "$row fail" "$work/$compiler/$rows" 2>/dev/null ||
					echo "FAIL $suite row $row: no result ($compiler)"
			}
		done
		if [ "$ok" -eq 1 ]; then
			suite_passed=$((suite_passed + 1))
		else
			suite_failed=$((suite_failed + 1))
		fi
		row=$((row + 1))
	done
	echo "$suite: $suite_passed passed, $suite_failed failed"
	passed=$((passed + suite_passed)) failed=$((failed + suite_failed))
}

step "generated kernel API calls (seed $kapi_seed, $kapi_calls calls)"
# The board gets the fixtures of both tables and the generated subtree; the
# host runs its model on the same nodes inside a root of its own, so that a
# cell that happens to be a fixture's phandle finds that node on both.
gen=$work/board
rm -rf "$gen"
mkdir -p "$gen"
cp "$root/tests/fixtures/kunit_board.dtsi" "$root/tests/fixtures/cases.dtsi" \
	"$root/tests/fixtures/kernel_api.dtsi" "$root/tests/fixtures/kapi_consumers.dtsi" "$gen/"
"$host_build/tavik_kapi_gen" dtsi "$kapi_seed" >"$gen/kapi-gen.dtsi"
printf '/include/ "%s"\n' kunit_board.dtsi kapi_consumers.dtsi kapi-gen.dtsi >"$gen/board.dtsi"
printf '/dts-v1/;\n/ {\n\t/include/ "board.dtsi"\n};\n' >"$gen/host.dts"
dtc -q -I dts -O dtb -i "$gen" -o "$gen/host.dtb" "$gen/host.dts"
timeout 300 "$host_build/tavik_kapi_gen" transcript "$gen/host.dtb" "$kapi_seed" "$kapi_calls" \
	>"$work/kapi-host.txt"
timeout 60 "$host_build/tavik_kapi_gen" consumers "$gen/host.dtb" >"$work/consumers-host.txt"
echo "kapi_seed=$kapi_seed kapi_calls=$kapi_calls" >"$work/kunit_args"
kapi_transcripts=""
consumer_transcripts=""

for compiler in $compilers; do
	dir=$work/$compiler
	step "debug kernel ($compiler)"
	tree=$("$root/scripts/kernel/debug-kernel.sh" "$compiler" | tail -n 1)

	step "tavik.ko and tavik_kunit.ko ($compiler)"
	rm -rf "$dir"
	mkdir -p "$dir/tavik" "$dir/kunit"
	cp "$root/kernel/Kbuild" "$root/kernel/exports.c" "$dir/tavik/"
	cp "$root"/tests/kunit/Kbuild "$root"/tests/kunit/*.[ch] "$dir/kunit/"
	kmodule "$tree" "$dir/tavik" TAVIK_TEST_HOOKS=y
	kmodule "$tree" "$dir/kunit" KBUILD_EXTRA_SYMBOLS="$dir/tavik/Module.symvers"
	# KASAN instruments the gcc module (sanitizer calls, constructors for
	# its globals), so the footprint is checked on the clang one: a test
	# build, the shipped one and the two log mask hooks.
	[ "$compiler" = gcc ] || "$root/scripts/kernel/footprint.sh" --test-hooks "$dir/tavik/tavik.ko"

	cpu=cortex-a57
	[ "$compiler" = gcc ] || cpu=max,pauth-impdef=on
	step "boot ($compiler, $cpu)"
	initramfs "$tree" "$dir"
	if "$root/scripts/kernel/boot.sh" "$tree/arch/arm64/boot/Image" "$dir/initramfs.cpio.gz" \
		"$gen/board.dtsi" "$cpu" "$dir/boot" 600; then
		results "$dir"
		kernel_api_results "$dir"
		consumer_results "$dir"
		kapi_gen_results "$dir"
	else
		problems=$((problems + 1))
	fi
done

step "rows"
passed=0 failed=0
tally "readers" rows.txt row-count
tally "kernel api" kernel-api-rows.txt kernel-api-count
# compared NAME HOST KERNELS...: the transcripts compared call by call,
# NAME's line printed, its counts added to $passed and $failed.
compared() {
	name=$1 host=$2
	shift 2
	out=$work/$(echo "$name" | tr ' ' '-')-compare.txt
	last=$("$root/scripts/kernel/compare.sh" "$host" "$@" | tee "$out" | tail -n 1)
	grep -v '^[0-9]* passed, [0-9]* failed$' "$out" | head -n 60 || true
	one_passed=$(echo "$last" | sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed$/\1/p')
	one_failed=$(echo "$last" | sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed$/\2/p')
	if [ -z "$one_passed" ]; then
		echo "run: the comparison of the $name gave no count" >&2
		one_passed=0 one_failed=1
		problems=$((problems + 1))
	fi
	echo "$name: $one_passed passed, $one_failed failed"
	passed=$((passed + one_passed)) failed=$((failed + one_failed))
}
step "lookups on real providers: host and kernels compared"
compared "lookups on real providers" "$work/consumers-host.txt" $consumer_transcripts
lookups=$(grep -c '^<6>tavik-test: case c' "$work/consumers-host.txt" || true)
[ "$((one_passed + one_failed))" -eq "$lookups" ] && [ "$lookups" -gt 0 ] || {
	echo "run: $lookups lookups on the host, $((one_passed + one_failed)) compared" >&2
	problems=$((problems + 1))
}
if [ "$kapi_calls" -gt 0 ]; then
	step "generated kernel API calls: host and kernels compared (seed $kapi_seed)"
	compared "generated kernel api calls" "$work/kapi-host.txt" $kapi_transcripts
	[ "$((one_passed + one_failed))" -eq "$kapi_calls" ] || {
		echo "run: $kapi_calls calls generated, $((one_passed + one_failed)) compared" >&2
		problems=$((problems + 1))
	}
fi
[ "$problems" -eq 0 ] || echo "$problems kernel run(s) with errors (see above)"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$problems" -eq 0 ] && [ "$passed" -gt 0 ]
