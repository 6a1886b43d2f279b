#!/bin/busybox sh
# /init of the KUnit initramfs: loads tavik.ko, then tavik_kunit.ko, whose
# init runs the suite; prints the whole kernel log between two marker lines
# on the console and powers the board off.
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

# tavik_log_tag is not exported: /log_tag holds "<section> <offset>" from
# tavik.ko's symbol table, sysfs the section's load address.
echo 0 >/proc/sys/kernel/kptr_restrict
insmod /tavik.ko || fail "insmod tavik.ko"
read -r section offset </log_tag || fail "no /log_tag"
base=$(cat "/sys/module/tavik/sections/$section") || fail "no load address for $section"
insmod /tavik_kunit.ko log_tag_section="$base" log_tag_offset="$offset" ||
	fail "insmod tavik_kunit.ko"
echo "@@tavik-log-begin"
dmesg -r -s 4194304
echo "@@tavik-log-end"
poweroff -f
