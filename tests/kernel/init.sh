#!/bin/busybox sh
# /init of the test initramfs: arms tavik_trace.ko and loads tavik.ko (whose
# readers the tracer hooks), binds virt's PL061 again (an amba probe), loads
# Debian's gpio_keys.ko (whose probe binds virt's gpio-keys node),
# tavik_test.ko, which runs the case table and
# the generated calls (/gen_args), and tavik_trace_calls.ko, which makes each
# kind of call the tracer hooks; prints the trace and the kernel
# log (gzip, base64) between marker lines on the console, and powers the
# board off.
. /init-lib.sh
# tavik_trace.ko hooks tavik's readers as tavik.ko loads, or at its own load
# when tavik.ko is there first: the boot with pointer authentication takes
# the second way, the other boot the first.
if grep -qw paca /proc/cpuinfo; then
	load_tavik
	start_trace
else
	start_trace
	load_tavik
fi
# The PL061 controller gpio-keys uses, bound again: a probe on the amba bus.
echo 9030000.pl061 >/sys/bus/amba/drivers/pl061_gpio/unbind || fail "unbind the PL061"
echo 9030000.pl061 >/sys/bus/amba/drivers/pl061_gpio/bind || fail "bind the PL061"
# Debian's gpio_keys.ko, or on the boot with pointer authentication the same
# driver built from the 6.1 source with its debug info.
keys=/gpio_keys.ko
grep -qw paca /proc/cpuinfo && keys=/gpio_keys-source.ko
insmod "$keys" || fail "insmod $keys"

dmesg -c >/dev/null
read -r gen_args </gen_args || fail "no /gen_args"
# shellcheck disable=SC2086 # "name=value name=value"
insmod /tavik_test.ko $gen_args || fail "insmod tavik_test.ko"
insmod /tavik_trace_calls.ko || fail "insmod tavik_trace_calls.ko"
# The log is a few MB and the serial console slow: send it compressed.
send_trace
# The tracer unloads cleanly with tavik.ko still hooked (tavik.ko itself has
# no exit routine and stays).
rmmod tavik_trace_calls tavik_trace || fail "rmmod tavik_trace"
! dmesg | grep -q 'Call trace:' || fail "the kernel logged a call trace; see the log"
echo "@@tavik-transcript-begin"
dmesg -r -s 33554432 | gzip -1 | base64
echo "@@tavik-transcript-end"
poweroff -f
