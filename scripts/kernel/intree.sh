#!/bin/sh
# Builds tavik inside a Linux 6.1 source tree exactly as the README's "In
# tree" section tells a kernel team to: the repository's tracked files copied
# to drivers/misc/tavik/, the README's own Kconfig and Makefile lines added
# to drivers/misc/, CONFIG_TAVIK=m over arm64 tinyconfig (intree.config),
# then vmlinux and modules built, modpost checking tavik.ko against
# vmlinux's exports.  Any warning from tavik's files fails the build.
#
# usage: scripts/kernel/intree.sh        (JOBS=N sets make's -j, default nproc)
# The tree is hard links into the shared source tree (source.sh) except the
# files written here, which are always new files, never writes into a link.
# The tree and the build folder stay in the user's cache, keyed by the
# source's version and the config fragment, so a second run only rebuilds
# what changed.  Prints the built tavik.ko as its last line.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib.sh"
fragment=$root/scripts/kernel/intree.config
log() { echo "intree: $*" >&2; }
die() { log "$*"; exit 1; }

"$root/scripts/install-deps.sh" make gcc libc6-dev bison flex bc perl gcc-aarch64-linux-gnu \
	g++-aarch64-linux-gnu binutils-aarch64-linux-gnu >&2
source=$("$root/scripts/kernel/source.sh" | tail -n 1)

# readme_block LANG: the lines of the README's one ```LANG block in its
# "In tree" section (up to the next heading).
readme_block() {
	lines=$(sed -n '/^### In tree$/,/^##/p' "$root/README.md" |
		awk -v open="\`\`\`$1" '$0 == open { on = 1; n++; next } /^```/ { on = 0 } on { print }
			END { if (n != 1) exit 1 }') || die "README's in-tree section needs one \`\`\`$1 block"
	[ -n "$lines" ] || die "README's \`\`\`$1 block is empty"
	printf '%s\n' "$lines"
}
kconfig_lines=$(readme_block kconfig)
makefile_lines=$(readme_block make)

# One run at a time owns the cached tree and build.
mkdir -p "$cache"
exec 9>"$cache/intree.lock"
flock 9

work=$cache/intree-$(basename "$source")
tree=$work/tree
out=$work/out-$(cksum <"$fragment" | cut -d' ' -f1)
if [ ! -e "$tree/.linked" ]; then
	log "linking a copy of $(basename "$source")"
	rm -rf "$tree" "$tree.tmp"
	mkdir -p "$work"
	cp -al "$source" "$tree.tmp"
	touch "$tree.tmp/.linked"
	mv "$tree.tmp" "$tree"
fi
# Builds for another fragment or source version are of no further use.
for old in "$work"/out-* "$cache"/intree-*/; do
	old=${old%/}
	[ "$old" = "$out" ] || [ "$old" = "$work" ] || rm -rf "$old"
done

# replace FILE: FILE.new takes FILE's place unless it holds the same text
# (keeping the build up to date); renaming never writes into a hard link.
replace() {
	if cmp -s "$1.new" "$1" && [ "$(stat -c %h "$1")" -eq 1 ]; then
		rm -f "$1.new"
	else
		mv -f "$1.new" "$1"
	fi
}
misc=drivers/misc
printf '%s\n' "$kconfig_lines" | awk 'FNR == NR { add = add $0 "\n"; next }
	{ line[FNR] = $0 } /^endmenu$/ { last = FNR }
	END { if (!last) exit 1; for (i = 1; i <= FNR; i++) printf "%s%s\n", (i == last ? add : ""), line[i] }' \
	- "$source/$misc/Kconfig" >"$tree/$misc/Kconfig.new" || die "$misc/Kconfig has no endmenu"
replace "$tree/$misc/Kconfig"
{ cat "$source/$misc/Makefile"; printf '%s\n' "$makefile_lines"; } >"$tree/$misc/Makefile.new"
replace "$tree/$misc/Makefile"

# The repository's tracked files, with their times kept so that make
# rebuilds only what changed.
git -C "$root" rev-parse --git-dir >/dev/null 2>&1 || die "$root is not a git checkout"
rm -rf "$tree/$misc/tavik"
mkdir -p "$tree/$misc/tavik"
(cd "$root" && git ls-files -z | tar --null -cf - -T -) | tar -xf - -C "$tree/$misc/tavik"

kmake() {
	make -C "$tree" O="$out" ARCH=arm64 CROSS_COMPILE=aarch64-linux-gnu- "$@"
}
if [ ! -e "$out/.config" ]; then
	log "configuring: tinyconfig + $(basename "$fragment")"
	mkdir -p "$out"
	kmake -s tinyconfig >/dev/null
	"$tree/scripts/kconfig/merge_config.sh" -m -O "$out" "$out/.config" "$fragment" >/dev/null
	kmake -s olddefconfig
fi

log "building vmlinux and modules (-j$jobs)"
status=0
kmake -j"$jobs" vmlinux modules >"$out/build.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { tail -n 40 "$out/build.log" >&2; die "kernel build failed ($status)"; }
# Kconfig drops an option whose dependencies fail without a word.
grep -v '^#' "$fragment" | grep . | while read -r option; do
	grep -qx "$option" "$out/.config" || die "$option did not survive olddefconfig"
done
if grep -n "$misc/tavik/\|WARNING: modpost" "$out/build.log" | grep -i 'warning\|error' >&2; then
	die "warnings above (full log: $out/build.log)"
fi
# Only a module Kbuild reached through the README's lines is listed; a
# tavik.ko left from an earlier build is not proof.
grep -qx "$misc/tavik/kernel/tavik.ko" "$out/modules.order" || die "Kbuild did not build tavik.ko"
ko=$out/$misc/tavik/kernel/tavik.ko
# The tree's Module.symvers lists every export of the kernel too.
awk -F '\t' -v m="$misc/tavik/kernel/tavik" '$3 == m' "$out/Module.symvers" >"$out/tavik.symvers"
SYMVERS=$out/tavik.symvers "$root/scripts/kernel/footprint.sh" "$ko" >&2
log "tavik.ko built in tree, modpost passed"
echo "$ko"
