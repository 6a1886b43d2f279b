#!/bin/busybox sh
# /init of the oracle's initramfs: arms tavik_trace.ko (when the image has
# it), turns on the driver core's probe messages, loads the test bus module,
# whose bus driver adds the assembled nodes' devices so that the drivers
# built into the kernel bind now, then prints on the console, between
# marker lines, each device with its node and driver and the trace, and
# powers the board off.  The kernel's own messages reach the console as
# they are written.
. /init-lib.sh
mount -t debugfs debugfs /sys/kernel/debug 2>/dev/null || true
mount -t tracefs tracefs /sys/kernel/tracing 2>/dev/null || true

# really_probe's outcome for each probe: bound, rejects match, failed,
# deferred (dev_dbg and pr_debug lines of drivers/base/dd.c).
echo 'file drivers/base/dd.c +p' >/proc/dynamic_debug/control || fail "dynamic debug"

# A probe that oopses panics the board at once (panic=-1: off at once),
# rather than leave a device lock held that powering off would wait on; the
# kernel's messages go to the console as they come, so the oops and the
# probes before it are there.
echo 1 >/proc/sys/kernel/panic_on_oops
echo 8 >/proc/sys/kernel/printk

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

# Each device: its name, its node, its parent device's node (an MFD cell
# without a node of its own is the parent's) and its driver; - for none.
echo "@@oracle-devices-begin"
node_of() {
	if [ -e "$1/of_node" ]; then
		node=$(readlink -f "$1/of_node")
		echo "${node#/sys/firmware/devicetree/base}"
	else
		echo -
	fi
}
for dev in /sys/bus/platform/devices/* /sys/bus/i2c/devices/* /sys/bus/spi/devices/*; do
	[ -e "$dev" ] || continue
	real=$(readlink -f "$dev")
	driver=-
	[ -e "$dev/driver" ] && driver=$(basename "$(readlink "$dev/driver")")
	echo "$(basename "$dev") $(node_of "$real") $(node_of "$(dirname "$real")") $driver"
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
echo "@@oracle-done"
poweroff -f
