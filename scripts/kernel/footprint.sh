#!/bin/sh
# Checks that a built tavik module carries nothing a kernel module must not
# and exports exactly what it should.
#
# usage: scripts/kernel/footprint.sh tavik.ko
#        scripts/kernel/footprint.sh --object OBJECT.o   (compiled code only:
#        the symbol and section checks, no exports or metadata)
#
# - every undefined symbol is one of the kernel services the readers call
#   (no C++ runtime: no _Z..., __cxa_*, __gxx_*, atexit, operator new or
#   delete; no memcpy/memset the compiler slipped in);
# - no .init_array, .ctors or .eh_frame section (constructors the loader
#   never runs, unwind tables nothing reads);
# - no module init or exit routine;
# - exactly the 22 tavik_read_* exports, none GPL-only, none namespaced;
# - modinfo: name tavik, licence "GPL v2", a one-line description.
set -eu

object=0
if [ "${1:-}" = "--object" ]; then
	object=1
	shift
fi
[ $# -eq 1 ] || { echo "usage: $0 [--object] FILE" >&2; exit 2; }
file=$1
nm=${NM:-aarch64-linux-gnu-nm}
readelf=${READELF:-aarch64-linux-gnu-readelf}
problems=0
fail() {
	echo "footprint: $file: $*" >&2
	problems=$((problems + 1))
}

# The kernel services of dt/kernel_services.h, and what the kernel's own
# flags bring (-fstack-protector-strong calls __stack_chk_fail).  of_node_put
# is a function only in kernels with CONFIG_OF_DYNAMIC.
allowed="_printk kstrtoint of_find_compatible_node of_node_put
of_property_count_elems_of_size of_property_read_string of_property_read_string_helper
of_property_read_variable_u8_array of_property_read_variable_u16_array
of_property_read_variable_u32_array __stack_chk_fail"
[ "$object" -eq 1 ] && allowed="$allowed tavik_node_put"

for sym in $($nm -u "$file" | awk '{ print $NF }'); do
	case " $(echo $allowed) " in
	*" $sym "*) ;;
	*) fail "undefined symbol $sym is not a kernel service tavik calls" ;;
	esac
done

sections=$($readelf -SW "$file" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p')
for s in $sections; do
	case "$s" in
	*init_array* | *ctors* | *eh_frame*) fail "has a $s section" ;;
	esac
done

defined=$($nm --defined-only "$file" | awk '{ print $NF }')
for routine in init_module cleanup_module; do
	echo "$defined" | grep -qx "$routine" && fail "has a module $routine routine"
done

if [ "$object" -eq 0 ]; then
	expected=$("$(dirname "$0")/reader-names.sh")
	exports=$(echo "$defined" | sed -n 's/^__ksymtab_//p' | sort)
	want=$(printf '%s\n' $expected | sort)
	if [ "$exports" != "$want" ]; then
		fail "exports differ from the 22 readers:"
		printf '%s\n' "$want" >"${TMPDIR:-/tmp}/tavik-want.$$"
		printf '%s\n' "$exports" | diff "${TMPDIR:-/tmp}/tavik-want.$$" - >&2 || true
		rm -f "${TMPDIR:-/tmp}/tavik-want.$$"
	fi
	# Module.symvers, written beside the module (or the tree's, SYMVERS,
	# holding only this module's lines), tells each export's kind and
	# namespace: every one must be a plain EXPORT_SYMBOL.
	symvers=${SYMVERS:-$(dirname "$file")/Module.symvers}
	if [ -f "$symvers" ]; then
		awk -F '\t' '$4 != "EXPORT_SYMBOL" || $5 != "" {
			printf "footprint: %s is exported as %s%s\n", $2, $4, \
				($5 != "" ? " in namespace " $5 : "")
			bad = 1
		} END { exit bad }' "$symvers" >&2 || fail "has exports that are not plain EXPORT_SYMBOL"
	else
		fail "no Module.symvers beside it"
	fi

	info() { modinfo -F "$1" "$file"; }
	[ "$(info name)" = tavik ] || fail "module name is '$(info name)', not tavik"
	[ "$(info license)" = "GPL v2" ] || fail "licence is '$(info license)', not \"GPL v2\""
	description=$(info description)
	[ -n "$description" ] || fail "has no description"
	[ "$(echo "$description" | wc -l)" -eq 1 ] || fail "description is not one line"
	[ -z "$(info depends)" ] || fail "depends on modules: $(info depends)"
fi

if [ "$problems" -ne 0 ]; then
	echo "footprint: $file: $problems problem(s)" >&2
	exit 1
fi
echo "footprint: $file: ok ($($nm -u "$file" | wc -l) undefined symbols, all kernel services; no C++ runtime)"
