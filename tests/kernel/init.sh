#!/bin/busybox sh
# /init of the test initramfs: loads tavik.ko and then tavik_test.ko, which
# runs the case table and the generated calls (/gen_args), prints the
# kernel log (gzip, base64) between two marker lines on the console, and
# powers the board off.
. /init-lib.sh
load_tavik

dmesg -c >/dev/null
read -r gen_args </gen_args || fail "no /gen_args"
# shellcheck disable=SC2086 # "name=value name=value"
insmod /tavik_test.ko $gen_args || fail "insmod tavik_test.ko"
# The log is a few MB and the serial console slow: send it compressed.
echo "@@tavik-transcript-begin"
dmesg -r -s 33554432 | gzip -1 | base64
echo "@@tavik-transcript-end"
poweroff -f
