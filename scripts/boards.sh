#!/bin/sh
# Loads every arm64 board tree of Linux 6.1 with tavik the way the kernel
# build compiles it (cpp -nostdinc -I scripts/dtc/include-prefixes -undef
# -D__DTS__ -x assembler-with-cpp, then dtc) and runs `tavik check` with a
# small fixed plan (scripts/boards.plan) on each.  A board counts as loaded
# when its plan ran, whatever the reads gave, and as failed when tavik could
# not load its tree; each failure's message is printed, then "N loaded, M
# failed".
#
# usage: scripts/boards.sh [path/to/tavik]     (JOBS=N: parallel loads)
# The kernel tree comes from scripts/kernel/source.sh (downloaded and
# unpacked once into the user's cache).  Exit status 1 when a board failed.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
tool=${1:-$root/build/tavik}
[ -x "$tool" ] || { echo "boards: $tool is not built (run make first)" >&2; exit 2; }
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")

linux=$("$root/scripts/kernel/source.sh" | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One board: check's exit status 0 or 1 means the plan ran on the loaded
# tree, 2 that the tree could not be loaded.
cat >"$work/board.sh" <<'BOARD'
#!/bin/sh
tool=$1 prefixes=$2 plan=$3 dts=$4 result=$5
"$tool" check -I "$prefixes" --plan "$plan" -- "$dts" >"$result.out" 2>"$result.stderr"
if [ $? -ge 2 ]; then
	{ printf 'FAIL %s: ' "$dts"; head -n 1 "$result.stderr"; } >"$result"
else
	{ echo "ok $dts"; tail -n 1 "$result.out"; } >"$result"
fi
BOARD

start=$(date +%s)
find "$linux/arch/arm64/boot/dts" -name '*.dts' | sort >"$work/list"
mkdir "$work/results"
n=0
while IFS= read -r dts; do
	n=$((n + 1))
	printf '%s\0%s\0' "$dts" "$work/results/$n"
done <"$work/list" |
	xargs -0 -n 2 -P "$jobs" sh "$work/board.sh" "$tool" "$linux/scripts/dtc/include-prefixes" \
		"$root/scripts/boards.plan"

for result in "$work"/results/*; do
	case $result in *.out | *.stderr) ;; *) cat "$result" ;; esac
done >"$work/all"
loaded=$(grep -c '^ok ' "$work/all" || true)
failed=$(grep -c '^FAIL ' "$work/all" || true)
sed -n 's/^FAIL //p' "$work/all"
echo "boards: $(wc -l <"$work/list") arm64 board trees of $(basename "$linux"), $(($(date +%s) - start)) s with $jobs jobs" >&2
# Each check's summary: "... probes: ...; reads: 5 ok, 0 fallback, 1 failed, ...".
awk '/; reads: / { sub(/.*; reads: /, ""); split($0, n, /[ ,]+/)
		ok += n[1]; fallback += n[3]; failed += n[5] }
	END { printf "reads over the loaded boards: %d ok, %d fallback, %d failed\n", ok, fallback, failed }' \
	"$work/all" >&2
echo "$loaded loaded, $failed failed"
[ "$failed" -eq 0 ]
