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

# Loads tavik.ko: a test build, whose log mask hooks the test modules use.
load_tavik() {
	insmod /tavik.ko || fail "insmod tavik.ko"
}

# Loads /tavik_trace.ko, gives the ring buffer room for a run's records
# (KB per CPU, default 16384), enables the tavik events and arms the tracer,
# which writes tavik_start.
start_trace() {
	insmod /tavik_trace.ko || fail "insmod tavik_trace.ko"
	tracefs=/sys/kernel/tracing
	mount -t tracefs tracefs "$tracefs" || fail "mount tracefs"
	echo "${1:-16384}" >"$tracefs/buffer_size_kb" || fail "trace buffer of ${1:-16384} KB"
	echo >"$tracefs/trace"
	echo 1 >"$tracefs/events/tavik/enable" || fail "enable the tavik events"
	echo 1 >/sys/module/tavik_trace/parameters/arm || fail "arm tavik_trace"
}

# Stops the tavik events and sends the trace (gzip, base64) between two
# marker lines, after the module's count of calls it could not record.
send_trace() {
	echo 0 >"$tracefs/events/tavik/enable"
	echo "@@tavik-trace-missed $(cat /sys/module/tavik_trace/parameters/missed)"
	echo "@@tavik-trace-begin"
	gzip -1 <"$tracefs/trace" | base64
	echo "@@tavik-trace-end"
}
