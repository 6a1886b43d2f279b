# Sourced by /init of the test initramfs images (busybox sh): mounts what the
# tests need, puts the console on standard input and output, and loads
# tavik.ko.
/bin/busybox mkdir -p /bin /sbin /usr/bin /usr/sbin /proc /sys /dev
/bin/busybox --install -s
mount -t devtmpfs devtmpfs /dev
exec </dev/console >/dev/console 2>&1
mount -t proc proc /proc
mount -t sysfs sysfs /sys

fail() {
	echo "@@tavik-fail $*"
	poweroff -f
}

# Loads tavik.ko and sets log_tag_args to the test modules' parameters that
# locate tavik_log_tag.  The tag is data, which /proc/kallsyms lists only
# with CONFIG_KALLSYMS_ALL; its section's load address is in sysfs instead,
# and /log_tag holds "<section> <offset>" as read from tavik.ko at build time.
load_tavik() {
	echo 0 >/proc/sys/kernel/kptr_restrict
	insmod /tavik.ko || fail "insmod tavik.ko"
	read -r section offset </log_tag || fail "no /log_tag"
	base=$(cat "/sys/module/tavik/sections/$section") || fail "no load address for $section"
	case "$base" in 0x0000000000000000 | 0 | "") fail "load address of $section hidden" ;; esac
	log_tag_args="log_tag_section=$base log_tag_offset=$offset"
}
