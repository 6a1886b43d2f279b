#!/bin/sh
# The kernel's own checks, with the scripts of the Linux 6.1 source tree
# (source.sh):
# - kernel-doc finds nothing to warn about in include/tavik.h, and its
#   reStructuredText documents struct log_tag, enum log_tag_level and every
#   reader kernel/exports.c exports, each with its parameters and its
#   Return: section;
# - checkpatch.pl --strict --no-tree passes every tracked C file (fuzz
#   targets aside, they are host-only libFuzzer code) and include/tavik.h.
#
# usage: scripts/kernel/checks.sh
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh" perl git >&2
tree=$("$root/scripts/kernel/source.sh" | tail -n 1)
problems=0
fail() {
	echo "checks: $*" >&2
	problems=$((problems + 1))
}

# 6.1's kernel-doc has no -Wall (later kernels do); there -v turns on the
# extra warnings, such as a function without a Return: section.
header=include/tavik.h
warnings=$(perl "$tree/scripts/kernel-doc" -none -v "$header" 2>&1 | grep -v ': info: ' || true)
[ -z "$warnings" ] || fail "kernel-doc warns about $header:
$warnings"

# One rst entry per documented item; an entry of a function must carry
# both sections.
rst=$(perl "$tree/scripts/kernel-doc" -rst "$header" 2>/dev/null)
entry() {
	printf '%s\n' "$rst" | awk -v head="$1" '
		/^\.\. c:/ { on = index($0, head) == 1 }
		on && /^\*\*Parameters\*\*$/ { p = 1 }
		on && /^\*\*Return\*\*$/ { r = 1 }
		END { print (p ? "P" : "") (r ? "R" : "") }'
}
for item in "struct log_tag" "enum log_tag_level"; do
	printf '%s\n' "$rst" | grep -qx ".. c:type:: $item" || fail "kernel-doc does not document $item"
done
readers=$(sed -n 's/^EXPORT_SYMBOL(\(tavik_read_[a-z0-9_]*\));$/\1/p' kernel/exports.c)
[ "$(printf '%s\n' "$readers" | wc -l)" -eq 22 ] || fail "kernel/exports.c does not list 22 readers"
for reader in $readers; do
	[ "$(entry ".. c:function:: int $reader (")" = PR ] ||
		fail "kernel-doc does not document $reader with its parameters and Return:"
done

# ignored FILE: the checkpatch types a file may break, and why.
ignored() {
	case $1 in
	# Built for the host too (the header also by C++): the fixed-width
	# types every one of those compilers has, not the kernel's u32.
	include/tavik.h | tests/cases/* | tests/gen/*) echo PREFER_KERNEL_TYPES ;;
	# The readers are defined in C++, where EXPORT_SYMBOL cannot be used;
	# their exports are gathered here instead of following each function.
	kernel/exports.c) echo EXPORT_SYMBOL ;;
	# Built by the host's compiler into a fixture module and vmlinux, whose
	# symbols must be global and whose sections are set without the
	# kernel's attribute macros.
	tests/tools/fixtures/trace/*) echo PREFER_DEFINED_ATTRIBUTE_MACRO,STATIC_CONST_CHAR_ARRAY ;;
	esac
}
# The tracked C files: a listing that fails must fail the checks, not leave
# checkpatch with nothing to check.
c_files=$(git ls-files '*.c') || { echo "checks: cannot list the tracked C files (git ls-files)" >&2; exit 1; }
c_files=$(printf '%s\n' "$c_files" | grep -v '^fuzz/')
[ -n "$c_files" ] || { echo "checks: git lists no tracked C file to check" >&2; exit 1; }
checked=0
for file in $header $c_files; do
	checked=$((checked + 1))
	ignore=$(ignored "$file")
	report=$(perl "$tree/scripts/checkpatch.pl" --strict --no-tree --quiet --show-types \
		${ignore:+--ignore "$ignore"} -f "$file" 2>&1) || true
	[ -z "$report" ] || fail "checkpatch on $file:
$report"
done

[ "$problems" -eq 0 ] || { echo "checks: $problems problem(s)" >&2; exit 1; }
echo "checks: kernel-doc and checkpatch clean ($checked files)"
