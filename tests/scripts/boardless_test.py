#!/usr/bin/python3
"""The audit's board-less step over fixture drivers: a driver with unset
outputs comes out checked with its findings, an MFD cell with no match table
as such, a file tavik cannot read as not checked with tavik's own line, and
a check that runs out of time as timed out, its process ended.

usage: boardless_test.py BOARDLESS.py TAVIK FIXTURES"""

import json
import os
import subprocess
import sys

script, tool, fixtures = sys.argv[1:4]
listing = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"boardless-test-{os.getpid()}.txt")
with open(listing, "w", encoding="utf-8") as f:
    f.write("unset.c\ncell.c\nmissing.c\n")


def run(timeout):
    out = subprocess.run([sys.executable, script, tool, fixtures, listing, "--from-I",
                          os.path.join(fixtures, "include")], capture_output=True, text=True,
                         env={**os.environ, "JOBS": "2", "TIMEOUT": timeout}, timeout=120,
                         check=True)
    return {d["file"]: d for d in json.loads(out.stdout)["drivers"]}


def fail(what, got):
    sys.exit(f"{what}: {json.dumps(got)}")


try:
    drivers = run("60")
    unset = drivers["unset.c"]
    if unset["outcome"] != "checked" or [f["left_out"] for f in unset["findings"]] != [
            "/parent/device fixture,type", "/parent/device/child fixture,kind"]:
        fail("unset.c", unset)
    if drivers["cell.c"]["outcome"] != "no match table":
        fail("cell.c", drivers["cell.c"])
    missing = drivers["missing.c"]
    if missing["outcome"] != "error" or not missing["reason"].startswith("tavik check: "):
        fail("missing.c", missing)
    late = run("0")["unset.c"]
    if late["outcome"] != "timed out" or late["findings"]:
        fail("unset.c with no time", late)
finally:
    os.remove(listing)
