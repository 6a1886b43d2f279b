#!/bin/sh
# Installs the Debian packages that the host build and its tests need, when
# they are missing.  Safe to run again; asks for sudo only when not root.
# Prints one line naming what it installs; apt's and dpkg's own messages
# only when the install fails.
#
# usage: scripts/install-deps.sh [PACKAGE...]   (default: the host build's)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"

packages="cmake make g++ libfdt-dev device-tree-compiler libgtest-dev libgmock-dev
libdw-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev clang clang-format clang-tidy
libunicorn-dev libclang-dev valgrind libyaml-cpp-dev libxxhash-dev pkg-config dt-schema git"
[ $# -gt 0 ] && packages="$*"

missing=""
for p in $packages; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
		missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
apt_update
# shellcheck disable=SC2086 # $missing is a list of packages
apt_install $missing
