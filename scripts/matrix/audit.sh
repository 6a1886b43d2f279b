#!/bin/sh
# The audit: every driver of Linux 6.1's power folders (drivers/power/supply,
# drivers/power/reset, drivers/regulator, drivers/mfd) that has an
# of_device_id table or is an MFD cell (scripts/matrix/drivers.sh), checked with the kernel's own headers (the compile
# database of scripts/kernel/kbuild-db.sh) against every arm64 board of
# Linux 6.1 (scripts/kernel/source.sh, as `make boards` takes them), then
# each driver with no board (scripts/matrix/boardless.py).  Prints the
# summary of both (scripts/matrix/summary.py) and writes the JSON documents
# (audit.json, boardless.json), the SARIF log and the maintainers' report.md
# (scripts/matrix/report.py) into build/audit/.
#
# usage: scripts/matrix/audit.sh [path/to/tavik]      (JOBS=N: boards at once)
# Exit status: tavik's (0, or 1 when a probe fails on some board), or 1 when
# the board-less check finds an error; 2 when a board cannot be loaded or a
# step fails.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
tool=${1:-$root/build/tavik}
jobs=${JOBS:-$(nproc)}
out=$(cd "$(dirname "$tool")" && pwd)/audit
log() { echo "audit: $*" >&2; }
mkdir -p "$out"

linux=$("$root/scripts/kernel/source.sh" | tail -n 1)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tavik

# The drivers: an of_device_id table, or a platform driver an MFD names.
"$root/scripts/matrix/drivers.sh" "$linux" >"$out/drivers.txt"
log "$(wc -l <"$out/drivers.txt") drivers"

# Their objects in the kernel's build folder, for the compile database.  An
# object that does not build for arm64 is checked without its entry (what
# its missing headers decide is then not evaluated); each is named.
build=$(JOBS=$jobs "$root/scripts/matrix/database.sh" "$out/drivers.txt" "$out/kbuild.log") || exit 2

set --
while IFS= read -r driver; do
	set -- "$@" --from "$linux/$driver"
done <"$out/drivers.txt"

start=$(date +%s)
status=0
# The drivers' parses are kept in the cache folder: a second audit parses
# only what changed.
"$tool" check -j "$jobs" -p "$build" --parse-cache "$cache/parses" \
	-I "$linux/scripts/dtc/include-prefixes" \
	--boards "$linux/arch/arm64/boot/dts" "$@" --quiet \
	--unread --json --sarif "$out/audit.sarif" >"$out/audit.json" 2>"$out/audit.err" || status=$?
log "checked in $(($(date +%s) - start)) s with $jobs jobs (exit status $status)"

# Each driver alone, with no board (scripts/matrix/boardless.py): its
# probes on stand-in nodes, from the same parses, find what no board
# reaches.  An error there makes the exit status 1 as a failing probe does.
start=$(date +%s)
JOBS=$jobs /usr/bin/python3 "$root/scripts/matrix/boardless.py" "$tool" "$linux" \
	"$out/drivers.txt" -p "$build" --parse-cache "$cache/parses" >"$out/boardless.json" || exit 2
log "checked without a board in $(($(date +%s) - start)) s with $jobs jobs"
if grep -q '"severity": "error"' "$out/boardless.json" && [ "$status" -eq 0 ]; then
	status=1
fi
/usr/bin/python3 "$root/scripts/matrix/summary.py" "$out/audit.json" "$linux/" "$out/boardless.json" |
	tee "$out/summary.txt"
/usr/bin/python3 "$root/scripts/matrix/report.py" "$out/audit.json" "$linux/" "$out/boardless.json" \
	>"$out/report.md"
log "report: $out/report.md"
exit "$status"
