#!/bin/busybox sh
# /init of the test initramfs: loads tavik.ko and then tavik_test.ko, which
# runs the case table and the generated calls (/gen_args), prints the
# kernel log (gzip, base64) between two marker lines on the console, and
# powers the board off.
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

# tavik_log_tag is data, which /proc/kallsyms lists only with
# CONFIG_KALLSYMS_ALL; its section's load address is in sysfs instead, and
# /log_tag holds "<section> <offset>" as read from tavik.ko at build time.
echo 0 >/proc/sys/kernel/kptr_restrict
insmod /tavik.ko || fail "insmod tavik.ko"
read -r section offset </log_tag || fail "no /log_tag"
base=$(cat "/sys/module/tavik/sections/$section") || fail "no load address for $section"
case "$base" in 0x0000000000000000 | 0 | "") fail "load address of $section hidden" ;; esac

dmesg -c >/dev/null
read -r gen_args </gen_args || fail "no /gen_args"
# shellcheck disable=SC2086 # gen_args holds "gen_seed=N gen_calls=N"
insmod /tavik_test.ko log_tag_section="$base" log_tag_offset="$offset" $gen_args ||
	fail "insmod tavik_test.ko"
# The log is a few MB and the serial console slow: send it compressed.
echo "@@tavik-transcript-begin"
dmesg -r -s 33554432 | gzip -1 | base64
echo "@@tavik-transcript-end"
poweroff -f
