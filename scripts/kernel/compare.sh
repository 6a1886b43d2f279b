#!/bin/sh
# Compares the host's transcript of the case table with one or more kernel
# transcripts, case by case.  A case passes when its lines are identical in
# every kernel transcript; each difference is printed, and the last line is
# "N passed, M failed" over all cases.  Exit status 0 only if none failed.
#
# usage: scripts/kernel/compare.sh [-x FAILED.txt] HOST.txt KERNEL.txt...
#   FAILED.txt lists (one index a line) rows whose host run does not meet the
#   table's expectations; they fail whatever the kernel printed.
#   Each transcript holds "<N>text" lines; a case starts at its
#   "<6>tavik-test: case <index> <name>" line (generated calls: "case g<i>",
#   generated kernel API calls "case k<i>", the lookups on real providers
#   "case c<i>", the printk formats "case f0").  A kernel transcript is named
#   after its folder in the report (run-cortex-a57/transcript.txt: cortex-a57).
set -eu

expect_failed=/dev/null
if [ "${1:-}" = "-x" ]; then
	expect_failed=$2
	shift 2
fi
[ $# -ge 2 ] || { echo "usage: $0 [-x FAILED.txt] HOST.txt KERNEL.txt..." >&2; exit 2; }

awk '
function label(path,    n, parts) {
	n = split(path, parts, "/")
	return n > 1 ? parts[n - 1] : path
}
FILENAME == expect_failed {
	missed[$1] = 1
	next
}
FNR == 1 {
	file++
	names[file] = file == 1 ? "host" : label(FILENAME)
	current = "preamble"
}
/^<6>tavik-test: case [cfgk]?[0-9]+ / {
	current = $3
	if (!(current in seen)) {
		seen[current] = 1
		order[++cases] = current
		title[current] = substr($0, length("<6>tavik-test: ") + 1)
	}
}
{
	n = ++count[file, current]
	line[file, current, n] = $0
}
function show(t) { return t == "" ? "(no line)" : t }
END {
	files = file
	passed = failed = 0
	for (f = 2; f <= files; f++)
		if (count[f, "preamble"] > 0) {
			printf "%s: lines before the first case:\n", names[f]
			for (i = 1; i <= count[f, "preamble"]; i++)
				printf "    %s\n", line[f, "preamble", i]
		}
	for (k = 1; k <= cases; k++) {
		c = order[k]
		ok = 1
		if (c in missed) {
			printf "FAIL %s\n  host: does not meet the table (see case_table_test)\n", title[c]
			ok = 0
		}
		for (f = 2; f <= files; f++) {
			hn = count[1, c] + 0
			kn = count[f, c] + 0
			same = hn == kn
			for (i = 1; same && i <= hn; i++)
				same = line[1, c, i] == line[f, c, i]
			if (same)
				continue
			if (ok)
				printf "FAIL %s\n", title[c]
			ok = 0
			if (hn == 0) {
				printf "  %s: not in the host transcript\n", names[f]
				continue
			}
			if (kn == 0) {
				printf "  %s: not in the kernel transcript\n", names[f]
				continue
			}
			m = hn > kn ? hn : kn
			for (i = 1; i <= m; i++) {
				h = line[1, c, i]
				g = line[f, c, i]
				if (h == g)
					continue
				printf "  line %d\n    host:   %s\n    %-7s %s\n", i, show(h), \
					names[f] ":", show(g)
			}
		}
		if (ok)
			passed++
		else
			failed++
	}
	printf "%d passed, %d failed\n", passed, failed
	exit failed > 0 || passed == 0
}' expect_failed="$expect_failed" "$expect_failed" "$@"
