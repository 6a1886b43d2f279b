#!/bin/sh
# The audit's report from a fixture run: its grouping by board and driver,
# the order of severities, the lines and the plain fixes, compared whole
# with the expected markdown; then with the board-less check's document, its
# group ranked among the boards and the drivers it could not check named.
# usage: audit_report_test.sh REPORT.py FIXTURE_DIR
set -eu
python3 "$1" "$2/run.json" /k/ | diff -u "$2/report.md" -
python3 "$1" "$2/run.json" /k/ "$2/boardless.json" | diff -u "$2/report-boardless.md" -
