#!/usr/bin/python3
"""The board-less check of every driver of the audit: `tavik check --from
DRIVER.c` with no tree, one process per driver, JOBS at once, each bounded
by TIMEOUT seconds.  Prints one JSON document: {"drivers": [{"file",
"outcome", "reason", "compatibles", "runs", "notes", "findings"}]}, in the
list's order.  OUTCOME is "checked", "no match table" (an MFD cell that
binds by its parent's cells alone: no stand-in node has its compatible),
"error" (the check could not run: REASON is its last line) or "timed out".

usage: boardless.py TAVIK LINUX DRIVERS.txt [CHECK_ARGUMENT...]
       (JOBS=N, default every CPU; TIMEOUT=SECONDS, default 300)"""

import concurrent.futures
import json
import os
import signal
import subprocess
import sys

NO_TABLE = "no of_device_id table with a compatible"


def check(tool, linux, driver, arguments, timeout):
    entry = {"file": driver, "outcome": "checked", "reason": None, "compatibles": 0,
             "runs": 0, "notes": [], "findings": []}
    # In a session of its own, so that a check that runs out of time ends
    # with the parse children it forked.
    with subprocess.Popen([tool, "check", "--from", os.path.join(linux, driver), "--json",
                           *arguments], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, start_new_session=True) as run:
        try:
            stdout, stderr = run.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(run.pid, signal.SIGKILL)
            run.communicate()
            entry.update(outcome="timed out", reason=f"no result within {timeout} s")
            return entry
    # 0: no finding, 1: a finding at --fail-on's level; anything else (2, a
    # signal) is a check that did not run.
    if run.returncode not in (0, 1):
        last = (stderr.strip().splitlines() or [f"exit status {run.returncode}"])[-1]
        entry.update(outcome="no match table" if NO_TABLE in last else "error", reason=last)
        return entry
    doc = json.loads(stdout)
    entry.update({key: doc[key] for key in ("compatibles", "runs", "notes", "findings")})
    return entry


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    tool, linux, listing = sys.argv[1:4]
    with open(listing, encoding="utf-8") as f:
        drivers = [line.strip() for line in f if line.strip()]
    jobs = int(os.environ.get("JOBS") or os.cpu_count())
    timeout = int(os.environ.get("TIMEOUT") or 300)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda d: check(tool, linux, d, sys.argv[4:], timeout), drivers))
    json.dump({"drivers": results}, sys.stdout, indent=1)
    sys.stdout.write("\n")


main()
