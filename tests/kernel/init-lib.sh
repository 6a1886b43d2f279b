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
