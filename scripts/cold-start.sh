#!/bin/sh
# Runs the README's first commands as a newcomer would, in a terminal, on a minimal Debian
# 12 (debootstrap's minbase, its package lists emptied as a container image
# ships them), in a chroot: the first ```sh block (the packages a minimal
# system lacks) and then each command of the second (make demo, make test),
# with the repository's tracked files as a fresh clone would hold them.
# Each command must end with exit status 0; make demo must end as expected
# and make test with "tests: N passed, 0 failed".  Prints one line per
# command: its exit status, how many lines it printed and its last line.
#
# usage: scripts/cold-start.sh        (as root: debootstrap, chroot, mounts)
# The minimal system is made once and kept, packed, in the cache folder
# (cold-start/minbase.tar); each run unpacks a fresh copy and removes it.
# The full output of each command is kept in the cache folder too
# (cold-start/<n>.log).  Takes about 6 minutes on 15 cores.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
log() { echo "cold-start: $*" >&2; }
[ "$(id -u)" -eq 0 ] || { log "run as root (debootstrap, chroot and mounts need it)"; exit 2; }
git -C "$root" rev-parse --git-dir >/dev/null 2>&1 || { log "$root is not a git checkout"; exit 2; }

"$root/scripts/install-deps.sh" debootstrap >&2
work=$cache/cold-start
mkdir -p "$work"
if [ ! -s "$work/minbase.tar" ]; then
	log "debootstrap --variant=minbase bookworm"
	rm -rf "$work/minbase"
	timeout --foreground 1800 debootstrap --variant=minbase bookworm "$work/minbase" >"$work/debootstrap.log" 2>&1 ||
		{ tail -n 20 "$work/debootstrap.log" >&2; log "debootstrap failed"; exit 1; }
	# A container image of Debian ships without package lists.
	rm -rf "$work/minbase/var/lib/apt/lists/"*
	tar -C "$work/minbase" -cf "$work/minbase.tar.new" .
	mv "$work/minbase.tar.new" "$work/minbase.tar"
	rm -rf "$work/minbase"
fi

system=$work/system
# remove_system: the copy goes only once nothing is mounted inside it, or
# removing it would remove the machine's own /dev.
remove_system() {
	if awk -v at="$system/" 'index($2, at) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
		log "still mounted under $system: left in place"
		return 1
	fi
	rm -rf "$system"
}
mounted=""
cleanup() {
	for m in $mounted; do umount "$system/$m" 2>/dev/null || umount -l "$system/$m" || true; done
	remove_system || true
}
remove_system || exit 1
trap cleanup EXIT
mkdir -p "$system"
tar -C "$system" -xf "$work/minbase.tar"
mkdir -p "$system/root/tavik"
(cd "$root" && git ls-files -z | tar --null -cf - -T -) | tar -xf - -C "$system/root/tavik"
cp /etc/resolv.conf "$system/etc/resolv.conf"
for m in proc sys dev dev/pts; do
	case "$m" in
	proc) mount -t proc proc "$system/proc" ;;
	sys) mount -t sysfs sysfs "$system/sys" ;;
	*) mount --bind "/$m" "$system/$m" ;;
	esac
	mounted="$m $mounted"
done

# block N: the commands of the README's Nth ```sh block, comments dropped.
block() {
	awk -v want="$1" '/^```sh$/ { n++; on = (n == want); next } /^```/ { on = 0 } on' \
		"$root/README.md" | sed 's/[[:space:]]*#.*//' | grep .
}
{
	block 1
	block 2
} >"$work/commands" || { log "the README has no two sh blocks of commands"; exit 1; }

problems=0 n=0
while IFS= read -r command; do
	n=$((n + 1))
	status=0
	# Typed as a person types it: on a terminal of its own (a pseudo-terminal
	# that script(1) holds), so that a step which stops when it touches a
	# terminal it does not own shows here too, as a command that never ends.
	printf 'cd /root/tavik && %s\n' "$command" >"$system/root/cold-start-command"
	timeout 3600 script -qefc "chroot '$system' /usr/bin/env -i HOME=/root TERM=xterm JOBS='$jobs' \
		PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
		/bin/sh /root/cold-start-command" "$work/$n.tty" </dev/null >/dev/null 2>&1 || status=$?
	[ "$status" -ne 124 ] || log "$command: still running after an hour (stopped on the terminal?)"
	# The terminal's log without script's own first and last lines, and
	# without the terminal's carriage returns.
	sed -e '1{/^Script started on /d;}' -e '/^Script done on /d' -e 's/\r$//' "$work/$n.tty" |
		awk 'NF { for (; blank > 0; blank--) print ""; print; next } { blank++ }' >"$work/$n.log"
	last=$(tail -n 1 "$work/$n.log")
	echo "cold-start: $command: exit status $status, $(wc -l <"$work/$n.log") lines, last: $last"
	[ "$status" -eq 0 ] || problems=$((problems + 1))
	case "$command" in
	"make demo")
		[ "$last" = "demo: every command ended as expected" ] ||
			{ log "make demo did not end as expected"; problems=$((problems + 1)); }
		;;
	"make test")
		echo "$last" | grep -Eqx 'tests: [1-9][0-9]* passed, 0 failed' ||
			{ log "make test did not end with its summary line"; problems=$((problems + 1)); }
		;;
	esac
done <"$work/commands"
[ "$n" -ge 3 ] || { log "only $n commands in the README's first blocks"; problems=$((problems + 1)); }
[ "$problems" -eq 0 ] || { log "$problems problem(s); the logs are in $work"; exit 1; }
echo "cold-start: the README's first commands work on a minimal Debian 12"
