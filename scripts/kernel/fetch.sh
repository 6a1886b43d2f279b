#!/bin/sh
# Fetches what building and booting tavik for Debian's arm64 Linux 6.1 takes:
# the host's cross tools and emulator, and Debian's current arm64 kernel image,
# its headers and a static busybox, downloaded and unpacked (never installed:
# installing arm64 headers would replace the host compiler).
#
# usage: scripts/kernel/fetch.sh [DIR]   (default build/kernel)
# Leaves DIR/image, DIR/headers/... and DIR/busybox and prints, as its last
# line, the headers folder to build against.  A second run reuses the
# downloads as long as Debian's ABI number is unchanged.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib.sh"
dir=${1:-$root/build/kernel}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

log() { echo "fetch: $*" >&2; }

"$root/scripts/install-deps.sh" gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-system-arm \
	device-tree-compiler cpio gzip kmod binutils-aarch64-linux-gnu linux-kbuild-6.1 >&2

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
	log "adding the arm64 architecture to apt"
	need_root
	$sudo dpkg --add-architecture arm64
	apt_update
fi
if ! apt-cache show linux-image-arm64:arm64 >/dev/null 2>&1; then
	apt_update
fi

# The ABI number moves with Debian's kernel updates: ask the meta-package.
image=$(apt-cache depends linux-image-arm64:arm64 |
	sed -n 's/^ *Depends: \(linux-image-6\.1\.0-[0-9]*-arm64\)\(:arm64\)\{0,1\}$/\1/p' | head -n 1)
[ -n "$image" ] || { log "cannot tell the arm64 kernel package from apt"; exit 1; }
abi=$(echo "$image" | sed 's/^linux-image-\(6\.1\.0-[0-9]*\)-arm64$/\1/')
version=$(apt-cache policy "$image:arm64" | sed -n 's/^ *Candidate: //p')
log "Debian arm64 kernel $abi ($version)"

# The amd64 halves of the arm64 headers must be the very same version.
"$root/scripts/install-deps.sh" "linux-headers-$abi-common" >&2
for p in linux-kbuild-6.1 "linux-headers-$abi-common"; do
	have=$(dpkg-query -W -f='${Version}' "$p")
	if [ "$have" != "$version" ]; then
		log "$p is $have, the arm64 kernel is $version: upgrading it"
		apt_install "$p=$version"
	fi
done

stamp="$dir/fetched-$abi-$version"
if [ ! -e "$stamp" ]; then
	rm -rf "$dir/debs" "$dir/image" "$dir/headers" "$dir/busybox" "$dir"/fetched-*
	mkdir -p "$dir/debs"
	log "downloading $image, its headers and busybox-static"
	# apt-get download writes into the current folder and needs it writable
	# by the _apt user when run as root; a subshell keeps the cwd change local.
	(cd "$dir/debs" && chmod 777 . &&
		timeout --foreground 600 apt-get download -qq "$image:arm64" "linux-headers-$abi-arm64:arm64" \
			busybox-static:arm64 >&2)
	for part in image headers busybox; do
		mkdir -p "$dir/$part"
	done
	dpkg-deb -x "$dir"/debs/linux-image-*.deb "$dir/image"
	dpkg-deb -x "$dir"/debs/linux-headers-*.deb "$dir/headers"
	dpkg-deb -x "$dir"/debs/busybox-static_*.deb "$dir/busybox"
	# The headers' scripts link points into linux-kbuild-6.1: use the host's.
	kbuild="$dir/headers/usr/lib/linux-kbuild-6.1"
	mkdir -p "$(dirname "$kbuild")"
	rm -rf "$kbuild"
	ln -s /usr/lib/linux-kbuild-6.1 "$kbuild"
	touch "$stamp"
fi

vmlinuz=$(ls "$dir"/image/boot/vmlinuz-* | head -n 1)
ln -sf "$vmlinuz" "$dir/Image"
ln -sf "$dir/busybox/bin/busybox" "$dir/busybox.bin"
echo "$dir/headers/usr/src/linux-headers-$abi-arm64"
