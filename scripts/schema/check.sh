#!/bin/sh
# The bindings `tavik schema` writes, proven with the kernel's own tools
# (Debian's dt-schema, which Linux 6.1 supports): each passes
# dt-doc-validate, and built into one schema with dt-mk-schema, dt-validate
# over the arm64 boards that bind each driver reports a missing required
# property where `tavik check` says the driver's probe fails for a missing
# property (that property among those it reports: the probe stops at the
# first), and nothing where the probe goes on.
#
# Then each binding written is compared (tavik schema --against) with the
# binding of Documentation/devicetree/bindings that names one of its
# compatibles, and the drift goes into DRIFT (default: the audit's folder
# beside TAVIK, audit/drift.txt), one section per driver.
#
# usage: scripts/schema/check.sh TAVIK DRIVER...
#        scripts/schema/check.sh TAVIK --audit
#   DRIVER   a driver of Linux 6.1: a name of drivers/power/supply without
#            ".c", or its path in the tree (drivers/regulator/tps65086-regulator.c)
#   --audit  the audit's drivers (scripts/matrix/drivers.sh)
# The example charger (examples/acme_charger.c, the kernel's API) is checked
# the same way on the example phone, where its probe fails for a missing
# property.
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
linux=$("$root/scripts/kernel/source.sh" | tail -n 1)
if [ "$1" = --audit ]; then
	# shellcheck disable=SC2046
	set -- $("$root/scripts/matrix/drivers.sh" "$linux")
fi
# Each driver as its path in the tree without ".c"; a bare name is one of
# drivers/power/supply.
drivers=""
for driver; do
	case $driver in
	*/*) driver=${driver%.c} ;;
	*) driver=drivers/power/supply/$driver ;;
	esac
	drivers="$drivers $driver"
done
# shellcheck disable=SC2086
set -- $drivers
drift=${DRIFT:-$(dirname "$tool")/audit/drift.txt}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The compile database, as the audit prepares it: an object that does not
# build for arm64 is left out and its driver parsed with a neighbour's flags
# (the configuration's CONFIG_OF included), never with none.
for driver; do echo "$driver.c"; done >"$work/drivers.txt"
build=$("$root/scripts/matrix/database.sh" "$work/drivers.txt" "$work/kbuild.log") ||
	{ tail -n 20 "$work/kbuild.log" >&2; log "no compile database"; exit 2; }
bindings=$work/bindings/power/supply
mkdir -p "$bindings" "$work/boards"
status=0
agree=0
differ=0
example_scan="--from-I $root/include --from-I $root/examples/include"

# write NAME SOURCE SCAN...: the binding of SOURCE as bindings/NAME.yaml,
# through dt-doc-validate, where any output at all (a $id that does not name
# the file, a needless quote) counts as failure.
write() {
	name=$1 source=$2
	shift 2
	if ! "$tool" schema "$source" "$@" --maintainer "Power supply <linux-pm@vger.kernel.org>" \
		-o "$bindings/$name.yaml" 2>"$work/$name.notes"; then
		rm -f "$bindings/$name.yaml"
		why=$(tail -n 1 "$work/$name.notes")
		case $why in
		*"no of_device_id table with a compatible"*)
			# An MFD cell that binds by its parent's cells alone.
			log "$name: skipped, no match table" ;;
		*)
			log "$name: no binding written: $why"
			status=1 ;;
		esac
		return
	fi
	if dt-doc-validate -u "$work/bindings" "$bindings/$name.yaml" >"$work/$name.doc" 2>&1 &&
		[ ! -s "$work/$name.doc" ]; then
		log "$name.yaml passes dt-doc-validate"
	else
		cat "$work/$name.doc" >&2
		log "$name.yaml FAILS dt-doc-validate"
		status=1
	fi
}

# compile DTS DTB [INCLUDE_DIR]: as the kernel build does (cpp with the
# include prefixes, then dtc).
compile() {
	cpp -nostdinc -I "$linux/scripts/dtc/include-prefixes" ${3:+-I "$3"} -undef -D__DTS__ \
		-x assembler-with-cpp "$1" -o "$2.pre" 2>/dev/null &&
		dtc -q -I dts -O dtb -i "$(dirname "$1")" -o "$2" "$2.pre" 2>/dev/null
}

compatibles() { # BINDING: its compatibles, one a line, as tavik schema writes them
	awk '/^  compatible:$/ { on = 1; next } on && /^  [^ ]/ { exit }
		on && /^    const: / { print $2 } on && /^      - / { print $2 }' "$1"
}

# compare NAME SOURCE DTB BOARD SCAN...: the node and property of each
# probe that fails at a read of a missing property, as tavik check says,
# against each missing required property dt-validate reports from the
# binding of NAME.
compare() {
	name=$1 source=$2 dtb=$3 board=$4
	shift 4
	"$tool" check "$dtb" --from "$source" "$@" --json >"$work/check.json" 2>/dev/null || true
	python3 - "$work/check.json" >"$work/tavik" 2>"$work/verdicts" <<'PY' ||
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
		echo "tavik check gave no document" >"$work/verdicts"
	dt-validate -s "$work/processed.json" "$dtb" 2>&1 |
		awk -v ours="$bindings/$name.yaml" '
			/is a required property$/ { line = $0; next }
			line != "" && index($0, "From schema: " ours) { print line }
			{ line = "" }' |
		sed -n "s/^[^:]*: \([^:]*\): '\([^']*\)' is a required property$/\1 \2/p" |
		sort -u >"$work/validate"
	sort -u -o "$work/tavik" "$work/tavik"
	# The probe stops at the first property it cannot do without, while
	# dt-validate names every missing one: they agree when both find none,
	# or when the probe's is among dt-validate's.
	if { [ ! -s "$work/tavik" ] && [ ! -s "$work/validate" ]; } ||
		{ [ -s "$work/tavik" ] && [ -z "$(comm -23 "$work/tavik" "$work/validate")" ]; }; then
		agree=$((agree + 1))
		echo "$name on $board: agree, $(wc -l <"$work/tavik") missing required" \
			"$(tr '\n' ' ' <"$work/tavik")(probe: $(cat "$work/verdicts"))"
	else
		differ=$((differ + 1))
		echo "$name on $board: DIFFER (probe: $(cat "$work/verdicts"))"
		echo "  tavik check:  $(tr '\n' ' ' <"$work/tavik")"
		echo "  dt-validate:  $(tr '\n' ' ' <"$work/validate")"
	fi
}

# 1. A binding per driver, then all of them built into one schema.
for driver; do
	write "$(basename "$driver")" "$linux/$driver.c" -p "$build"
done
# shellcheck disable=SC2086
write acme_charger "$root/examples/acme_charger.c" $example_scan
# dt-mk-schema leaves out, with a line on stderr, a schema it finds wrong.
dt-mk-schema -j "$work/bindings" >"$work/processed.json" 2>"$work/mk-schema.err"
if [ -s "$work/mk-schema.err" ]; then
	cat "$work/mk-schema.err" >&2
	log "dt-mk-schema refuses a binding"
	status=1
fi

# 2. The drift of each binding written against the kernel's own, where one
# names a compatible of the driver.
mkdir -p "$(dirname "$drift")"
: >"$drift.tmp"
drifted=0
for path; do
	driver=$(basename "$path")
	[ -e "$bindings/$driver.yaml" ] || continue
	{
		echo "## $path.c"
		theirs=$(compatibles "$bindings/$driver.yaml" | sed 's/.*/^ *(- )?(const: )?["'"'"']?&["'"'"']?$/' |
			grep -rlE -f - "$linux/Documentation/devicetree/bindings" --include='*.yaml' |
			sort | head -n 1 || true)
		text=$(compatibles "$bindings/$driver.yaml" |
			grep -rlF -f - "$linux/Documentation/devicetree/bindings" --include='*.txt' |
			sort | head -n 1 || true)
		if [ -z "$theirs" ] && [ -n "$text" ]; then
			echo "not compared: only a text binding names its compatibles:" \
				"${text#"$linux"/}"
		elif [ -z "$theirs" ]; then
			echo "no binding of Documentation/devicetree/bindings names its compatibles"
		else
			echo "against ${theirs#"$linux"/}"
			rc=0
			"$tool" schema "$linux/$path.c" -p "$build" --against "$theirs" \
				>"$work/drift" 2>"$work/drift.err" || rc=$?
			case $rc in
			0) echo "no difference" ;;
			1) drifted=$((drifted + 1)) ;;
			*) echo "not compared: tavik schema exits $rc" ;;
			esac
			sed "s|$linux/||g" "$work/drift" "$work/drift.err"
		fi
		echo
	} >>"$drift.tmp"
done
mv "$drift.tmp" "$drift"
log "drift of $drifted driver(s) against Documentation/devicetree/bindings in $drift"

# 3. The boards holding a compatible of each driver: the source files
# naming one, then every board of their folders whose tree holds one.
for path; do
	driver=$(basename "$path")
	[ -e "$bindings/$driver.yaml" ] || continue
	compatibles "$bindings/$driver.yaml" >"$work/$driver.compatibles"
	grep -rlF -f "$work/$driver.compatibles" "$linux/arch/arm64/boot/dts" \
		--include='*.dts' --include='*.dtsi' | xargs -r -n 1 dirname | sort -u >"$work/dirs"
	found=0
	for dts in $(xargs -r -I{} find {} -maxdepth 1 -name '*.dts' <"$work/dirs" | sort); do
		[ "$found" -lt "$boards_per_driver" ] || break
		board=$(basename "$dts" .dts)
		dtb=$work/boards/$board.dtb
		[ -e "$dtb" ] || compile "$dts" "$dtb" || continue
		grep -qaF -f "$work/$driver.compatibles" "$dtb" || continue
		found=$((found + 1))
		compare "$driver" "$linux/$path.c" "$dtb" "$board" -p "$build"
	done
	[ "$found" -gt 0 ] || echo "$driver: no arm64 board holds its compatibles"
done

# 4. The example charger on the example phone, without and with the
# overlay's fix.
if [ -e "$bindings/acme_charger.yaml" ]; then
	compile "$root/examples/acme-phone.dts" "$work/boards/acme-phone.dtb" "$root/examples/include"
	# shellcheck disable=SC2086
	compare acme_charger "$root/examples/acme_charger.c" "$work/boards/acme-phone.dtb" \
		acme-phone $example_scan
fi

echo "schema-check: $agree agree, $differ differ"
[ "$differ" -eq 0 ] || status=1
exit "$status"
