#!/bin/busybox sh
# /init of the KUnit initramfs: loads tavik.ko, then tavik_kunit.ko, whose
# init runs the suites and the generated kernel API calls; prints the whole kernel log between two marker lines
# on the console and powers the board off.
. /init-lib.sh
load_tavik

# kunit_args: the generated kernel API calls' seed and count.
insmod /tavik_kunit.ko $(cat /kunit_args) || fail "insmod tavik_kunit.ko"
echo "@@tavik-log-begin"
dmesg -r -s 33554432
echo "@@tavik-log-end"
poweroff -f
