#!/bin/sh
# Installs the Debian packages that the host build and its tests need, when
# they are missing.  Safe to run again; asks for sudo only when not root.
set -eu

packages="cmake make g++ libfdt-dev device-tree-compiler libgtest-dev libgmock-dev
libbenchmark-dev libcli11-dev nlohmann-json3-dev clang clang-format clang-tidy
libunicorn-dev libclang-dev valgrind libyaml-cpp-dev dt-schema"
[ $# -gt 0 ] && packages="$*"

missing=""
for p in $packages; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
		missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "installing:$missing"
# Another apt run (a parallel build's) holds the lock for a while: wait for it.
lock="-o DPkg::Lock::Timeout=600"
$sudo apt-get $lock update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get $lock install -y -qq --no-install-recommends $missing
