#!/usr/bin/python3
"""The audit's report for maintainers, in markdown, from a matrix run's JSON
document: grouped by board file, then by driver; each fault with its .dts
line, the driver's line, what the kernel does there, and the fix where one
is plain.  Within a driver, failures and errors come first, then warnings,
then notices; boards with a failure or an error come before the others.
Boards and drivers with nothing to report are left out.  Given the
board-less check's document (scripts/matrix/boardless.py), its findings and
the drivers it could not check come as one more group, "Without a board",
ranked among the boards by its worst entry.

usage: report.py RUN.json [PREFIX [BOARDLESS.json]]
       (PREFIX is cut from the paths shown)"""

import collections
import json
import re
import sys

RANK = {"failure": 0, "error": 1, "warning": 2, "info": 3}
LABEL = {"failure": "failure", "error": "error", "warning": "warning", "info": "notice"}
HEADINGS = {"failure": "failures", "error": "errors", "warning": "warnings", "info": "notices"}

NEAR_MISS = re.compile(r"^'([^']+)' is written where the (?:driver|power-supply core) reads '([^']+)'")


class Entry:
    """One line of the report: a failing probe or a finding."""

    def __init__(self, level, kind, node, prop, dts, driver_line, kernel, fix, message,
                 stand_in=None):
        self.level, self.kind, self.node, self.prop = level, kind, node, prop
        self.dts, self.driver_line, self.kernel, self.fix = dts, driver_line, kernel, fix
        self.message, self.stand_in = message, stand_in


def read_row(probe, from_line, prop=None):
    """The probe's read made at @from_line (of @prop when given)."""
    rows = [r for r in probe.get("reads", []) if from_line and r["from"] == from_line]
    named = [r for r in rows if prop and r.get("property") == prop]
    return (named or rows or [None])[0]


def kernel_does(row, probe):
    """What Linux does at the read, and what the probe then returns."""
    parts = []
    if row:
        call = row.get("call") or "the read"
        text = f"`{call}` of `{row['property']}`" if row.get("property") else f"`{call}`"
        if row["status"] == "ok" and row.get("value") is not None:
            text += " reads " + json.dumps(row["value"])
        else:
            text += f" {row['status']}"
        if row["status"] != "ok" and row.get("result") is not None:
            text += f" with {row['result']}"
        if row.get("reason"):
            text += f" ({row['reason']})"
        parts.append(text)
    if probe and probe["verdict"] == "fails":
        end = "the probe fails"
        if probe.get("returns") is not None:
            end += f" returning {probe['returns']}"
        parts.append(end)
    return "; ".join(parts)


def plain_fix(finding):
    """The fix when the finding itself names it."""
    match = NEAR_MISS.match(finding["message"])
    if finding["kind"] == "near miss" and match:
        return f"spell it `{match.group(2)}`"
    return None


def failure_entry(probe, short):
    row = read_row(probe, probe.get("at"))
    if row is None:
        failed = [r for r in probe.get("reads", [])
                  if r["status"] in ("failed", "fallback") and (r.get("result") or 0) < 0]
        row = failed[-1] if failed else None
    prop = row.get("property") if row else None
    return Entry("failure", "probe fails", probe["node"], prop, None, short(probe.get("at")),
                 kernel_does(row, probe), None, None)


def finding_entry(finding, probe, short):
    row = read_row(probe, finding.get("from"), finding.get("property")) if probe else None
    # A read that went well says something of the finding only when it is
    # the finding's own property (an outlier's value).
    if row and row["status"] == "ok" and row.get("property") != finding.get("property"):
        row = None
    kernel = kernel_does(row, None) if row else ""
    return Entry(finding["severity"], finding["kind"], finding["node"], finding.get("property"),
                 short(finding.get("source")), short(finding.get("from")), kernel,
                 plain_fix(finding), short(finding["message"]))


def collect(doc, short):
    """board -> driver -> [Entry]; findings of the board or the run go to the
    driver bound to their node."""
    report = collections.defaultdict(lambda: collections.defaultdict(list))
    owner = {}
    for board in doc["boards"]:
        tree = board["tree"]
        if board.get("error"):
            report[tree][""].append(Entry("error", "not loaded", "/", None, None, None,
                                          "", None, short(board["error"])))
        for driver in board["drivers"]:
            for probe in driver["probes"]:
                owner[(tree, probe["node"])] = (driver["file"], probe)
                entries = report[tree][driver["file"]]
                if probe["verdict"] == "fails":
                    entries.append(failure_entry(probe, short))
                if probe["verdict"] == "depends":
                    entries.append(Entry("info", "not evaluated", probe["node"], None, None, None,
                                         "", None, "the probe depends on " + short(
                                             probe.get("depends_on")
                                             or "a condition the board does not decide")))
                entries.extend(finding_entry(f, probe, short) for f in probe["findings"])
        for f in board["findings"]:
            file, probe = owner.get((tree, f["node"]), ("", None))
            report[tree][file].append(finding_entry(f, probe, short))
    for f in doc.get("findings", []):
        file, probe = owner.get((f["tree"], f["node"]), ("", None))
        report[f["tree"]][file].append(finding_entry(f, probe, short))
    return report


def collect_boardless(doc, short):
    """driver -> [Entry] of the board-less check: its findings, and a notice
    for each driver it could not check."""
    report = collections.defaultdict(list)
    for d in doc["drivers"]:
        for f in d["findings"]:
            stand_in = f"`{f['compatible']}`" + (f" without `{f['left_out']}`"
                                                 if f["left_out"] else ", every property read")
            report[d["file"]].append(Entry(f["severity"], f["kind"], f["node"], f["property"],
                                           None, short(f["from"]), "", None,
                                           short(f["message"]), stand_in))
        if d["outcome"] in ("error", "timed out"):
            report[d["file"]].append(Entry("info", "not evaluated", None, None, None, None, "",
                                           None, f"{d['outcome']}: {short(d['reason'])}"))
    return report


def entry_lines(e):
    where = f": `{e.node}`" if e.node else ""
    name = f" `{e.prop}`" if e.prop else ""
    lines = [f"- **{LABEL[e.level]}**, {e.kind}{where}{name}"]
    if e.message:
        lines.append(f"  - {e.message}")
    if e.stand_in:
        lines.append(f"  - stand-in node: {e.stand_in}")
    if e.dts:
        lines.append(f"  - tree: `{e.dts}`")
    if e.driver_line:
        lines.append(f"  - driver: `{e.driver_line}`")
    if e.kernel:
        lines.append(f"  - kernel: {e.kernel}")
    if e.fix:
        lines.append(f"  - fix: {e.fix}")
    return lines


def worst(entries):
    return min(RANK[e.level] for e in entries)


WITHOUT_BOARD = "Without a board: each driver on stand-in nodes"


def render(doc, short, boardless=None):
    report = collect(doc, short)
    if boardless:
        report[WITHOUT_BOARD] = collect_boardless(boardless, short)
    counts = collections.Counter(e.level for drivers in report.values()
                                 for entries in drivers.values() for e in entries)
    s = doc["summary"]
    out = ["# Audit report", "",
           f"{s['boards']} boards, {s['bound']} driver and board pairs bound; "
           + ", ".join(f"{HEADINGS[level]}: {counts[level]}" for level in RANK) + ".", ""]
    if boardless:
        outcomes = collections.Counter(d["outcome"] for d in boardless["drivers"])
        out += [f"Without a board: {outcomes['checked']} drivers checked on stand-in nodes, "
                f"{outcomes['no match table']} with no match table (cells that bind by their "
                f"parent's cells), {outcomes['error'] + outcomes['timed out']} not checked.", ""]
    boards = [(tree, {d: e for d, e in drivers.items() if e}) for tree, drivers in report.items()]
    boards = [(tree, drivers) for tree, drivers in boards if drivers]
    boards.sort(key=lambda b: (min(worst(e) for e in b[1].values()), short(b[0])))
    for tree, drivers in boards:
        out += [f"## {short(tree)}", ""]
        for file in sorted(drivers, key=lambda d: (worst(drivers[d]), d)):
            out += [f"### {short(file) or 'the board'}", ""]
            for e in sorted(drivers[file], key=lambda e: RANK[e.level]):
                out += entry_lines(e)
            out.append("")
    if not boards:
        out += ["Nothing to report.", ""]
    return "\n".join(out)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        doc = json.load(f)
    prefix = sys.argv[2] if len(sys.argv) > 2 else ""
    boardless = None
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as f:
            boardless = json.load(f)

    def short(text):
        return text.replace(prefix, "") if text and prefix else text

    sys.stdout.write(render(doc, short, boardless))


main()
