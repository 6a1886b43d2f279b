#!/bin/sh
# Compiles the module's C++ sources the way an Android 14 phone kernel is
# built: clang for aarch64 with the shadow call stack (x18 reserved), kCFI
# and return-address signing, and checks what comes out: no C++ runtime,
# no constructors or unwind tables, every exported reader signed with
# paciasp, saving its return address on the shadow stack and carrying the
# kCFI type hash a C caller of its prototype checks.
#
# usage: scripts/kernel/clang.sh [OUTDIR]   (default build/kernel/clang)
# kCFI needs clang 16 (Debian 12: the clang-16 package); with an older clang
# the other checks still run and the missing kCFI is reported.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib.sh"
out=${1:-$root/build/kernel/clang}
mkdir -p "$out"

if apt-cache policy clang-16 2>/dev/null | grep -q 'Candidate: [0-9]'; then
	"$root/scripts/install-deps.sh" clang-16 >&2
fi
if command -v clang++-16 >/dev/null; then
	cxx=clang++-16 kcfi=-fsanitize=kcfi android=$(android_flags)
else
	cxx=clang++ kcfi="" android=$(android_flags --no-kcfi)
	echo "clang: no clang 16 (apt has no clang-16 package here); clang $($cxx -dumpversion)" \
		"has no -fsanitize=kcfi, so kCFI is left out" >&2
fi

# The module's sources as the kernel build compiles them: one translation unit.
sources="src/module.cpp"

# Code generation as the arm64 kernel asks for it, then the Android flags.
flags="--target=aarch64-linux-gnu -O2 -std=gnu++17 -D__KERNEL__ -DMODULE
-ffreestanding -nostdinc -nostdinc++ -isystem $($cxx -print-file-name=include)
-I$root/include -I$root/src -Wall -Wextra -Werror
-fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-common -fno-PIE
-mgeneral-regs-only -fno-strict-aliasing -fno-delete-null-pointer-checks
-fstack-protector-strong -mstack-protector-guard=sysreg -mstack-protector-guard-reg=sp_el0
-mstack-protector-guard-offset=0 -ftrivial-auto-var-init=zero -fpatchable-function-entry=2
-mbranch-protection=pac-ret+leaf $android"

objects=""
for s in $sources; do
	o=$out/$(basename "$s" .cpp).o
	$cxx $flags -c -o "$o" "$root/$s"
	objects="$objects $o"
done
aarch64-linux-gnu-ld -r -o "$out/tavik-clang.o" $objects
"$root/scripts/kernel/footprint.sh" --object "$out/tavik-clang.o"

readers=$("$root/scripts/kernel/reader-names.sh")

# The kCFI type hash a C caller checks before calling through a pointer: take
# each reader's address in C and read the hash clang gives its prototype.
if [ -n "$kcfi" ]; then
	{
		echo '#include "tavik.h"'
		echo 'void *const tavik_readers[] = {'
		for f in $readers; do echo "	(void *)$f,"; done
		echo '};'
	} >"$out/c_callers.c"
	clang-16 --target=aarch64-linux-gnu -O2 -ffreestanding -nostdinc \
		-isystem "$(clang-16 -print-file-name=include)" -I"$root/include" $kcfi \
		-c -o "$out/c_callers.o" "$out/c_callers.c"
	aarch64-linux-gnu-nm "$out/c_callers.o" |
		sed -n 's/^0*\([0-9a-f]*\) W __kcfi_typeid_\(.*\)/\2 \1/p' >"$out/c_hashes"
fi

# Each exported reader, disassembled on its own; with kCFI the word just
# before a function is its type hash.
aarch64-linux-gnu-objdump -d --no-show-raw-insn "$out/tavik-clang.o" >"$out/tavik-clang.dis"
problems=0
for f in $readers; do
	body=$(awk -v f="<$f>:" '$2 == f { on = 1; next } on && /^$/ { exit } on' \
		"$out/tavik-clang.dis")
	[ -n "$body" ] || { echo "clang: $f not found" >&2; problems=1; continue; }
	echo "$body" | grep -q paciasp || { echo "clang: $f: no paciasp" >&2; problems=1; }
	# Calls other functions, so it must keep its return address on the
	# shadow stack: str x30, [x18], #8.
	if echo "$body" | grep -Eq '[[:space:]]bl[[:space:]]'; then
		echo "$body" | grep -Eq 'str[[:space:]]+x30, \[x18\], #8' ||
			{ echo "clang: $f: no shadow call stack" >&2; problems=1; }
	fi
	if [ -n "$kcfi" ]; then
		hash=$(awk -v f="<$f>:" '$2 == f { print word; exit }
			$2 == ".word" { word = $3; next } NF { word = "" }' "$out/tavik-clang.dis" |
			sed 's/^0x0*//')
		want=$(awk -v f="$f" '$1 == f { print $2 }' "$out/c_hashes")
		if [ -z "$hash" ] || [ "$hash" != "$want" ]; then
			echo "clang: $f: kCFI hash '${hash}' is not the C prototype's '${want}'" >&2
			problems=1
		fi
	fi
done
[ "$problems" -eq 0 ] || exit 1
echo "clang: $($cxx --version | head -n 1): shadow call stack, pac-ret${kcfi:+, kCFI}: ok"
