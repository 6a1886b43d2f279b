#!/bin/sh
# Loads every arm64 board tree of Linux 6.1 with tavik the way the kernel
# build compiles it (cpp -nostdinc -I scripts/dtc/include-prefixes -undef
# -D__DTS__ -x assembler-with-cpp, then dtc), and runs a few fixed reads on
# each: the root's compatible and model strings and #address-cells.  A board
# counts as loaded when every read ran (a missing property is fine), as
# failed when tavik could not load its tree; each failure's message is
# printed, then "N loaded, M failed".
#
# usage: scripts/boards.sh [path/to/tavik]     (JOBS=N: parallel loads)
# The kernel tree comes from scripts/kernel/source.sh (downloaded and
# unpacked once into the user's cache).  Exit status 1 when a board failed.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$root/build/tavik}
jobs=${JOBS:-$(nproc)}
[ -x "$tool" ] || { echo "boards: $tool is not built (run make first)" >&2; exit 2; }
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")

linux=$("$root/scripts/kernel/source.sh" | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One board: each read's exit status 0 or 1 means the tree loaded; 2 with
# the same tree is a load failure (the reads below name only the root).
cat >"$work/board.sh" <<'BOARD'
#!/bin/sh
tool=$1 prefixes=$2 dts=$3 result=$4
for read in "string compatible" "string model" "u32 #address-cells"; do
	reader=${read% *} prop=${read#* }
	"$tool" read -I "$prefixes" --node / --prop "$prop" -- "$dts" "$reader" \
		>/dev/null 2>"$result.stderr"
	if [ $? -ge 2 ]; then
		{ printf 'FAIL %s: ' "$dts"; head -n 1 "$result.stderr"; } >"$result"
		exit 0
	fi
done
echo "ok $dts" >"$result"
BOARD

start=$(date +%s)
find "$linux/arch/arm64/boot/dts" -name '*.dts' | sort >"$work/list"
mkdir "$work/results"
n=0
while IFS= read -r dts; do
	n=$((n + 1))
	printf '%s\0%s\0' "$dts" "$work/results/$n"
done <"$work/list" |
	xargs -0 -n 2 -P "$jobs" sh "$work/board.sh" "$tool" "$linux/scripts/dtc/include-prefixes"

cat "$work"/results/* >"$work/all"
loaded=$(grep -c '^ok ' "$work/all" || true)
failed=$(grep -c '^FAIL ' "$work/all" || true)
sed -n 's/^FAIL //p' "$work/all"
echo "boards: $(wc -l <"$work/list") arm64 board trees of $(basename "$linux"), $(($(date +%s) - start)) s with $jobs jobs" >&2
echo "$loaded loaded, $failed failed"
[ "$failed" -eq 0 ]
