#!/usr/bin/env python3
# Real Linux 6.1 power-supply drivers, unmodified, checked with `tavik check
# --from` against real arm64 boards, with the kernel's own build flags (the
# compile database of scripts/kernel/kbuild-db.sh): each case states what the
# kernel does on that board, read from the driver's source, and every value
# tavik shows is compared with fdtget on the board compiled the kernel's way.
#
# usage: scripts/kernel/drivers.py [--parse-only] TAVIK LINUX_TREE BUILD_DIR
# (make kernel-drivers prepares BUILD_DIR with kbuild-db.sh and runs this)
# With --parse-only, each driver is only parsed (`tavik plan -p`), and must
# parse with every header found and no argument of its build reaching
# libclang that writes a file: "drivers: N parsed as the kernel builds them".
# Prints one line per difference and a last line "drivers: N cases as the
# kernel, M differ"; exits 1 when any differs, 2 when it cannot run.
import json
import os
import subprocess
import sys
import tempfile

INT_MIN = -(2**31)
INT_MAX = 2**31 - 1
SUPPLY = "drivers/power/supply/"
LIBREM5_GAUGE = "/soc@0/bus@30800000/i2c@30a50000/fuel-gauge@36"

# What each driver reads and what it ends up with when the property is
# absent: None where the driver leaves the value unset (not compared).
MAX17042_READS = {
    "maxim,rsns-microohm": None,
    "maxim,cold-temp": INT_MIN,
    "maxim,over-heat-temp": INT_MAX,
    "maxim,dead-volt": INT_MIN,
    "maxim,over-volt": INT_MAX,
}
BQ25890_READS = {
    "linux,pump-express-vbus-max": 0,
    "ti,charge-current": None,
    "ti,battery-regulation-voltage": None,
    "ti,termination-current": None,
    "ti,precharge-current": None,
    "ti,minimum-sys-voltage": None,
    "ti,boost-voltage": None,
    "ti,boost-max-current": None,
    "ti,thermal-regulation-threshold": None,
    "ti,ibatcomp-micro-ohms": None,
    "ti,ibatcomp-clamp-microvolt": None,
    "ti,use-ilim-pin": None,
    "ti,boost-low-freq": None,
}
SBS_READS = {"sbs,i2c-retry-count": 0, "sbs,poll-retry-count": 0,
             "sbs,disable-charger-broadcasts": None}
# gpio-keys: a key without linux,input-type is EV_KEY (1), the fields it
# leaves unread are the zeroed allocation's 0; "gpio-key,wakeup" is read
# only where "wakeup-source" is absent.
GPIO_KEY_READS = {"linux,code": None, "label": None, "linux,input-type": 1,
                  "wakeup-source": None, "wakeup-event-action": 0,
                  "linux,can-disable": None, "debounce-interval": 5}
RK817_CHARGER_READS = {
    "rockchip,resistor-sense-micro-ohms": None,
    "rockchip,sleep-enter-current-microamp": None,
    "rockchip,sleep-filter-current-microamp": None,
}

# board, drivers, then per bound node: the verdict ("fails", FILE:LINE,
# returns) when the board decides it, and the reads the kernel makes there.
CASES = [
    {"board": "sprd/sp9860g-1h10.dts", "drivers": ["sc27xx_fuel_gauge.c"],
     "probes": {"/soc/aon/spi@40030000/pmic@0/fgu@a00": {
         "verdict": ("fails", SUPPLY + "sc27xx_fuel_gauge.c:1165", -22),
         "reads": {"reg": None, "sprd,calib-resistance-micro-ohms": None},
         "failed": ["sprd,calib-resistance-micro-ohms"]}}},
    *({"board": "freescale/imx8mq-librem5-%s.dts" % rev, "drivers": ["max17042_battery.c"],
       "probes": {LIBREM5_GAUGE: {"reads": MAX17042_READS}}} for rev in ("r2", "r3", "r4")),
    *({"board": "freescale/imx8mq-librem5-%s.dts" % rev, "drivers": ["bq25890_charger.c"],
       "probes": {"/soc@0/bus@30800000/i2c@30a50000/charger@6a": {"reads": BQ25890_READS}}}
      for rev in ("r2", "r3", "r4")),
    {"board": "freescale/imx8mq-librem5-devkit.dts", "drivers": ["bq25890_charger.c"],
     "probes": {"/soc@0/bus@30800000/i2c@30a20000/charger@6b": {"reads": BQ25890_READS}}},
    # The battery behind monitored-battery is read by the power-supply core.
    {"board": "rockchip/rk3399-pinebook-pro.dts", "drivers": ["cw2015_battery.c"],
     "probes": {"/i2c@ff3d0000/cw2015@62": {
         "reads": {"cellwise,battery-profile": None, "cellwise,monitor-interval-ms": 8000},
         "battery": "/battery"}}},
    {"board": "rockchip/rk3566-anbernic-rg353p.dts", "drivers": ["cw2015_battery.c"],
     "not_bound": "disabled"},
    # An MFD cell: bound through rk808.c's cells, reading the parent's
    # "charger" child and the battery behind it.
    {"board": "rockchip/rk3326-odroid-go2.dts",
     "drivers": ["../../mfd/rk808.c", "rk817_charger.c"],
     "probes": {"/i2c@ff180000/pmic@20": {
         "child_reads": ("/i2c@ff180000/pmic@20/charger", RK817_CHARGER_READS),
         "battery": "/battery"}}},
    {"board": "rockchip/rk3566-quartz64-a.dts",
     "drivers": ["../../mfd/rk808.c", "rk817_charger.c"],
     "probes": {"/i2c@fdd40000/pmic@20": {
         # -ENODEV at the lookup whose NULL makes it return: the driver core
         # takes it as "no device here", so the probe declines.
         "verdict": ("declines", SUPPLY + "rk817_charger.c:1080", -19), "reads": {}}}},
    # Its optional limits are kept only when read (`if (!ret) x = val;`),
    # and with an irq the poll interval is never read.
    {"board": "nvidia/tegra132-norrin.dts", "drivers": ["bq24735-charger.c"],
     "probes": {"/spi@7000d400/cros-ec@0/i2c-tunnel/bq24735@9": {
         "verdict": ("completes", None, None),
         "reads": {"ti,charge-current": None, "ti,charge-voltage": None,
                   "ti,input-current": None, "ti,external-control": None},
         "unread": ["poll-interval"]}}},
    # The old binding: no "value", so the value is the mask and the mask
    # all ones.
    {"board": "apm/apm-mustang.dts", "drivers": ["../reset/syscon-reboot.c"],
     "probes": {"/soc/reboot@17000014": {
         "verdict": ("completes", None, None),
         "reads": {"offset": None, "value": 1, "mask": None}}}},
    {"board": "freescale/imx8mq-librem5-r4.dts", "drivers": ["../../input/keyboard/gpio_keys.c"],
     "probes": {"/gpio-keys": {
         "reads": {"autorepeat": None, "label": None},
         "child_reads": ("/gpio-keys/key-vol-down", GPIO_KEY_READS),
         "unread": ["gpio-key,wakeup"]}}},
    {"board": "mediatek/mt8173-elm.dts", "drivers": ["sbs-battery.c"],
     "probes": {"/soc/spi@1100a000/ec@0/i2c-tunnel0/sbs-battery@b": {"reads": SBS_READS}}},
    {"board": "mediatek/mt8173-elm-hana.dts", "drivers": ["sbs-battery.c"],
     "probes": {"/soc/spi@1100a000/ec@0/i2c-tunnel0/sbs-battery@b": {"reads": SBS_READS}}},
    {"board": "nvidia/tegra132-norrin.dts", "drivers": ["sbs-battery.c"],
     "probes": {"/spi@7000d400/cros-ec@0/i2c-tunnel/smart-battery@b": {"reads": SBS_READS}}},
]


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, check=False, **kw)


def compile_board(tree, dts, out):
    """The board as the kernel build compiles it: cpp, then dtc."""
    pre = out + ".pre"
    cpp = run(["cpp", "-nostdinc", "-I", os.path.join(tree, "scripts/dtc/include-prefixes"),
               "-undef", "-D__DTS__", "-x", "assembler-with-cpp", "-o", pre, dts])
    if cpp.returncode:
        raise RuntimeError("cpp %s: %s" % (dts, cpp.stderr.strip()))
    dtc = run(["dtc", "-q", "-O", "dtb", "-b", "0", "-i", os.path.dirname(dts), "-o", out, pre])
    if dtc.returncode:
        raise RuntimeError("dtc %s: %s" % (dts, dtc.stderr.strip()))


class Board:
    def __init__(self, dtb):
        self.dtb = dtb

    def properties(self, node):
        r = run(["fdtget", "-p", self.dtb, node])
        return r.stdout.split() if r.returncode == 0 else None

    def value(self, node, prop, kind):
        r = run(["fdtget", "-t", kind, self.dtb, node, prop])
        if r.returncode:
            return None
        if kind == "s":
            return r.stdout.rstrip("\n")
        words = [int(w) for w in r.stdout.split()]
        return words[0] if len(words) == 1 else words


def fdt_kind(call, row_type=None):
    """How fdtget shows what a read gives: by the row's C type when tavik
    gives it, else by the call's name."""
    if row_type:
        if row_type.get("flag"):
            return "present"
        if row_type.get("count") or row_type.get("phandle"):
            return "count"
        if row_type.get("string"):
            return "s"
        bits = row_type.get("bits")
        signed = row_type.get("signed")
        kinds = {8: "bu", 16: "hu", 32: "i" if signed else "u"}
        if bits in kinds:
            return kinds[bits]
    if "bool" in call or "present" in call:
        return "present"
    if "count" in call:
        return "count"
    if "string" in call:
        return "s"
    if "s32" in call:
        return "i"
    if "u8" in call:
        return "bu"
    if "u16" in call:
        return "hu"
    if "u32" in call:
        return "u"
    return None


def same_value(shown, fdtget):
    """An array read of one element shows a list; fdtget prints the word."""
    if isinstance(shown, list) and not isinstance(fdtget, list):
        fdtget = [fdtget]
    return shown == fdtget


def check_row(board, row, differ):
    """An evaluated row: its value is the board's, its status what the
    property's presence gives."""
    node, prop, status = row["node"], row["property"], row["status"]
    if status in ("not evaluated", "not reached") or not node or not prop:
        return
    props = board.properties(node)
    where = "%s %s %s" % (row["from"], node, prop)
    if props is None:
        differ("%s: the node is not on the board" % where)
        return
    kind = fdt_kind(row["call"], row.get("type"))
    present = prop in props
    if kind == "present":
        # A lookup that failed has no value (an error pointer): absent.
        if row["value"] is None:
            if present and status != "ok":
                differ("%s: %s %s, but fdtget has the property" % (where, row["call"], status))
        elif row["value"] != int(present):
            differ("%s: %s gives %s, fdtget %s" % (where, row["call"], row["value"],
                                                    "present" if present else "absent"))
    elif status == "ok":
        if not present:
            differ("%s: ok, but fdtget has no such property" % where)
        elif kind in ("u", "i", "bu", "hu", "s") and not same_value(row["value"],
                                                                 board.value(node, prop, kind)):
            differ("%s: value %r, fdtget %r" % (where, row["value"], board.value(node, prop, kind)))
    elif row["result"] == -22 and present:
        differ("%s: %s with -EINVAL, but fdtget has the property" % (where, status))


def check_reads(board, node, reads, rows, differ, failed=()):
    """Each property the kernel reads on @node appears, reached, with the
    value the driver ends up with when it is absent."""
    props = board.properties(node) or []
    for prop, absent_value in reads.items():
        # A read not reached may have no node.
        mine = [r for r in rows if r["node"] in (node, None) and r["property"] == prop]
        if not mine:
            unknown = ["%s %s: %s" % (r["from"], r["call"], r["reason"]) for r in rows
                       if r["status"] == "not evaluated" and not r["property"]]
            differ("%s %s: the kernel reads it; no row%s" % (
                node, prop, " (not evaluated: %s)" % "; ".join(unknown) if unknown else ""))
            continue
        row = mine[0]
        if row["status"] in ("not reached", "not evaluated"):
            differ("%s %s: the kernel reads it; %s (%s)" % (node, prop, row["status"],
                                                             row["reason"]))
        elif prop in failed and row["status"] != "failed":
            differ("%s %s: the probe fails at it (no fallback); %s" % (node, prop, row["status"]))
        elif (prop not in props and absent_value is not None and row["value"] != absent_value
              and fdt_kind(row["call"]) != "present"):
            differ("%s %s: absent, the driver goes on with %d; value %r" % (
                node, prop, absent_value, row["value"]))


def check_case(tavik, tree, build, work, case):
    found = []
    differ = lambda text: found.append("%s: %s" % (case["board"], text))
    dts = os.path.join(tree, "arch/arm64/boot/dts", case["board"])
    dtb = os.path.join(work, os.path.basename(dts) + ".dtb")
    compile_board(tree, dts, dtb)
    argv = [tavik, "check", dtb, "--json", "-p", build]
    for driver in case["drivers"]:
        argv += ["--from", os.path.normpath(SUPPLY + driver)]
    result = run(argv, cwd=tree)
    if result.returncode not in (0, 1):
        differ("tavik exits %d: %s" % (result.returncode, result.stderr.strip()))
        return found
    # With the kernel's flags every header is found.
    for line in result.stderr.splitlines():
        if "read without" in line or "has no entry" in line:
            differ("not parsed as the kernel builds it: " + line)
    doc = json.loads(result.stdout)
    board = Board(dtb)
    # The probes of the case's last driver (the others, an MFD parent, only
    # create its device).
    last = [d for d in doc["drivers"] if d["file"] == os.path.normpath(SUPPLY + case["drivers"][-1])]
    if len(last) != 1:
        differ("tavik reports no driver %s" % case["drivers"][-1])
        return found
    probes = {p["node"]: p for p in last[0]["probes"]}
    rows = [r for d in doc["drivers"] for p in d["probes"] for r in p["reads"]]
    for row in rows:
        check_row(board, row, differ)
    if "not_bound" in case:
        reasons = [last[0]["not_bound"] or ""]
        if probes or not any(case["not_bound"] in r for r in reasons):
            differ("the kernel does not bind (%s); tavik: %s" % (
                case["not_bound"], ", ".join(probes) or "; ".join(reasons)))
    for node, want in case.get("probes", {}).items():
        probe = probes.get(node)
        if not probe:
            reasons = [last[0]["not_bound"]] if last[0]["not_bound"] else []
            differ("%s: the kernel binds it; tavik: %s" % (node, "; ".join(reasons) or
                                                            "bound elsewhere: " + ", ".join(probes)))
            continue
        if "verdict" in want:
            seen = (probe["verdict"], probe["at"], probe["returns"])
            if seen != want["verdict"]:
                differ("%s: the kernel's probe %s at %s returning %d; tavik %s" % (
                    (node,) + want["verdict"] + (seen,)))
        check_reads(board, node, want.get("reads", {}), probe["reads"], differ,
                    want.get("failed", ()))
        if "child_reads" in want:
            check_reads(board, *want["child_reads"], probe["reads"], differ)
        for prop in want.get("unread", ()):
            made = [r for r in probe["reads"] if r["property"] == prop and r["status"] in
                    ("ok", "fallback", "failed")]
            if made:
                differ("%s %s: the kernel does not read it; tavik: %s at %s" % (
                    node, prop, made[0]["status"], made[0]["from"]))
        if "battery" in want and not any(r["node"] == want["battery"] and r["status"] not in
                                         ("not reached", "not evaluated")
                                         for r in probe["reads"]):
            differ("%s: the power-supply core reads the battery %s; tavik has no read there" % (
                node, want["battery"]))
    return found


def files_under(folder):
    return {os.path.join(d, f) for d, _, names in os.walk(folder) for f in names}


def parse_only(tavik, tree, build):
    drivers = sorted({os.path.normpath(SUPPLY + d) for c in CASES for d in c["drivers"]})
    before = files_under(build)
    bad = 0
    for driver in drivers:
        r = run([tavik, "plan", driver, "-p", build], cwd=tree)
        notes = [l for l in r.stderr.splitlines() if "read without" in l or "has no entry" in l]
        if r.returncode != 0 or notes:
            print("%s: exit %d: %s" % (driver, r.returncode, r.stderr.strip()))
            bad += 1
    written = sorted(files_under(build) - before)
    if written:
        print("written into the build folder: %s" % " ".join(written))
        bad += 1
    print("drivers: %d of %d parsed as the kernel builds them" % (len(drivers) - bad, len(drivers)))
    return 1 if bad else 0


def main():
    args = sys.argv[1:]
    only_parse = args[:1] == ["--parse-only"]
    args = args[1:] if only_parse else args
    if len(args) != 3:
        print("usage: drivers.py [--parse-only] TAVIK LINUX_TREE BUILD_DIR", file=sys.stderr)
        return 2
    tavik, tree, build = (os.path.abspath(a) for a in args)
    if only_parse:
        return parse_only(tavik, tree, build)
    same = differ = 0
    with tempfile.TemporaryDirectory(prefix="tavik-drivers-") as work:
        for case in CASES:
            try:
                found = check_case(tavik, tree, build, work, case)
            except (RuntimeError, json.JSONDecodeError, OSError) as e:
                print("drivers: %s: %s" % (case["board"], e), file=sys.stderr)
                return 2
            for line in found:
                print(line)
            differ += bool(found)
            same += not found
    print("drivers: %d cases as the kernel, %d differ" % (same, differ))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
