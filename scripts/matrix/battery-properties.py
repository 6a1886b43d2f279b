#!/usr/bin/python3
"""Checks that the battery properties the findings know (the list in
tools/matrix/findings.cpp's battery_properties()) are exactly those Linux
6.1's power_supply_get_battery_info() reads from a battery node, as its
source has them: the string literals of that function, less the compatible,
the phandle's name and the chemistries compared with device-chemistry's
value; "ocv-capacity-table-%d" is the numbered tables findings.cpp takes by
their prefix.

usage: battery-properties.py FINDINGS.cpp LINUX"""

import re
import sys


def listed(path):
    text = open(path, encoding="utf-8").read()
    body = text[text.index("battery_properties()\n{"):]
    body = body[body.index("names[] = {"):body.index("};")]
    return set(re.findall(r'"([^"]+)"', body))


def read_by_core(linux):
    text = open(f"{linux}/drivers/power/supply/power_supply_core.c", encoding="utf-8").read()
    start = text.index("\nint power_supply_get_battery_info(")
    body = text[start:text.index("\n}\n", start)]
    names = set(re.findall(r'"([a-z0-9%,-]+)"', body))
    not_properties = {"simple-battery", "compatible", "monitored-battery", "ocv-capacity-table-%d"}
    chemistries = {n for n in names if n.startswith(("lithium-", "nickel-"))}
    return names - not_properties - chemistries, "ocv-capacity-table-%d" in names


def main():
    ours = listed(sys.argv[1])
    core, tables = read_by_core(sys.argv[2])
    if not tables:
        sys.exit("battery-properties: the 6.1 core reads no numbered OCV table")
    if ours != core:
        sys.exit(f"battery-properties: only in findings.cpp: {sorted(ours - core)}; "
                 f"only in the 6.1 core: {sorted(core - ours)}")
    print(f"battery-properties: the {len(ours)} names are those the 6.1 core reads")


main()
