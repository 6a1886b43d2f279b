#!/usr/bin/python3
"""The summary of a matrix run from its JSON document: boards, driver and
board pairs bound, the probes' verdicts, the findings by kind and severity,
then every error and warning finding with its board and lines.

usage: summary.py RUN.json [PREFIX]   (PREFIX is cut from the paths shown)"""

import collections
import json
import sys


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        doc = json.load(f)
    prefix = sys.argv[2] if len(sys.argv) > 2 else ""

    def short(path):
        return path[len(prefix):] if path and path.startswith(prefix) else path

    s = doc["summary"]
    print(f"{s['boards']} boards ({s['not_loaded']} not loaded); {s['bound']} driver and "
          f"board pairs bound, {s['not_bound']} not bound")
    print(f"probes: {s['completes']} complete, {s['fails']} fail, {s['depends']} depend")
    kinds = collections.Counter()
    shown = []
    drivers_bound = collections.Counter()
    for board in doc["boards"]:
        if board["error"]:
            print(f"not loaded: {short(board['tree'])}: {board['error']}")
        for driver in board["drivers"]:
            if driver["probes"]:
                drivers_bound[short(driver["file"])] += 1
            for probe in driver["probes"]:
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
    for tree, driver, f in shown:
        where = f" [{short(f['source'])}]" if f["source"] else ""
        print(f"  {f['severity']} {f['kind']}: {short(tree)}: {f['node']} "
              f"{f['property'] or ''}: {short(f['message'])}{where}")


main()
