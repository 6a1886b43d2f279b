#!/bin/busybox sh
# /init of the KUnit initramfs: loads tavik.ko, then tavik_kunit.ko, whose
# init runs the suite; prints the whole kernel log between two marker lines
# on the console and powers the board off.
. /init-lib.sh
load_tavik

insmod /tavik_kunit.ko || fail "insmod tavik_kunit.ko"
echo "@@tavik-log-begin"
dmesg -r -s 4194304
echo "@@tavik-log-end"
poweroff -f
