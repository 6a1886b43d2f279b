#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0
"""Checks the layers of tools/: the folder libraries' declared graph (one
"FOLDER: DEPENDENCY..." line each, as tools/CMakeLists.txt writes it) has no
cycle, every folder of tools/ has its library, each folder includes only
headers of itself and of what it declares (directly or through them), and
host/ includes nothing of tools/.  Exits 1 naming each fault."""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"tools/([a-z_]+)/', re.M)


def read_layers(path):
    layers = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip():
            continue
        folder, _, deps = line.partition(":")
        layers[folder.strip()] = deps.split()
    return layers


def find_cycle(layers):
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for dep in layers.get(folder, []):
            if state.get(dep) == "open":
                return path[path.index(dep):] + [dep] if dep in path else [folder, dep]
            if dep not in state:
                found = visit(dep, path + [dep])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(layers):
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def reachable(layers, folder):
    seen, todo = set(), list(layers.get(folder, []))
    while todo:
        dep = todo.pop()
        if dep not in seen:
            seen.add(dep)
            todo.extend(layers.get(dep, []))
    return seen


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in (".h", ".cpp"))


def main(layers_file, source_dir):
    layers = read_layers(layers_file)
    root = pathlib.Path(source_dir)
    faults = []
    cycle = find_cycle(layers)
    if cycle:
        faults.append("the folder libraries form a cycle: " + " -> ".join(cycle))
    for folder in sorted(p for p in (root / "tools").iterdir() if p.is_dir()):
        name = folder.name
        if name not in layers:
            faults.append(f"tools/{name} has no library of its own in tools/CMakeLists.txt")
            continue
        allowed = reachable(layers, name) | {name}
        for path in sources(folder):
            for used in sorted(set(INCLUDE.findall(path.read_text(errors="replace")))):
                if used not in allowed:
                    faults.append(f"{path.relative_to(root)} includes tools/{used}/, "
                                  f"which tools/{name} does not declare")
    host = root / "host"
    for path in sources(host) if host.is_dir() else []:
        if INCLUDE.search(path.read_text(errors="replace")):
            faults.append(f"{path.relative_to(root)} includes tools/: the host model "
                          "depends on nothing above it")
    for fault in faults:
        print(f"layers: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: check_layers.py LAYERS_FILE SOURCE_DIR")
    sys.exit(main(sys.argv[1], sys.argv[2]))
