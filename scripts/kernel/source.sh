#!/bin/sh
# Fetches Debian's linux-source-6.1 package and unpacks the whole Linux 6.1
# tree once into the user's cache folder, keyed by the package's version, so
# that building a kernel of our own or compiling every board tree does not
# download or unpack it again.
#
# usage: scripts/kernel/source.sh
# Prints, as its last line, the folder of the unpacked tree (its top holds
# Makefile, arch/, scripts/ ...).  The tree is shared: callers build into
# folders of their own (make O=...) and never write into it.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib.sh"
log() { echo "source: $*" >&2; }

"$root/scripts/install-deps.sh" xz-utils tar >&2
if ! apt-cache show linux-source-6.1 >/dev/null 2>&1; then
	apt_update
fi
version=$(apt-cache policy linux-source-6.1 | sed -n 's/^ *Candidate: //p')
[ -n "$version" ] && [ "$version" != "(none)" ] ||
	{ log "apt has no linux-source-6.1 package"; exit 1; }

tree=$cache/linux-source-$version
if [ ! -e "$tree/.unpacked" ]; then
	mkdir -p "$cache"
	work=$(mktemp -d "$cache/.source-XXXXXX")
	trap 'rm -rf "$work"' EXIT
	log "downloading linux-source-6.1 $version"
	# The cache sits in a home folder that apt's _apt user cannot enter:
	# download as the user running this.
	(cd "$work" && timeout --foreground 900 apt-get -o APT::Sandbox::User="$(id -un)" download -qq \
		linux-source-6.1 >&2)
	dpkg-deb -x "$work"/linux-source-6.1_*.deb "$work/deb"
	log "unpacking the tree"
	mkdir -p "$work/tree"
	tar -xaf "$work"/deb/usr/src/linux-source-6.1.tar.xz -C "$work/tree" --strip-components=1
	touch "$work/tree/.unpacked"
	rm -rf "$tree"
	# Another run may have finished first: keep whichever tree landed.
	mv "$work/tree" "$tree" 2>/dev/null || [ -e "$tree/.unpacked" ]
fi
echo "$tree"
