#!/usr/bin/python3
"""The summary of a matrix run from its JSON document: boards, driver and
board pairs bound, the probes' verdicts, the findings by kind and severity,
every driver and board pair whose probe fails, declines or depends (with the
property read there, its error code and the condition), then every error and
warning finding with its board and lines.

Given the board-less check's document (scripts/matrix/boardless.py), its
counts follow, with each of its findings and each driver it could not check.

usage: summary.py RUN.json [PREFIX [BOARDLESS.json]]
       (PREFIX is cut from the paths shown)"""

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


def boardless_lines(doc, short):
    """The board-less check's counts, findings and the drivers it did not
    check, with why."""
    outcomes = collections.Counter(d["outcome"] for d in doc["drivers"])
    findings = [(d, f) for d in doc["drivers"] for f in d["findings"]]
    yield (f"without a board: {outcomes['checked']} drivers checked on stand-in nodes "
           f"({sum(d['compatibles'] for d in doc['drivers'])} compatibles, "
           f"{sum(d['runs'] for d in doc['drivers'])} runs), {outcomes['no match table']} with "
           f"no match table, {outcomes['error']} not checked, {outcomes['timed out']} timed out; "
           f"findings: {len(findings)}")
    for d, f in findings:
        left_out = f" without {f['left_out']}" if f["left_out"] else ""
        yield (f"  {f['severity']} {f['kind']}: {short(d['file'])}: {f['compatible']}{left_out}: "
               f"{f['property']}: {short(f['message'])} [{short(f['from'])}]")
    for d in doc["drivers"]:
        if d["outcome"] in ("error", "timed out"):
            yield f"  {d['outcome']}: {short(d['file'])}: {short(d['reason'])}"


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
    if len(sys.argv) > 3:
        with open(sys.argv[3], encoding="utf-8") as f:
            for line in boardless_lines(json.load(f), short):
                print(line)


main()
