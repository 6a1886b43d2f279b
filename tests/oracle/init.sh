#!/bin/busybox sh
# /init of the oracle's initramfs: arms tavik_trace.ko (when the image has
# it), turns on the driver core's probe messages, loads the test bus module,
# whose bus driver adds the assembled nodes' devices so that the drivers
# built into the kernel bind now, then prints on the console: each device
# with its node and driver, the trace and the kernel log, between marker
# lines, and powers the board off.
. /init-lib.sh
mount -t debugfs debugfs /sys/kernel/debug 2>/dev/null || true
mount -t tracefs tracefs /sys/kernel/tracing 2>/dev/null || true

# really_probe's outcome for each probe: bound, rejects match, failed,
# deferred (dev_dbg and pr_debug lines of drivers/base/dd.c).
echo 'file drivers/base/dd.c +p' >/proc/dynamic_debug/control || fail "dynamic debug"

traced=0
if [ -e /tavik_trace.ko ]; then
	insmod /tavik_trace.ko || fail "insmod tavik_trace.ko"
	echo >/sys/kernel/tracing/trace
	echo 1 >/sys/kernel/tracing/events/tavik/enable || fail "enabling the tavik events"
	echo 1 >/sys/module/tavik_trace/parameters/arm || fail "arming tavik_trace"
	traced=1
fi

echo "oracle: devices added" >/dev/kmsg
insmod /oracle_bus.ko || fail "insmod oracle_bus.ko"
# Deferred probes are retried from the driver core's work queue after each
# bind: wait until the list of waiting devices stays the same.
last=x
for _ in 1 2 3 4 5 6 7 8 9 10; do
	sleep 0.3
	now=$(cat /sys/kernel/debug/devices_deferred 2>/dev/null)
	[ "$now" = "$last" ] && break
	last=$now
done
echo "oracle: settled" >/dev/kmsg

echo "@@oracle-devices-begin"
for dev in /sys/bus/platform/devices/* /sys/bus/i2c/devices/* /sys/bus/spi/devices/*; do
	[ -e "$dev/of_node" ] || continue
	node=$(readlink -f "$dev/of_node")
	driver=-
	[ -e "$dev/driver" ] && driver=$(basename "$(readlink "$dev/driver")")
	echo "$(basename "$dev") ${node#/sys/firmware/devicetree/base} $driver"
done
echo "@@oracle-devices-end"
echo "@@oracle-deferred-begin"
cat /sys/kernel/debug/devices_deferred 2>/dev/null
echo "@@oracle-deferred-end"
if [ "$traced" = 1 ]; then
	echo 0 >/sys/kernel/tracing/events/tavik/enable
	echo "@@oracle-trace-begin"
	cat /sys/kernel/tracing/trace
	echo "@@oracle-trace-end"
	echo "@@oracle-missed $(cat /sys/module/tavik_trace/parameters/missed 2>/dev/null)"
fi
echo "@@oracle-log-begin"
dmesg -s 4194304
echo "@@oracle-log-end"
poweroff -f
