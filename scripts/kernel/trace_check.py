#!/usr/bin/env python3
# Checks the trace tavik_trace.ko took during the in-kernel run
# (scripts/kernel/test.sh), read as docs/trace-format.md writes it:
# - nothing lost: no call missed, no record overwritten, every line a tavik
#   record in the format;
# - tavik_start first, naming the kernel and the board's model;
# - the board's PL061 bound again on the amba bus, its interrupt cells read
#   as the tree has them;
# - Debian's gpio_keys.ko probing the board's gpio-keys node and returning 0,
#   with the reads Linux 6.1's gpio_keys_get_devtree_pdata() makes, in its
#   order, their results and values taken from the board's tree (fdtget);
# - one record for each call of tavik's readers the test module made, in the
#   order of the run's transcript, with the transcript's result, and the
#   value it shows equal to what the transcript says the call left;
# - for each call tavik_trace_calls.ko makes, the record it printed from what
#   the call handed it (its "tavik-trace-calls: " lines in the kernel log),
#   and whose caller its debug info resolves to the call's own line.
#
# usage: scripts/kernel/trace_check.py TRACE BOARD_DTB TRANSCRIPT DMESG CALLS_KO KEYS RELEASE MISSED
#   CALLS_KO: tavik_trace_calls.ko, whose debug info turns its callers into lines
#   KEYS: "-" for Debian's gpio_keys.ko, or GPIO_KEYS_KO:GPIO_KEYS_C for the
#         one built from the 6.1 source, whose callers must then resolve to
#         the lines of gpio_keys.c that make the reads
# Prints one line per check passed; exits 1 naming the first that fails.
import re
import subprocess
import sys

LINE = re.compile(r"^\s*(.+)-(\d+)\s+\[(\d+)\]\s+\S+\s+(\d+\.\d+): (\w+): (.*)$")
KEYS = {
    "tavik_start": ["v", "release", "machine", "root", "model"],
    "tavik_read": ["v", "fn", "caller", "node", "prop", "ret", "value"],
    "tavik_probe_begin": ["v", "dev", "drv", "node"],
    "tavik_probe": ["v", "dev", "drv", "node", "ret"],
}
# The byte the case runner fills its buffer with before each call
# (TAVIK_CASE_FILL of tests/cases/case_table.h), as the transcript's hex.
FILL = "a5"
ESCAPES = {"\\": "\\", '"': '"', "n": "\n", "t": "\t"}


READELF = "aarch64-linux-gnu-readelf"
ADDR2LINE = "aarch64-linux-gnu-addr2line"


class Failed(Exception):
    pass


def text_end(s, i):
    """Index after the quoted text starting at s[i]."""
    i += 1
    while i < len(s) and s[i] != '"':
        i += 2 if s[i] == "\\" else 1
    if i >= len(s):
        raise Failed(f"unterminated text in: {s}")
    return i + 1


def value_end(s, i):
    if s[i] == '"':
        return text_end(s, i)
    if s[i] == "{":
        i += 1
        while i < len(s) and s[i] != "}":
            i = text_end(s, i) if s[i] == '"' else i + 1
        return i + 1
    j = s.find(" ", i)
    return len(s) if j < 0 else j


def unquote(v):
    out, i = [], 1
    while i < len(v) - 1:
        c = v[i]
        if c != "\\":
            out.append(c)
            i += 1
        elif v[i + 1] == "x":
            out.append(chr(int(v[i + 2 : i + 4], 16)))
            i += 4
        else:
            out.append(ESCAPES[v[i + 1]])
            i += 2
    return "".join(out)


def fields(event, s):
    """The record's key=value fields, in the order the format gives."""
    got, i = {}, 0
    for key in KEYS[event]:
        if not s.startswith(key + "=", i):
            raise Failed(f"{event}: expected {key}= at: {s[i:]}")
        i += len(key) + 1
        j = value_end(s, i)
        got[key] = s[i:j]
        i = j + 1
    if i < len(s):
        raise Failed(f"{event}: more fields than the format's: {s}")
    return got


def read_trace(path):
    records, header = [], None
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        line = line.rstrip("\n")
        m = re.match(r"^# entries-in-buffer/entries-written: (\d+)/(\d+)", line)
        if m:
            header = (int(m.group(1)), int(m.group(2)))
        if not line or line.startswith("#"):
            continue
        m = LINE.match(line)
        if not m or m.group(5) not in KEYS:
            raise Failed(f"not a tavik record: {line}")
        records.append((m.group(5), fields(m.group(5), m.group(6))))
    if header is None:
        raise Failed(f"no tracefs header in {path}")
    return records, header


def fdtget(dtb, node, prop, kind):
    r = subprocess.run(["fdtget", "-t", kind, dtb, node, prop], capture_output=True, text=True)
    return r.stdout.rstrip("\n") if r.returncode == 0 else None


def q(s):
    return '"' + s + '"'


def gpio_keys_expected(dtb):
    """What gpio_keys_get_devtree_pdata() of 6.1 reads, with the tree's answers."""
    keys = "/gpio-keys"

    def u32(fn, node, prop):
        v = fdtget(dtb, node, prop, "u")
        return (fn, node, prop, "0", "{" + v.split()[0] + "}") if v else (fn, node, prop, "-22", "-")

    def string(fn, node, prop):
        v = fdtget(dtb, node, prop, "s")
        return (fn, node, prop, "0", q(v)) if v is not None else (fn, node, prop, "-22", "-")

    def present(fn, node, prop):
        bit = "1" if fdtget(dtb, node, prop, "x") is not None else "0"
        return (fn, node, prop, bit, bit)

    r = subprocess.run(["fdtget", "-l", dtb, keys], capture_output=True, text=True, check=True)
    children = r.stdout.split()
    if not children:
        raise Failed(f"the board's {keys} node has no keys")
    n = str(len(children))
    want = [
        ("device_get_child_node_count", keys, None, n, n),
        present("device_property_present", keys, "autorepeat"),
        string("device_property_read_string", keys, "label"),
    ]
    # Each child is found by the walk of device_for_each_child_node(), which
    # then ends; gpio_keys_probe() walks them again, taking each key's gpio.
    for child in children:
        node = f"{keys}/{child}"
        want += [
            ("device_get_next_child_node", keys, None, "0", q(node)),
            u32("fwnode_property_read_u32_array", node, "linux,code"),
            string("fwnode_property_read_string", node, "label"),
            u32("fwnode_property_read_u32_array", node, "linux,input-type"),
            present("fwnode_property_present", node, "wakeup-source"),
        ]
        # The legacy name is read only when wakeup-source is absent (||).
        if want[-1][3] == "0":
            want.append(present("fwnode_property_present", node, "gpio-key,wakeup"))
        want += [
            u32("fwnode_property_read_u32_array", node, "wakeup-event-action"),
            present("fwnode_property_present", node, "linux,can-disable"),
            u32("fwnode_property_read_u32_array", node, "debounce-interval"),
        ]
    want.append(("device_get_next_child_node", keys, None, "-", "-"))
    for child in children:
        node = f"{keys}/{child}"
        if fdtget(dtb, node, "gpios", "x") is None:
            raise Failed(f"{node} has no gpios: the interrupt path is not modelled here")
        want += [
            ("device_get_next_child_node", keys, None, "0", q(node)),
            ("devm_fwnode_gpiod_get_index", node, None, "0", "-"),
        ]
    return [(fn, q(node), q(prop) if prop else "-", ret, value) for fn, node, prop, ret, value in want]



def probe_reads(records, probe, name):
    """The reads inside the probe of @probe's device and driver, which returns 0."""
    inside, ended, reads = False, False, []
    for event, f in records:
        if event == "tavik_probe_begin" and f == probe:
            inside = True
        elif event == "tavik_probe" and inside and {k: f[k] for k in probe} == probe:
            if f["ret"] != "0":
                raise Failed(f"the {name} probe returned {f['ret']}")
            inside, ended = False, True
        elif inside and event == "tavik_read":
            reads.append(f)
    if not ended:
        raise Failed(f"no {name} probe that began and returned")
    return reads


def check_pl061(records, dtb):
    """The PL061 bound again on the amba bus: its interrupt cells as the tree has them."""
    node = "/pl061@9030000"
    probe = {"v": "1", "dev": q("9030000.pl061"), "drv": q("pl061_gpio"), "node": q(node)}
    cells = fdtget(dtb, node, "interrupts", "u").split()
    got = [
        f["value"]
        for f in probe_reads(records, probe, "PL061")
        if f["fn"] == "of_property_read_u32_index" and f["node"] == q(node)
        and f["prop"] == q("interrupts") and f["ret"] == "0"
    ]
    if not got or got != ["{" + c + "}" for c in cells[: len(got)]] or len(got) % len(cells):
        raise Failed(f"PL061 probe: interrupts read as {got}, the tree has {cells}")
    print("trace: PL061 probe (amba) returned 0, its interrupts read as the tree has them")


def check_gpio_keys_lines(calls, source_keys):
    """Each read of a property resolves, through the driver's DWARF, to the
    line of gpio_keys.c that names the property in a call of its family."""
    ko, source = source_keys.split(":")
    text = open(source, encoding="utf-8").read().splitlines()
    calls = [f for f in calls if f["prop"] != "-"]
    lines = caller_lines(ko, [f["caller"] for f in calls], "gpio_keys.c")
    for f, line in zip(calls, lines):
        family = "_".join(f["fn"].split("_")[:2])  # fwnode_property, device_property
        where = [i + 1 for i, t in enumerate(text) if f["prop"] in t and family in t]
        if line not in where:
            raise Failed(f"gpio-keys read {f['fn']} {f['prop']}: caller {f['caller']} is "
                         f"gpio_keys.c:{line}, the call is at {where}")
    print(f"trace: gpio-keys callers resolve to the lines of gpio_keys.c that make their {len(calls)} reads")


def check_gpio_keys(records, dtb, source_keys):
    probe = {"v": "1", "dev": q("gpio-keys"), "drv": q("gpio-keys"), "node": q("/gpio-keys")}
    calls = [f for f in probe_reads(records, probe, "gpio-keys")
             if f["caller"].endswith(' [gpio_keys]"')]
    reads = [(f["fn"], f["node"], f["prop"], f["ret"], f["value"]) for f in calls]
    want = gpio_keys_expected(dtb)
    for i, (w, r) in enumerate(zip(want, reads + [None] * len(want))):
        if w != r:
            raise Failed(f"gpio-keys probe: read {i} is {r}, expected {w}")
    if len(reads) > len(want):
        raise Failed(f"gpio-keys probe: reads beyond the expected ones: {reads[len(want):]}")
    print(f"trace: gpio-keys probe returned 0 with its {len(want)} reads as the tree has them")
    if source_keys != "-":
        check_gpio_keys_lines(calls, source_keys)


def check_outermost(records):
    """No record is made from inside another hooked function (a nested call)."""
    hooked = {f["fn"] for event, f in records if event == "tavik_read"}
    for event, f in records:
        if event == "tavik_read" and f["caller"][1:].split("+")[0] in hooked:
            raise Failed(f"a nested call was recorded: {f}")
    print(f"trace: every read record is an outermost call ({len(hooked)} functions seen)")


def transcript_rows(path):
    """Each row's result, data elements (as hex digits) and out line."""
    rows = []
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        m = re.match(r"^<6>tavik-test: (case|result|data|out) ?(.*)$", line.rstrip("\n"))
        if not m:
            continue
        kind, rest = m.groups()
        if kind == "case":
            rows.append({"case": rest})
        elif rows:
            rows[-1][kind] = rest
    # A row with no result makes no reader call (the printk formats row).
    return [row for row in rows if "result" in row]


def transcript_text(out):
    """The text of an 'out "..."' line (its \\xNN escapes undone), or None."""
    if out == "untouched":
        return None
    body = out[1:-1]
    cut = body.endswith("...")
    text = re.sub(r"\\x([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), body[:-3] if cut else body)
    return text, cut


def check_reader_value(row, f):
    value = f["value"]
    if value == "?":
        return 0
    if value.startswith("{") and "data" in row:
        digits = row["data"].split()
        width = len(digits[0]) * 4 if digits else 32
        # The transcript shows the buffer's first slots, whatever the length.
        got = [int(x) & ((1 << width) - 1) for x in value[1:-1].split(",") if x]
        left = [int(x, 16) for x in digits[: len(got)]]
        # and the slots after the elements written keep the runner's fill.
        rest = digits[len(got) :]
        if got[: len(left)] != left or any(d != FILL * (len(d) // 2) for d in rest):
            raise Failed(f"case {row['case']}: value {value}, the transcript's data {row['data']}")
    elif value.startswith('"'):
        shown = transcript_text(row.get("out", "untouched"))
        if shown is None:
            raise Failed(f"case {row['case']}: value {value}, the transcript's out untouched")
        text, cut = shown
        got = unquote(value)
        if (got[: len(text)] if cut else got) != text:
            raise Failed(f"case {row['case']}: value {value}, the transcript's out {row['out']}")
    elif re.fullmatch(r"\d+", value):
        if value != f["ret"]:
            raise Failed(f"case {row['case']}: count {value}, ret={f['ret']}")
    elif value == "-" and row.get("out", "untouched") != "untouched":
        raise Failed(f"case {row['case']}: value -, the transcript's out {row['out']}")
    elif value == "-" and any(d != FILL * (len(d) // 2) for d in row.get("data", "").split()):
        # Nothing stored: the runner's buffer keeps its fill.
        raise Failed(f"case {row['case']}: value -, the transcript's data {row['data']}")
    return 1


def check_readers(records, transcript):
    calls = [
        f
        for event, f in records
        if event == "tavik_read"
        and f["fn"].startswith("tavik_read_")
        and f["caller"].endswith(' [tavik_test]"')
    ]
    rows = transcript_rows(transcript)
    if not rows:
        raise Failed(f"no rows in {transcript}")
    if len(calls) != len(rows):
        raise Failed(f"{len(calls)} records of tavik's readers for {len(rows)} transcript rows")
    compared = 0
    for row, f in zip(rows, calls):
        if f["ret"] != row.get("result"):
            raise Failed(f"case {row['case']}: ret={f['ret']}, the transcript's result {row.get('result')}")
        compared += check_reader_value(row, f)
    print(f"trace: {len(rows)} calls of tavik's readers, one record each with the transcript's "
          f"result; {compared} values as the transcript, {len(rows) - compared} not shown")


def caller_lines(ko, callers, source):
    """The line of @source (a file name) of each caller's call, through @ko's DWARF."""
    symbols, sections = {}, {}
    for line in subprocess.run([READELF, "-SW", ko], capture_output=True, text=True, check=True).stdout.splitlines():
        m = re.match(r"^\s*\[\s*(\d+)\]\s+(\S+)", line)
        if m:
            sections[m.group(1)] = m.group(2)
    for line in subprocess.run([READELF, "-sW", ko], capture_output=True, text=True, check=True).stdout.splitlines():
        f = line.split()
        if len(f) == 8 and f[3] == "FUNC" and f[6] in sections:
            symbols[f[7]] = (sections[f[6]], int(f[1], 16))
    lines = []
    for caller in callers:
        m = re.fullmatch(r'"([\w.]+)\+0x([0-9a-f]+)/0x[0-9a-f]+ \[\w+\]"', caller)
        if not m or m.group(1) not in symbols:
            raise Failed(f"caller {caller} is not a function of {ko}")
        section, start = symbols[m.group(1)]
        # The return address follows the call: the call's line is 4 bytes before.
        where = start + int(m.group(2), 16) - 4
        out = subprocess.run([ADDR2LINE, "-i", "-e", ko, "-j", section, hex(where)],
                             capture_output=True, text=True, check=True).stdout.split()
        own = [w for w in out if w.rsplit(":", 1)[0].endswith("/" + source)]
        if not own:
            raise Failed(f"caller {caller} resolves to {out}, not to a line of {source}")
        lines.append(int(own[0].rsplit(":", 1)[1].split()[0]))
    return lines


def check_calls(records, dmesg, ko):
    """The records of tavik_trace_calls.ko's calls are the ones it printed."""
    keys = ["fn", "node", "prop", "ret", "value"]
    printed, at = [], []
    for line in open(dmesg, encoding="utf-8", errors="surrogateescape"):
        m = re.search(r"tavik-trace-calls: line=(\d+) (fn=.*)$", line.rstrip("\n"))
        if m:
            f = fields("tavik_read", "v=1 " + m.group(2).replace(" node=", ' caller="" node=', 1))
            printed.append(tuple(f[k] for k in keys))
            at.append(int(m.group(1)))
    calls = [f for event, f in records
             if event == "tavik_read" and f["caller"].endswith(' [tavik_trace_calls]"')]
    got = [tuple(f[k] for k in keys) for f in calls]
    if not printed:
        raise Failed(f"no tavik-trace-calls lines in {dmesg}")
    for i, (want, have) in enumerate(zip(printed, got + [None] * len(printed))):
        if want != have:
            raise Failed(f"tavik_trace_calls call {i}: record {have}, the call gave {want}")
    if len(got) > len(printed):
        raise Failed(f"tavik_trace_calls: records beyond its calls: {got[len(printed):]}")
    # Each caller's line lies between its expectation and the one before it
    # in the source.
    for f, line, expected_at in zip(calls, caller_lines(ko, [f["caller"] for f in calls], "calls.c"), at):
        before = max([x for x in at if x < expected_at], default=0)
        if not before < line < expected_at:
            raise Failed(f"caller {f['caller']} is calls.c:{line}, the call is between lines "
                         f"{before} and {expected_at}")
    print(f"trace: {len(printed)} calls of tavik_trace_calls.ko, each recorded as it saw it, "
          f"its caller the call's line in the module's debug info")


def main(argv):
    if len(argv) != 9:
        print(f"usage: {argv[0]} TRACE BOARD_DTB TRANSCRIPT DMESG CALLS_KO KEYS RELEASE MISSED",
              file=sys.stderr)
        return 2
    trace, dtb, transcript, dmesg, calls_ko, source_keys, release, missed = argv[1:]
    try:
        if missed != "0":
            raise Failed(f"tavik_trace missed {missed} calls")
        records, (kept, written) = read_trace(trace)
        if kept != written:
            raise Failed(f"the ring buffer dropped records ({kept} kept of {written} written)")
        print(f"trace: {kept} records in the format, none missed or dropped")
        model = fdtget(dtb, "/", "model", "s")
        start = {"v": "1", "release": q(release), "machine": q("aarch64"), "root": q("/"),
                 "model": q(model) if model is not None else "-"}
        if not records or records[0] != ("tavik_start", start):
            raise Failed(f"the first record is not tavik_start {start}: {records[:1]}")
        check_outermost(records)
        check_pl061(records, dtb)
        check_gpio_keys(records, dtb, source_keys)
        check_readers(records, transcript)
        check_calls(records, dmesg, calls_ko)
    except Failed as e:
        print(f"trace: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
