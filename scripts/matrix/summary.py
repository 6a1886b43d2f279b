#!/usr/bin/python3
"""The summary of a matrix run from its JSON document: boards, driver and
board pairs bound, the probes' verdicts, the findings by kind and severity,
every driver and board pair whose probe fails, declines or depends (with the
property read there, its error code and the condition), then every error and
warning finding with its board and lines.

usage: summary.py RUN.json [PREFIX]   (PREFIX is cut from the paths shown)"""

import collections
import json
import sys


def read_at(probe):
    """The read the verdict points at: the row at "at", else the last one that
    failed."""
    rows = probe["reads"]
    at = [r for r in rows if probe["at"] and r["from"] == probe["at"]]
    failed = [r for r in rows if r["status"] in ("failed", "fallback") and r["result"] is not None
              and r["result"] < 0]
    return (at or failed[-1:] or [None])[0]


def pair_line(probe, short):
    verdict = probe["verdict"]
    if verdict == "depends":
        return f"depends on {short(probe['depends_on'] or 'a condition the board does not decide')}"
    line = f"{verdict} at {short(probe['at'] or '?')}"
    if probe["returns"] is not None:
        line += f" returning {probe['returns']}"
    row = read_at(probe)
    if row and row["property"]:
        line += f" ({row['property']}: {row['status']}"
        line += f" {row['result']}" if row["result"] is not None else ""
        line += f", {row['reason']}" if row["reason"] else ""
        line += f", if {row['condition']}" if row["condition"] else ""
        line += ")"
    return line


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        doc = json.load(f)
    prefix = sys.argv[2] if len(sys.argv) > 2 else ""

    def short(text):
        return text.replace(prefix, "") if text and prefix else text

    s = doc["summary"]
    print(f"{s['boards']} boards ({s['not_loaded']} not loaded); {s['bound']} driver and "
          f"board pairs bound, {s['not_bound']} not bound")
    print(f"probes: {s['completes']} complete, {s['fails']} fail, {s['depends']} depend")
    kinds = collections.Counter()
    shown = []
    pairs = []
    drivers_bound = collections.Counter()
    for board in doc["boards"]:
        if board["error"]:
            print(f"not loaded: {short(board['tree'])}: {board['error']}")
        for driver in board["drivers"]:
            if driver["probes"]:
                drivers_bound[short(driver["file"])] += 1
            for probe in driver["probes"]:
                if probe["verdict"] != "completes":
                    pairs.append((board["tree"], driver["file"], probe))
                for f in probe["findings"]:
                    kinds[(f["kind"], f["severity"])] += 1
                    if f["severity"] != "info":
                        shown.append((board["tree"], driver["file"], f))
        for f in board["findings"]:
            kinds[(f["kind"], f["severity"])] += 1
    for f in doc["findings"]:
        kinds[(f["kind"], f["severity"])] += 1
        if f["severity"] != "info":
            shown.append((f["tree"], None, f))
    print(f"drivers bound on at least one board: {len(drivers_bound)}")
    print("findings: " + (", ".join(f"{n} {k} ({sev})" for (k, sev), n in sorted(kinds.items()))
                          or "none"))
    for tree, driver, probe in pairs:
        print(f"  {pair_line(probe, short)}: {short(driver)} on {short(tree)} {probe['node']}")
    for tree, driver, f in shown:
        where = f" [{short(f['source'])}]" if f["source"] else ""
        print(f"  {f['severity']} {f['kind']}: {short(tree)}: {f['node']} "
              f"{f['property'] or ''}: {short(f['message'])}{where}")


main()
