#!/usr/bin/env python3
"""The audit's four figures, measured side by side in one run at the same jobs.

- warm: the audit (tavik check with the parse cache filled) against compiling
  the same boards' trees alone, cpp then dtc as the tool runs them;
- cold: tavik check over one board that binds nothing with an empty parse
  cache (the parses, the units loaded, the registrations and the files they
  call into found) against clang -fsyntax-only of the same drivers with the
  same compile-database flags;
- one driver more: the audit against the audit without one driver;
- memory: the peak of the audit (and of the cold parse), the tool and every
  child it runs together.

The machine may be shared: the load average before and after a step is in
its figure's note, and the warm steps run three times each, in turn, the fastest
counting.

usage: matrix.py --tool T --linux L --database DB --drivers FILE --jobs N
                 --extra DRIVER --out FILE
The parse cache is a folder of its own in $TMPDIR, removed at the end.
"""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

EMPTY_BOARD = '/dts-v1/;\n/ { model = "bench"; compatible = "bench,none"; };\n'


def log(text):
    print(f"matrix: {text}", file=sys.stderr, flush=True)


def load():
    return os.getloadavg()[0]


class TreeMemory:
    """Samples a process and its descendants every 0.1 s: the peak of their
    summed proportional set sizes (shared pages counted once)."""

    def __init__(self, pid):
        self.pid, self.peak, self.done = pid, 0, threading.Event()
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    @staticmethod
    def descendants(pid):
        found, todo = [], [pid]
        while todo:
            p = todo.pop()
            found.append(p)
            try:
                for task in os.listdir(f"/proc/{p}/task"):
                    with open(f"/proc/{p}/task/{task}/children") as f:
                        todo.extend(int(c) for c in f.read().split())
            except OSError:
                pass
        return found

    @staticmethod
    def pss_bytes(pid):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        return int(line.split()[1]) * 1024
        except OSError:
            pass
        return 0

    def sample(self):
        while not self.done.wait(0.1):
            total = sum(self.pss_bytes(p) for p in self.descendants(self.pid))
            self.peak = max(self.peak, total)

    def stop(self):
        self.done.set()
        self.thread.join()


class Step:
    """One timed command: seconds, the load before and after, peak memory."""

    def __init__(self, seconds, loads, peak_bytes=0):
        self.seconds, self.loads, self.peak_bytes = seconds, loads, peak_bytes

    def load_text(self):
        return f"load {self.loads[0]:.0f}-{self.loads[1]:.0f}"


def timed_process(argv, ok_codes=(0,)):
    # Its messages go to a file: a pipe read only at the end could fill and stop it.
    with tempfile.TemporaryFile(mode="w+") as messages:
        before, start = load(), time.monotonic()
        child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=messages)
        memory = TreeMemory(child.pid)
        _, status, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
        memory.stop()
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode not in ok_codes:
            messages.seek(0)
            sys.exit(f"matrix: {argv[0]} exited with {child.returncode}:\n"
                     f"{messages.read()[-2000:]}")
    # ru_maxrss is the largest single process, in KiB: a floor for the
    # sampled sum, which can miss a short peak.
    peak = max(memory.peak, usage.ru_maxrss * 1024)
    return Step(seconds, (before, load()), peak)


def timed_each(commands, jobs):
    """Runs every (argv, cwd) command, @jobs at once, as make -j would."""
    def run(command):
        argv, cwd = command
        done = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
        return argv, done
    before, start = load(), time.monotonic()
    memory = TreeMemory(os.getpid())
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(run, commands))
    seconds = time.monotonic() - start
    memory.stop()
    for argv, done in results:
        if done.returncode != 0:
            sys.exit(f"matrix: {shlex.join(argv)} failed:\n{done.stderr[-2000:]}")
    return Step(seconds, (before, load()), memory.peak)


def compile_commands(boards, prefixes, work):
    """cpp, then dtc, of each board, with the folders the tool gives them."""
    commands = []
    for i, board in enumerate(boards):
        folder = os.path.dirname(board)
        pre, blob = f"{work}/{i}.pp", f"{work}/{i}.dtb"
        script = (f"cpp -nostdinc -I {shlex.quote(prefixes)} -I {shlex.quote(folder)} -undef "
                  f"-D__DTS__ -x assembler-with-cpp -o {pre} {shlex.quote(board)} && "
                  f"dtc -q -I dts -O dtb -i {shlex.quote(folder)} -i {shlex.quote(prefixes)} "
                  f"-o {blob} {pre} && rm -f {pre} {blob}")
        commands.append((["sh", "-c", script], None))
    return commands


def libclang_compiler(tool):
    """The clang driver of the LLVM whose libclang the tool is linked with."""
    linked = subprocess.run(["ldd", tool], capture_output=True, text=True, check=True).stdout
    found = re.search(r"libclang-(\d+)", linked)
    if not found:
        sys.exit(f"matrix: {tool} is not linked with a versioned libclang")
    clang = f"/usr/lib/llvm-{found.group(1)}/bin/clang"
    if not os.access(clang, os.X_OK):
        sys.exit(f"matrix: {clang} missing (the clang of the tool's libclang)")
    return clang


def syntax_commands(clang, database, files):
    """clang -fsyntax-only of each file with its compile-database command;
    files without an entry are left out (the tool derives their flags)."""
    entries = {e["file"]: e for e in json.loads(Path(database, "compile_commands.json").read_text())}
    commands, missing = [], []
    for file in files:
        entry = entries.get(file)
        if not entry:
            missing.append(file)
            continue
        argv, skip = [clang], False
        for arg in shlex.split(entry["command"])[1:]:
            if skip:
                skip = False
            elif arg == "-o":
                skip = True
            elif arg != "-c" and not arg.startswith("-Wp,"):
                argv.append(arg)
        commands.append((argv + ["-fsyntax-only", "-w"], entry["directory"]))
    return commands, missing


def check_argv(args, drivers, trees):
    # The trees first: --from takes every name that follows it.
    argv = [args.tool, "check", *trees, "-j", str(args.jobs), "-p", args.database,
            "--parse-cache", args.cache, "-I", args.prefixes, "--quiet", "--unread", "--json",
            "--sarif", f"{args.cache}.sarif"]
    for driver in drivers:
        argv += ["--from", f"{args.linux}/{driver}"]
    return argv


def row(figure, value, goal, note):
    return {"figure": figure, "value": round(value, 3), "goal": goal,
            "ratio": round(value / goal, 3), "note": note}


def fastest(steps):
    return min(steps, key=lambda s: s.seconds)


def runs(steps):
    return "of " + ", ".join(f"{s.seconds:.1f}" for s in steps)


def mib(step):
    return round(step.peak_bytes / (1 << 20))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("tool", "linux", "database", "drivers", "extra", "out"):
        parser.add_argument(f"--{name}", required=True)
    parser.add_argument("--jobs", type=int, required=True)
    args = parser.parse_args()
    args.prefixes = f"{args.linux}/scripts/dtc/include-prefixes"
    drivers = Path(args.drivers).read_text().split()
    if args.extra not in drivers:
        sys.exit(f"matrix: {args.extra} is not one of the audit's drivers")
    boards = sorted(str(p) for p in Path(args.linux, "arch/arm64/boot/dts").rglob("*.dts"))
    files = [f"{args.linux}/{d}" for d in drivers]
    log(f"{len(boards)} boards, {len(drivers)} drivers, {args.jobs} jobs")

    with tempfile.TemporaryDirectory() as work:
        args.cache = f"{work}/parses"
        empty = Path(work, "empty.dts")
        empty.write_text(EMPTY_BOARD)
        clang = libclang_compiler(args.tool)
        syntax, missing = syntax_commands(clang, args.database, files)
        log(f"clang -fsyntax-only of {len(syntax)} drivers ({len(missing)} lack an entry)")
        syntax_runs = [timed_each(syntax, args.jobs)]
        log("tavik check with an empty parse cache, one board binding nothing")
        cold = timed_process(check_argv(args, drivers, [str(empty)]))
        syntax_runs.append(timed_each(syntax, args.jobs))
        compiles = compile_commands(boards, args.prefixes, work)
        fewer = [d for d in drivers if d != args.extra]
        # Three times each, in turn, the fastest counting: the machine may be shared.
        compile_runs, audit_runs, less_runs = [], [], []
        for _ in range(3):
            log("cpp and dtc of every board")
            compile_runs.append(timed_each(compiles, args.jobs))
            log("the audit, parse cache warm")
            audit_runs.append(timed_process(check_argv(args, drivers, boards), ok_codes=(0, 1)))
            log(f"the audit without {args.extra}")
            less_runs.append(timed_process(check_argv(args, fewer, boards), ok_codes=(0, 1)))

    syntax_step, compile_step = fastest(syntax_runs), fastest(compile_runs)
    audit, less = fastest(audit_runs), fastest(less_runs)
    syntax_s, compile_s = syntax_step.seconds, compile_step.seconds
    log(f"clang {syntax_s:.1f} s, cold parse {cold.seconds:.1f} s, compile {compile_s:.1f} s, "
        f"audit {audit.seconds:.1f} s, without one {less.seconds:.1f} s")
    extra = os.path.basename(args.extra)
    scope = f"{len(drivers)} drivers over {len(boards)} boards, {args.jobs} jobs"
    rows = [
        row(f"audit warm: time, check / cpp+dtc alone ({scope})", audit.seconds / compile_s, 1.3,
            f"{audit.seconds:.1f} s ({runs(audit_runs)}) against {compile_s:.1f} s "
            f"({runs(compile_runs)}); {audit.load_text()}"),
        row(f"parse cold: time, tavik check / clang -fsyntax-only ({len(drivers)} drivers, "
            f"{args.jobs} jobs)", cold.seconds / syntax_s, 1.0,
            f"{cold.seconds:.1f} s against {syntax_s:.1f} s ({runs(syntax_runs)}; {len(syntax)} "
            f"files with an entry); {cold.load_text()}"),
        row(f"one driver more: time, audit / audit without {extra}", audit.seconds / less.seconds,
            1.05, f"{audit.seconds:.1f} s against {less.seconds:.1f} s ({runs(less_runs)}); "
            f"{less.load_text()}"),
        row("audit warm: peak memory, MiB", mib(max(audit_runs, key=lambda r: r.peak_bytes)), 1024,
            "the tool and its children, sampled every 0.1 s; the largest of three runs"),
        row("parse cold: peak memory, MiB", mib(cold), 1024,
            "the tool and its parsing children, sampled every 0.1 s; clang -fsyntax-only at the "
            f"same jobs: {mib(max(syntax_runs, key=lambda r: r.peak_bytes)):.0f} MiB"),
    ]
    Path(args.out).write_text(json.dumps(rows, indent=1) + "\n")


if __name__ == "__main__":
    main()
