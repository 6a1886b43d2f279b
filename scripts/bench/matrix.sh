#!/bin/sh
# The matrix's speed figures over every arm64 board of Linux 6.1, measured
# side by side in one run with the same number of jobs:
#  - the audit (every driver scripts/matrix/drivers.sh lists, parsed with the
#    kernel's compile database) against compiling the same boards' trees
#    alone (cpp and dtc as the kernel build runs them);
#  - one driver more in a run of two (sbs-battery.c and cw2015_battery.c,
#    then bq25890_charger.c too): trees are loaded once, whatever the
#    number of drivers.
# Usage: scripts/bench/matrix.sh BUILD OUT      (JOBS=N, default every core)
set -eu

[ $# -eq 2 ] || { echo "usage: $0 BUILD OUT" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
out=$2
tool=$build/tavik
jobs=${JOBS:-$(nproc)}
linux=$("$root/scripts/kernel/source.sh" | tail -n 1)
prefixes=$linux/scripts/dtc/include-prefixes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() { date +%s.%N; }

"$root/scripts/matrix/drivers.sh" "$linux" >"$work/drivers.txt"
db=$(JOBS=$jobs "$root/scripts/matrix/database.sh" "$work/drivers.txt" "$work/kbuild.log" 2>/dev/null)
find "$linux/arch/arm64/boot/dts" -name '*.dts' | sort >"$work/boards"
boards=$(wc -l <"$work/boards")

# cpp and dtc alone, as the kernel build runs them, the same jobs at once.
cat >"$work/compile.sh" <<COMPILE
#!/bin/sh
out=\$(mktemp -d)
cpp -nostdinc -I "$prefixes" -I "\$(dirname "\$1")" -undef -D__DTS__ -x assembler-with-cpp \
	-o "\$out/pp" "\$1" &&
	dtc -q -I dts -O dtb -i "\$(dirname "\$1")" -i "$prefixes" -o "\$out/dtb" "\$out/pp" ||
	echo "matrix: cannot compile \$1" >&2
rm -rf "\$out"
COMPILE
compile_trees() {
	tr '\n' '\0' <"$work/boards" | xargs -0 -n 1 -P "$jobs" sh "$work/compile.sh"
}

# tavik check over every board with the drivers given as arguments.
check() {
	set -- $(sed "s|^|--from $linux/|" "$@")
	"$tool" check -j "$jobs" -p "$db" -I "$prefixes" --boards "$linux/arch/arm64/boot/dts" \
		--quiet "$@" >/dev/null 2>&1 || [ $? -eq 1 ]
}

printf '%s\n' drivers/power/supply/sbs-battery.c drivers/power/supply/cw2015_battery.c >"$work/two"
cp "$work/two" "$work/three"
echo drivers/power/supply/bq25890_charger.c >>"$work/three"

echo "matrix: $boards boards, $(wc -l <"$work/drivers.txt") drivers, $jobs jobs" >&2
t0=$(seconds); compile_trees; t1=$(seconds)
check "$work/drivers.txt" || true; t2=$(seconds)
check "$work/two" || true; t3=$(seconds)
check "$work/three" || true; t4=$(seconds)
python3 - "$out" "$boards" "$jobs" "$t0" "$t1" "$t2" "$t3" "$t4" <<'ROWS'
import json, sys
out, boards, jobs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
t = list(map(float, sys.argv[4:]))
compile_s, audit, two, three = t[1] - t[0], t[2] - t[1], t[3] - t[2], t[4] - t[3]
print(f"matrix: compile {compile_s:.1f} s, audit {audit:.1f} s, two drivers {two:.1f} s, "
      f"three {three:.1f} s", file=sys.stderr)
def row(figure, value, goal, note):
    return {"figure": figure, "value": round(value, 3), "goal": goal,
            "ratio": round(value / goal, 3), "note": note}
rows = [
    row(f"audit of {boards} arm64 boards: time, check / cpp+dtc alone ({jobs} jobs)",
        audit / compile_s, 1.3, f"{audit:.1f} s against {compile_s:.1f} s"),
    row(f"one driver more over {boards} boards: time, 3 drivers / 2", three / two, 1.05,
        f"{three:.1f} s against {two:.1f} s"),
]
with open(out, "w") as f:
    json.dump(rows, f, indent=1)
ROWS
