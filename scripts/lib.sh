# Sourced by the scripts (`. "$root/scripts/lib.sh"`, root being the
# repository): what each of them needs alike, written once.
#
#   sudo   "" when running as root, else "sudo" (a clear stop when it is
#          missing, only once something must be installed)
#   cache  the user's cache folder for tavik (the Linux source, kernels)
#   jobs   parallel jobs: $JOBS, else every core
#   apt_update, apt_install PACKAGE...: apt, quiet, waiting for another
#          apt run's lock rather than failing on it
#   android_flags [--no-kcfi]: the clang flags an Android phone kernel adds

cache=${XDG_CACHE_HOME:-$HOME/.cache}/tavik
jobs=${JOBS:-$(nproc)}
case "$jobs" in '' | *[!0-9]* | 0)
	echo "JOBS must be a positive number, not '$jobs'" >&2
	exit 2
	;;
esac

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Another apt run (a parallel build's) holds the lock for a while: wait for it.
apt_lock="-o DPkg::Lock::Timeout=600"

# need_root: stops with one line when neither root nor sudo can install.
need_root() {
	[ -z "$sudo" ] || command -v sudo >/dev/null ||
		{ echo "installing packages needs root: run as root or install sudo" >&2; exit 1; }
}

apt_update() {
	need_root
	# shellcheck disable=SC2086 # $apt_lock is a list of options
	timeout --foreground 900 $sudo apt-get $apt_lock -qq update >&2
}

# apt_install PACKAGE...: installs with dpkg's messages kept in a log that is
# shown only when the install fails.
apt_install() {
	need_root
	apt_log=$(mktemp)
	# shellcheck disable=SC2086 # $apt_lock is a list of options
	if ! DEBIAN_FRONTEND=noninteractive timeout --foreground 1800 $sudo apt-get $apt_lock -qq \
		-o Dpkg::Use-Pty=0 install -y --no-install-recommends "$@" >"$apt_log" 2>&1; then
		cat "$apt_log" >&2
		rm -f "$apt_log"
		echo "apt-get install $* failed" >&2
		exit 1
	fi
	rm -f "$apt_log"
}

# The flags an Android phone kernel's configuration adds for clang on arm64
# (CONFIG_SHADOW_CALL_STACK: x18 reserved for the shadow call stack;
# CONFIG_CFI_CLANG: kCFI) over what every arm64 kernel build passes.  kCFI
# needs clang 16: --no-kcfi leaves it out for an older clang.
android_flags() {
	if [ "${1:-}" = --no-kcfi ]; then
		echo "-ffixed-x18 -fsanitize=shadow-call-stack"
	else
		echo "-ffixed-x18 -fsanitize=shadow-call-stack -fsanitize=kcfi"
	fi
}
