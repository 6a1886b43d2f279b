#!/usr/bin/python3
# The oracle's host side (scripts/kernel/oracle.sh runs it):
#
#   oracle.py prepare ...   the runs: for each driver of tests/oracle/drivers.yaml,
#                           trees from up to N boards holding its compatibles
#                           (oracle_trees.py), and variants of the first one
#                           derived from the reads `tavik check` finds there;
#                           each run a folder with board.dtb and run.json
#   oracle.py compare ...   after the boots: per run, the kernel's probes
#                           (the trace, else the driver core's messages) and
#                           the trace's rows against `tavik check`; one line
#                           per driver, one summary; exit 1 on a disagreement
#                           the known-gaps file does not list
import argparse
import concurrent.futures
import fnmatch
import glob
import json
import os
import re
import struct
import subprocess
import sys

import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import oracle_trees as trees  # noqa: E402

SKIPPED_PROPS = {"compatible", "status", "reg", "phandle"}
DEFER = -517
MAX_SHORT = 3
MAX_WIDTH = 3
MAX_STRING = 2


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, check=False, **kw)


def tavik_check(args, dtb, driver, extra=()):
    """tavik check --json of the driver's files over dtb: (document, stderr)."""
    argv = [args.tavik, "check", dtb, "--json", "-p", args.kbuild, *extra]
    for source in driver["sources"]:
        argv += ["--from", source]
    result = run(argv, cwd=args.linux)
    try:
        return json.loads(result.stdout), result
    except json.JSONDecodeError:
        return None, result


# ---------------------------------------------------------------- prepare

def family(dtb):
    return trees.board_name(dtb).split("_")[0]


def candidates(boards, driver):
    """(dtb, root, targets) for each board with nodes the driver binds and the
    oracle can place; and the reasons of those it cannot."""
    found, refused = [], []
    wanted = [c.encode() for c in driver["compatibles"]]
    for dtb in boards:
        # Most boards hold none of the compatibles: look at the bytes first.
        with open(dtb, "rb") as f:
            blob = f.read().lower()
        if not any(c.lower() in blob for c in wanted):
            continue
        root = trees.load(dtb)
        nodes = trees.bound_nodes(root, driver["compatibles"])
        placed = []
        if driver.get("child"):
            nodes = [n for n in nodes if n.child(driver["child"]) is not None]
        for node in nodes:
            why = trees.hostable(node, driver["bus"])
            if why:
                refused.append("%s %s: %s" % (trees.board_name(dtb), node.path, why))
            else:
                placed.append(node)
        if placed:
            found.append((dtb, root, placed))
    return found, refused


def spread(found, driver, count):
    """Up to count boards, one per vendor folder first, each tree different."""
    chosen, texts, seen = [], set(), set()
    for rounds in range(2):
        for dtb, root, targets in found:
            if len(chosen) >= count:
                return chosen
            if rounds == 0 and family(dtb) in seen:
                continue
            text = trees.node_text(trees.assemble(root, driver, targets).container)
            if text in texts:
                continue
            texts.add(text)
            seen.add(family(dtb))
            chosen.append((dtb, root, targets))
    return chosen


class Runs:
    def __init__(self, args, virt):
        self.args = args
        self.virt = virt
        self.count = 0
        self.listing = []

    def write(self, driver, board, variant, container, targets, change=""):
        self.count += 1
        folder = os.path.join(self.args.out, "runs", "%04d" % self.count)
        os.makedirs(folder, exist_ok=True)
        dts = os.path.join(folder, "board.dts")
        with open(dts, "w") as f:
            f.write(trees.board_dts(self.virt, container))
        dtb = os.path.join(folder, "board.dtb")
        result = run(["dtc", "-q", "-I", "dts", "-O", "dtb", "-o", dtb, dts])
        if result.returncode:
            raise RuntimeError("dtc %s: %s" % (dts, result.stderr.strip()))
        meta = {"driver": driver["name"], "board": board, "variant": variant,
                "change": change, "targets": targets}
        with open(os.path.join(folder, "run.json"), "w") as f:
            json.dump(meta, f, indent=1)
        self.listing.append(folder)
        return dtb


def container_paths(assembly, board_targets):
    return [assembly.placed[t].path for t in board_targets]


def find(container, path):
    """The node of the container at a full path (/oracle/...)."""
    parts = [p for p in path.split("/") if p][1:]
    node = container
    for part in parts:
        node = node.child(part) if node is not None else None
    return node


def read_rows(doc, container_prefix="/oracle/"):
    """(node, property, call) of each read tavik check shows reaching a node
    of the container."""
    rows = []
    for driver in doc.get("drivers", []):
        for probe in driver.get("probes", []):
            for row in probe.get("reads", []):
                node, prop = row.get("node"), row.get("property")
                if not node or not prop or not node.startswith(container_prefix):
                    continue
                if row.get("status") in ("not reached", "not evaluated"):
                    continue
                key = (node, prop, row.get("call") or "")
                if key not in rows:
                    rows.append(key)
    return rows


def variants(container, targets, rows, bus):
    """(name, change, container) for each variant of the base tree."""
    out = []

    def variant(name, change, edit):
        if any(name == made[0] for made in out):
            return
        twin = copy_container(container)
        edit(twin)
        out.append((name, change, twin))

    present = [(n, p, c) for n, p, c in rows if p not in SKIPPED_PROPS and
               find(container, n) is not None and p in find(container, n).props]
    for node, prop, _ in present:
        variant("no " + prop, "%s: %s removed" % (node, prop),
                lambda t, n=node, p=prop: find(t, n).props.pop(p))
    shorts = [(n, p) for n, p, _ in present
              if len(find(container, n).props[p]) >= 8 and len(find(container, n).props[p]) % 4 == 0]
    for node, prop in shorts[:MAX_SHORT]:
        variant("short " + prop, "%s: %s one element short" % (node, prop),
                lambda t, n=node, p=prop: find(t, n).props.__setitem__(p, find(t, n).props[p][:-4]))
    widths = [(n, p) for n, p, c in present
              if ("u32" in c or "read_bool" not in c and "string" not in c) and
              len(find(container, n).props[p]) == 4]
    for node, prop in widths[:MAX_WIDTH]:
        variant("u16 " + prop, "%s: %s given as one 16-bit value" % (node, prop),
                lambda t, n=node, p=prop: find(t, n).props.__setitem__(p, find(t, n).props[p][2:]))
    strings = [(n, p) for n, p, c in present if "string" in c]
    for node, prop in strings[:MAX_STRING]:
        variant("number " + prop, "%s: %s given as the number 1" % (node, prop),
                lambda t, n=node, p=prop: find(t, n).props.__setitem__(p, trees.cells_prop(1)))
    for target in targets:
        variant("disabled", "%s: status \"disabled\"" % target,
                lambda t, n=target: find(t, n).props.__setitem__("status",
                                                                 trees.string_prop("disabled")))
        bus_path = target.rsplit("/", 1)[0]
        if bus_path != "/oracle":
            variant("bus disabled", "%s: status \"disabled\"" % bus_path,
                    lambda t, n=bus_path: find(t, n).props.__setitem__(
                        "status", trees.string_prop("disabled")))
        else:
            variant("bus disabled", "/oracle: status \"disabled\"",
                    lambda t: t.props.__setitem__("status", trees.string_prop("disabled")))
        variant("capitals", "%s: compatible in capitals" % target,
                lambda t, n=target: find(t, n).props.__setitem__(
                    "compatible", find(t, n).props["compatible"].upper()))
    for node in container.walk():
        compat = node.strings("compatible")
        if "simple-battery" in compat:
            path = node.path
            rest = [c for c in compat if c != "simple-battery"]

            def no_battery(t, n=path, r=rest):
                if r:
                    find(t, n).props["compatible"] = trees.string_prop(*r)
                else:
                    find(t, n).props.pop("compatible")
            variant("battery not simple-battery",
                    "%s: compatible without \"simple-battery\"" % path, no_battery)
    return out


def copy_container(container):
    return container.copy(container.parent)


def prepare(args):
    with open(args.drivers) as f:
        drivers = yaml.safe_load(f)
    virt = trees.load(args.virt)
    boards = sorted(glob.glob(os.path.join(args.boards, "*.dtb")))
    runs = Runs(args, virt)
    unhosted = []
    for driver in drivers:
        if args.only and driver["name"] not in args.only:
            continue
        if args.ci and not driver.get("ci"):
            continue
        limit = 1 if args.ci else driver.get("boards", args.boards_per_driver)
        sources = boards
        if driver.get("binding"):
            sources = [os.path.join(args.binding_trees, driver["binding"][:-5] + ".dtb")]
        found, refused = candidates(sources, driver)
        if not found:
            unhosted.append("%s: no board of Linux 6.1 has a node the oracle can place%s" % (
                driver["name"], ("; " + "; ".join(refused[:3])) if refused else ""))
            continue
        chosen = spread(found, driver, limit)
        for index, (dtb, root, targets) in enumerate(chosen):
            assembly = trees.assemble(root, driver, targets)
            paths = container_paths(assembly, targets)
            board = trees.board_name(dtb)
            if driver.get("binding"):
                board = "binding:" + driver["binding"]
            base = runs.write(driver, board, "base", assembly.container, paths)
            if index > 0 or args.no_variants:
                continue
            doc, result = tavik_check(args, base, driver)
            if doc is None:
                print("oracle: tavik check fails on %s (%s): %s" % (
                    board, driver["name"], result.stderr.strip()[:300]), file=sys.stderr)
                continue
            made = variants(assembly.container, paths, read_rows(doc), driver["bus"])
            if args.ci:
                made = made[:args.ci_variants]
            for name, change, container in made:
                runs.write(driver, board, name, container, paths, change)
    with open(os.path.join(args.out, "runs.txt"), "w") as f:
        f.write("".join(r + "\n" for r in runs.listing))
    with open(os.path.join(args.out, "unhosted.txt"), "w") as f:
        f.write("".join(u + "\n" for u in unhosted))
    print("oracle: %d runs prepared" % len(runs.listing))


# ---------------------------------------------------------------- compare

PROBING = re.compile(r"really_probe: probing driver (\S+) with device (\S+)$")
BOUND = re.compile(r"really_probe: bound device (\S+) to driver (\S+)$")
FAILED = re.compile(r"(\S+): probe of (\S+) failed with error (-?\d+)$")
REJECTS = re.compile(r"(\S+): probe of (\S+) rejects match (-?\d+)$")
DEFERS = re.compile(r" (\S+): Driver (\S+) requests probe deferral$")
KERNEL_LINE = re.compile(r"^\[ *[0-9]+\.[0-9]+\] ")
OOPS = re.compile(r"Unable to handle kernel|Internal error:|Kernel panic|kernel BUG|WARNING: CPU:")
PC_LR = re.compile(r"^\[ *[0-9.]+\] (pc|lr) : ")
TRACE_PROBE = re.compile(r'tavik_probe: v=1 dev="([^"]*)" drv="([^"]*)" node="([^"]*)" ret=(-?\d+)')


def section(lines, name):
    begin, end = "@@oracle-%s-begin" % name, "@@oracle-%s-end" % name
    if begin not in lines or end not in lines:
        return None
    return lines[lines.index(begin) + 1:lines.index(end)]


def kernel_probes(log):
    """[(device, driver, result)] from the driver core's messages, in order."""
    probes = []
    for line in log:
        line = KERNEL_LINE.sub("", line)
        m = PROBING.search(line)
        if m:
            probes.append([m.group(2), m.group(1), None])
            continue
        for pattern, dev_group, value in ((BOUND, 1, lambda m: 0),
                                          (FAILED, 2, lambda m: int(m.group(3))),
                                          (REJECTS, 2, lambda m: int(m.group(3))),
                                          (DEFERS, 1, lambda m: DEFER)):
            m = pattern.search(line)
            if not m:
                continue
            waiting = [p for p in probes if p[0] == m.group(dev_group) and p[2] is None]
            if waiting:
                waiting[-1][2] = value(m)
            break
    return probes


def device_nodes(lines):
    """{device: node}: its own node, else its parent's (an MFD cell without one)."""
    nodes = {}
    for line in lines:
        parts = line.split()
        if len(parts) != 4:
            continue
        device, node, parent, _ = parts
        nodes[device] = node if node != "-" else parent
    return nodes


def kernel_verdicts(folder):
    """({(node, driver): last probe result}, traced) of the boot, or (None, why)."""
    path = os.path.join(folder, "boot", "console.log")
    if not os.path.exists(path):
        return None, "no console log (the boot failed)"
    with open(path, errors="replace") as f:
        lines = [line.rstrip("\r\n") for line in f]
    # What the kernel says once the run is over (a power-off handler a
    # driver registered that returns) is not the drivers' probes'.
    done = lines.index("@@oracle-done") if "@@oracle-done" in lines else len(lines)
    log = [line for line in lines[:done] if KERNEL_LINE.match(line)]
    oops = next((line for line in log if OOPS.search(line)), None)
    if oops:
        where = [KERNEL_LINE.sub("", line) for line in log if PC_LR.search(line)]
        return None, "the kernel oopses (%s)" % ", ".join(where[:2] or [KERNEL_LINE.sub("", oops)])
    devices = section(lines, "devices")
    if devices is None or "@@oracle-done" not in lines:
        return None, "the console has no complete device list"
    nodes = device_nodes(devices)
    verdicts = {}
    for device, driver, result in kernel_probes(log):
        node = nodes.get(device, "-")
        if node.startswith("/oracle/"):
            verdicts[(node, driver)] = "no result" if result is None else result
    trace = section(lines, "trace")
    if trace is not None:
        # The kernel's own messages may fall between the trace's lines.
        trace = [line for line in trace if not KERNEL_LINE.match(line)]
        with open(os.path.join(folder, "trace.txt"), "w") as f:
            f.write("".join(line + "\n" for line in trace))
        for line in trace:
            m = TRACE_PROBE.search(line)
            if m:
                node = m.group(3) if m.group(3) != "-" else nodes.get(m.group(1), "-")
                if node.startswith("/oracle/"):
                    verdicts[(node, m.group(2))] = int(m.group(4))
    return verdicts, trace is not None


def tool_verdicts(doc, names):
    """{(node, driver): verdict} tavik check gives: 0, an errno or "undecided"."""
    out = {}
    for driver in doc.get("drivers", []):
        name = names.get(driver.get("file"))
        if not name:
            continue
        for probe in driver.get("probes", []):
            verdict = probe.get("verdict")
            if verdict == "completes":
                value = 0
            elif verdict == "fails":
                value = probe.get("returns")
            else:
                value = "undecided"
            out[(probe["node"], name)] = value
    return out


def shown(value):
    if value is None:
        return "no result"
    return str(value)


class Gaps:
    """tests/oracle/known-gaps.txt: DRIVER | BOARD/VARIANT | ROW | REASON, the
    first three shell patterns ('*' for anything)."""

    def __init__(self, path):
        self.lines = []
        with open(path) as f:
            for number, line in enumerate(f, 1):
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                fields = [x.strip() for x in line.split("|")]
                if len(fields) != 4 or not fields[3]:
                    raise SystemExit("%s:%d: not DRIVER | BOARD/VARIANT | ROW | REASON" % (
                        path, number))
                self.lines.append(fields)
        self.seen = set()

    def known(self, driver, where, row):
        for index, (d, w, r, _) in enumerate(self.lines):
            if fnmatch.fnmatchcase(driver, d) and fnmatch.fnmatchcase(where, w) and \
                    fnmatch.fnmatchcase(row, r):
                self.seen.add(index)
                return True
        return False


class Tally:
    def __init__(self):
        self.runs = self.variants = 0
        self.verdicts_agree = self.verdicts_differ = self.undecided = 0
        self.rows = dict.fromkeys(ROW_OUTCOMES, 0)
        self.known = self.new = 0
        self.failed_boots = 0
        self.boards = set()

    def add(self, other):
        for k, v in vars(other).items():
            if isinstance(v, int):
                setattr(self, k, getattr(self, k) + v)
            elif isinstance(v, dict):
                for outcome, count in v.items():
                    self.rows[outcome] += count
            else:
                self.boards |= v

    def rows_text(self):
        if not any(self.rows.values()):
            return "rows not compared (no trace)"
        return "rows %d agree, %d differ (%d differ, %d predicted but not run, %d run but not " \
            "predicted), %d not compared" % (
                self.rows["agrees"], self.rows["differs"] + self.rows["predicted but not run"] +
                self.rows["run but not predicted"], self.rows["differs"],
                self.rows["predicted but not run"], self.rows["run but not predicted"],
                self.rows["not compared"])


ROW_OUTCOMES = ("agrees", "differs", "predicted but not run", "run but not predicted",
                "not compared")


def trace_rows(doc):
    """(row, comparison) of each read tavik check --trace compared: the
    predicted reads and the trace's reads no prediction has."""
    rows = []
    for driver in doc.get("drivers", []):
        for probe in driver.get("probes", []):
            for row in probe.get("reads", []) + probe.get("unpredicted", []):
                if isinstance(row.get("trace"), dict):
                    rows.append((row, row["trace"]))
    return rows


def compare_rows(args, doc, tally, report):
    """Counts the trace's rows by outcome; reports each one that disagrees."""
    prefix = args.linux.rstrip("/") + "/"
    for row, trace in trace_rows(doc):
        outcome = trace.get("outcome")
        if outcome not in ROW_OUTCOMES:
            report("trace", "a row with the outcome %r" % outcome)
            continue
        tally.rows[outcome] += 1
        if outcome in ("agrees", "not compared"):
            continue
        where = (row.get("from") or row.get("caller") or "?")
        where = where[len(prefix):] if where.startswith(prefix) else where
        key = "%s %s" % (where, row.get("property") or "-")
        detail = outcome
        if trace.get("field"):
            detail += " (%s: kernel %s, tavik %s)" % (trace["field"], trace.get("kernel"),
                                                     trace.get("tool"))
        if row.get("node"):
            detail += " at " + row["node"]
        report(key, detail)


def compare_run(args, folder, drivers, gaps):
    with open(os.path.join(folder, "run.json")) as f:
        meta = json.load(f)
    driver = drivers[meta["driver"]]
    tally = Tally()
    tally.runs = 1
    tally.variants = int(meta["variant"] != "base")
    if meta["variant"] == "base":
        tally.boards.add(meta["board"])
    where = "%s/%s" % (meta["board"], meta["variant"])
    lines = []

    def report(row, text):
        if gaps.known(meta["driver"], where, row):
            tally.known += 1
            return
        tally.new += 1
        lines.append("  %s %s: %s: %s" % (meta["driver"], where, row, text))

    kernel, traced = kernel_verdicts(folder)
    if kernel is None:
        tally.failed_boots += 1
        report("boot", traced)
        return tally, lines
    extra = []
    if traced and args.trace:
        extra = ["--trace", os.path.join(folder, "trace.txt"), "--debug-info", args.vmlinux]
    doc, result = tavik_check(args, os.path.join(folder, "boot", "board.dtb"), driver, extra)
    if doc is None or result.returncode not in (0, 1):
        report("check", "tavik check exits %d: %s" % (
            result.returncode, " ".join(result.stderr.strip().splitlines()[-1:])[:300]))
        return tally, lines
    names = {f: n for f, n in driver["sources"].items() if n}
    tool = tool_verdicts(doc, names)
    keys = sorted(set(tool) | {k for k in kernel if k[1] in names.values()})
    for key in keys:
        node, name = key
        got = kernel.get(key, "not probed")
        want = tool.get(key, "not bound")
        if want == "undecided":
            tally.undecided += 1
            continue
        if got == want or (want == "not bound" and got == "not probed"):
            tally.verdicts_agree += 1
            continue
        tally.verdicts_differ += 1
        report("verdict %s %s" % (name, node), "the kernel's probe %s, tavik %s" % (
            "returns %d" % got if isinstance(got, int) else got,
            "returns %d" % want if isinstance(want, int) else want))
    if extra:
        compare_rows(args, doc, tally, report)
    return tally, lines


def compare(args):
    with open(args.drivers) as f:
        drivers = {d["name"]: d for d in yaml.safe_load(f)}
    gaps = Gaps(args.gaps)
    with open(os.path.join(args.out, "runs.txt")) as f:
        folders = [line.strip() for line in f if line.strip()]
    per_driver, order = {}, []
    # Each run's check is a process of its own: JOBS of them at once.
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda folder: compare_run(args, folder, drivers, gaps), folders))
    for folder, (tally, lines) in zip(folders, results):
        with open(os.path.join(folder, "run.json")) as f:
            name = json.load(f)["driver"]
        if name not in per_driver:
            per_driver[name] = (Tally(), [])
            order.append(name)
        per_driver[name][0].add(tally)
        per_driver[name][1].extend(lines)
    total = Tally()
    for name in order:
        tally, lines = per_driver[name]
        total.add(tally)
        for line in lines:
            print(line)
        print("%s: %d trees, %d variants; verdicts %d agree, %d differ, %d undecided by tavik; "
              "%s; %d known gaps, %d new" % (
                  name, tally.runs - tally.variants, tally.variants, tally.verdicts_agree,
                  tally.verdicts_differ, tally.undecided, tally.rows_text(), tally.known,
                  tally.new))
    with open(os.path.join(args.out, "unhosted.txt")) as f:
        for line in f:
            print("not hosted: " + line.strip())
    print("oracle: %d drivers, %d trees from %d boards, %d variants; verdicts %d agree, %d differ, "
          "%d undecided by tavik; %s; known gaps: %d listed, %d disagreements they cover; "
          "%d new disagreements" % (
              len(order), total.runs - total.variants, len(total.boards), total.variants,
              total.verdicts_agree, total.verdicts_differ, total.undecided, total.rows_text(),
              len(gaps.lines), total.known, total.new))
    if not total.runs or not total.verdicts_agree + total.verdicts_differ:
        print("oracle: no probe was compared: nothing to conclude")
        return 1
    return 1 if total.new else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    sub = parser.add_subparsers(dest="command", required=True)
    for name in ("prepare", "compare"):
        p = sub.add_parser(name)
        p.add_argument("--tavik", required=True)
        p.add_argument("--linux", required=True, help="the Linux 6.1 source tree")
        p.add_argument("--kbuild", required=True, help="the oracle kernel's build folder")
        p.add_argument("--drivers", required=True)
        p.add_argument("--out", required=True)
    prep = sub.choices["prepare"]
    prep.add_argument("--boards", required=True, help="a folder of compiled boards (.dtb)")
    prep.add_argument("--binding-trees", required=True)
    prep.add_argument("--virt", required=True, help="QEMU virt's own tree (.dtb)")
    prep.add_argument("--boards-per-driver", type=int, default=3)
    prep.add_argument("--ci", action="store_true")
    prep.add_argument("--ci-variants", type=int, default=4)
    prep.add_argument("--no-variants", action="store_true")
    prep.add_argument("--only", nargs="*")
    comp = sub.choices["compare"]
    comp.add_argument("--gaps", required=True)
    comp.add_argument("--vmlinux", required=True)
    comp.add_argument("--trace", action="store_true", help="tavik check takes --trace")
    comp.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    if args.command == "prepare":
        prepare(args)
        return 0
    return compare(args)


if __name__ == "__main__":
    sys.exit(main())
