#!/bin/sh
# The bindings `tavik schema` writes, proven with the kernel's own tools
# (Debian's dt-schema, which Linux 6.1 supports): each passes
# dt-doc-validate, and built into one schema with dt-mk-schema, dt-validate
# over the arm64 boards that bind each driver reports a missing required
# property exactly where `tavik check` says the driver's probe fails for a
# missing property, and nothing where the probe goes on.
#
# usage: scripts/schema/check.sh TAVIK DRIVER...
#   DRIVER   a driver of Linux 6.1's drivers/power/supply, without ".c"
# BOARDS=N boards per driver (default 3: the first, by name, whose tree holds
# one of the driver's compatibles); JOBS for the kernel build folder.
# Prints one line per board and driver, then "schema-check: N agree, M
# differ"; exit status 1 when any differs or a binding does not validate.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 TAVIK DRIVER..." >&2; exit 2; }
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
boards_per_driver=${BOARDS:-3}
log() { echo "schema-check: $*" >&2; }

"$root/scripts/install-deps.sh" dt-schema device-tree-compiler cpp python3 >&2
objects=""
for driver; do objects="$objects drivers/power/supply/$driver.o"; done
# shellcheck disable=SC2086
build=$("$root/scripts/kernel/kbuild-db.sh" $objects | tail -n 1)
linux=$("$root/scripts/kernel/source.sh" | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bindings=$work/bindings/power/supply
mkdir -p "$bindings" "$work/boards"
status=0

# 1. A binding per driver, each through dt-doc-validate: any output at all
# (a $id that does not name the file, a needless quote) counts as failure.
for driver; do
	source=$linux/drivers/power/supply/$driver.c
	if ! "$tool" schema "$source" -p "$build" --maintainer "Power supply <linux-pm@vger.kernel.org>" \
		-o "$bindings/$driver.yaml" 2>"$work/$driver.notes"; then
		rm -f "$bindings/$driver.yaml"
		log "$driver: no binding written: $(tail -n 1 "$work/$driver.notes")"
		status=1
		continue
	fi
	if dt-doc-validate -u "$work/bindings" "$bindings/$driver.yaml" >"$work/$driver.doc" 2>&1 &&
		[ ! -s "$work/$driver.doc" ]; then
		log "$driver.yaml passes dt-doc-validate"
	else
		cat "$work/$driver.doc" >&2
		log "$driver.yaml FAILS dt-doc-validate"
		status=1
	fi
done
dt-mk-schema -j "$work/bindings" >"$work/processed.json"

# 2. The boards holding a compatible of each driver, compiled the kernel's
# way (cpp with the include prefixes, then dtc).
compile() { # DTS DTB
	cpp -nostdinc -I "$linux/scripts/dtc/include-prefixes" -undef -D__DTS__ \
		-x assembler-with-cpp "$1" -o "$2.pre" 2>/dev/null &&
		dtc -q -I dts -O dtb -i "$(dirname "$1")" -o "$2" "$2.pre" 2>/dev/null
}
compatibles() { # BINDING: its compatibles, one a line, as schema_write writes them
	awk '/^  compatible:$/ { on = 1; next } on && /^  [^ ]/ { exit }
		on && /^    const: / { print $2 } on && /^      - / { print $2 }' "$1"
}

agree=0
differ=0
for driver; do
	[ -e "$bindings/$driver.yaml" ] || continue
	compatibles "$bindings/$driver.yaml" >"$work/$driver.compatibles"
	# Source files naming a compatible, then every board of their folders
	# whose compiled tree holds one.
	grep -rlF -f "$work/$driver.compatibles" "$linux/arch/arm64/boot/dts" \
		--include='*.dts' --include='*.dtsi' | xargs -r -n 1 dirname | sort -u >"$work/dirs"
	found=0
	for dts in $(xargs -r -I{} find {} -maxdepth 1 -name '*.dts' <"$work/dirs" | sort); do
		[ "$found" -lt "$boards_per_driver" ] || break
		name=$(basename "$dts" .dts)
		dtb=$work/boards/$name.dtb
		[ -e "$dtb" ] || compile "$dts" "$dtb" || continue
		grep -qaF -f "$work/$driver.compatibles" "$dtb" || continue
		found=$((found + 1))
		# What tavik check says: the node and property of each probe that
		# fails at a read of a missing property.
		"$tool" check "$dtb" --from "$linux/drivers/power/supply/$driver.c" -p "$build" --json \
			>"$work/check.json" 2>/dev/null || true
		python3 - "$work/check.json" >"$work/tavik" 2>"$work/verdicts" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
verdicts = []
for d in doc["drivers"]:
    if d["not_bound"]:
        verdicts.append("not bound")
    for p in d["probes"]:
        verdicts.append(p["verdict"] + (" at line " + p["at"].rsplit(":", 1)[-1] if p["at"] else ""))
        if p["verdict"] != "fails":
            continue
        for r in p["reads"]:
            if (r["from"] == p["at"] and r["node"] == p["node"] and r["property"]
                    and r["status"] in ("failed", "fallback") and r["result"] == -22):
                print(p["node"].rsplit("/", 1)[-1], r["property"])
print("; ".join(verdicts) or "no probe", file=sys.stderr)
PY
		# What dt-validate says, from the generated bindings only.
		dt-validate -s "$work/processed.json" "$dtb" 2>&1 |
			awk -v ours="$bindings/$driver.yaml" '
				/is a required property$/ { line = $0; next }
				line != "" && index($0, "From schema: " ours) { print line }
				{ line = "" }' |
			sed -n "s/^[^:]*: \([^:]*\): '\([^']*\)' is a required property$/\1 \2/p" |
			sort -u >"$work/validate"
		sort -u -o "$work/tavik" "$work/tavik"
		if cmp -s "$work/tavik" "$work/validate"; then
			agree=$((agree + 1))
			echo "$driver on $name: agree, $(wc -l <"$work/tavik") missing required" \
				"$(tr '\n' ' ' <"$work/tavik")(probe: $(cat "$work/verdicts"))"
		else
			differ=$((differ + 1))
			echo "$driver on $name: DIFFER (probe: $(cat "$work/verdicts"))"
			echo "  tavik check:  $(tr '\n' ' ' <"$work/tavik")"
			echo "  dt-validate:  $(tr '\n' ' ' <"$work/validate")"
		fi
	done
	[ "$found" -gt 0 ] || echo "$driver: no arm64 board holds its compatibles"
done
echo "schema-check: $agree agree, $differ differ"
[ "$differ" -eq 0 ] || status=1
exit "$status"
