#!/usr/bin/python3
# Trees for the oracle: for each (board, driver) pair, the board's nodes the
# driver binds, with every node they reference, placed in a node that the
# oracle's test bus populates (tests/oracle/bus/oracle_bus.c), as a .dtsi
# that scripts/kernel/boot.sh adds to QEMU virt's own tree.
#
# The bound nodes and their children are copied as the board has them,
# except the pin control properties (the driver core would wait for a pin
# controller the emulated board does not have).  What they reference:
#   gpio and interrupt controllers   a test controller ("tavik,oracle-gpio")
#                                    with the board's phandle and cell counts
#   regulators (*-supply)            a fixed regulator of the board's name and
#                                    minimum voltage
#   the battery (monitored-battery)  copied as it is
#   power supplies (power-supplies)  a test power supply ("tavik,oracle-supply")
#   syscon (regmap, a syscon parent) copied, its registers moved into a free
#                                    window of the emulated board
#   anything else                    a node with the board's name, phandle and
#                                    cell counts only
# An i2c client's adapter becomes the test adapter, answering at the
# client's address with the driver's register presets.  A node that inherits
# its interrupt parent is given it explicitly (its new parents have none).
import os
import struct

import libfdt

PINCTRL = ("pinctrl-names",)
# Properties holding a phandle and arguments, with the property of the
# target that gives the number of argument cells.
WITH_ARGS = {
    "interrupts-extended": "#interrupt-cells",
    "clocks": "#clock-cells",
    "io-channels": "#io-channel-cells",
    "pwms": "#pwm-cells",
    "resets": "#reset-cells",
    "phys": "#phy-cells",
    "power-domains": "#power-domain-cells",
    "dmas": "#dma-cells",
    "mboxes": "#mbox-cells",
}
# Properties holding plain phandles.
PLAIN = {"interrupt-parent", "monitored-battery", "regmap", "syscon", "power-supplies",
         "extcon", "wakeup-parent", "memory-region", "nvmem-cells", "backlight",
         "phy-handle", "remote-endpoint", "battery"}
SYSCON_WINDOW = 0x0C000000  # QEMU virt's platform bus window, unused here
CELLS_PROPS = ("#gpio-cells", "#interrupt-cells", "#clock-cells", "#io-channel-cells",
               "#pwm-cells", "#reset-cells", "#phy-cells", "#power-domain-cells",
               "#dma-cells", "#mbox-cells", "#address-cells", "#size-cells")


class Node:
    def __init__(self, name, parent=None):
        self.name = name
        self.parent = parent
        self.props = {}
        self.children = []

    @property
    def path(self):
        if self.parent is None:
            return "/"
        return self.parent.path.rstrip("/") + "/" + self.name

    def cells(self, prop):
        value = self.props.get(prop, b"")
        return list(struct.unpack(">%dI" % (len(value) // 4), value[:len(value) // 4 * 4]))

    def cell(self, prop, default=None):
        cells = self.cells(prop)
        return cells[0] if len(cells) == 1 else default

    def strings(self, prop):
        value = self.props.get(prop)
        if value is None:
            return []
        return [s.decode("latin-1") for s in value.rstrip(b"\0").split(b"\0")]

    def walk(self):
        yield self
        for child in self.children:
            yield from child.walk()

    def available(self):
        status = self.strings("status")
        return not status or status[0] in ("okay", "ok")

    def copy(self, parent=None):
        twin = Node(self.name, parent)
        twin.props = dict(self.props)
        twin.children = [child.copy(twin) for child in self.children]
        return twin

    def child(self, name):
        return next((c for c in self.children if c.name == name), None)


def load(dtb):
    with open(dtb, "rb") as f:
        fdt = libfdt.Fdt(f.read())

    def fill(node, offset):
        prop = fdt.first_property_offset(offset, libfdt.QUIET_NOTFOUND)
        while prop >= 0:
            p = fdt.get_property_by_offset(prop)
            node.props[p.name] = bytes(p)
            prop = fdt.next_property_offset(prop, libfdt.QUIET_NOTFOUND)
        sub = fdt.first_subnode(offset, libfdt.QUIET_NOTFOUND)
        while sub >= 0:
            child = Node(fdt.get_name(sub), node)
            node.children.append(child)
            fill(child, sub)
            sub = fdt.next_subnode(sub, libfdt.QUIET_NOTFOUND)

    root = Node("")
    fill(root, 0)
    return root


def phandle_map(root):
    return {n.cell("phandle"): n for n in root.walk() if "phandle" in n.props}


def references(node, phandles):
    """(property, target) for each phandle the node's own properties hold."""
    found = []
    for prop in node.props:
        cells = node.cells(prop)
        if prop in PLAIN or prop.endswith("-supply"):
            found += [(prop, phandles[c]) for c in cells if c in phandles]
            continue
        count = WITH_ARGS.get(prop)
        if prop == "gpios" or prop.endswith("-gpios") or prop.endswith("-gpio"):
            count = "#gpio-cells"
        if count is None:
            continue
        i = 0
        while i < len(cells) and cells[i] in phandles:
            target = phandles[cells[i]]
            found.append((prop, target))
            i += 1 + target.cell(count, 2 if count == "#gpio-cells" else 0)
    return found


def interrupt_parent(node, phandles):
    """The node the kernel takes as the interrupt parent of node's interrupts."""
    at = node
    while at is not None:
        if "interrupt-parent" in at.props:
            return phandles.get(at.cell("interrupt-parent"))
        at = at.parent
    return None


def inside(node, tops):
    while node is not None:
        if node in tops:
            return True
        node = node.parent
    return False


def strip_pinctrl(node):
    for n in node.walk():
        for prop in list(n.props):
            if prop in PINCTRL or (prop.startswith("pinctrl-") and prop[8:].isdigit()):
                del n.props[prop]


def string_prop(*texts):
    return b"".join(t.encode() + b"\0" for t in texts)


def cells_prop(*cells):
    return struct.pack(">%dI" % len(cells), *cells)


class Assembly:
    """The oracle's container for one (board, driver) pair."""

    def __init__(self, board, phandles):
        self.board = board
        self.phandles = phandles
        # Under a root of its own, so that its nodes' paths are the booted tree's.
        self.container = Node("oracle", Node(""))
        self.container.props = {
            "compatible": string_prop("tavik,oracle-bus"),
            "#address-cells": cells_prop(2),
            "#size-cells": cells_prop(2),
            "ranges": b"",
        }
        self.placed = {}  # board node -> its node in the container
        self.adapters = {}  # board adapter -> test adapter
        self.syscons = 0
        self.consumers = []  # container children holding the bound nodes

    def add(self, name, parent=None):
        parent = parent or self.container
        base, n = name, 1
        while parent.child(name) is not None:
            n += 1
            name = "%s-%d" % (base, n)
        node = Node(name, parent)
        parent.children.append(node)
        return node

    def move_registers(self, node):
        if "reg" in node.props:
            node.props["reg"] = cells_prop(0, SYSCON_WINDOW + 0x10000 * self.syscons, 0, 0x1000)
            self.syscons += 1

    def place_target(self, target, bus, registers):
        """Copies a bound node (with its syscon parent, or onto a test adapter)."""
        parent = target.parent
        into = self.container
        if bus == "i2c":
            into = self.adapter(parent)
            address = target.cell("reg")
            if address is not None and address < 0x80:
                kind, values, fixed = registers
                if fixed:
                    into.props["tavik,fixed-%02x" % address] = bytes(sorted(fixed))
                pairs = []
                for reg, value in sorted(values.items()):
                    pairs += [reg, value]
                if kind == "words":
                    into.props["tavik,words-%02x" % address] = cells_prop(*pairs)
                else:
                    into.props["tavik,regs-%02x" % address] = bytes(pairs)
        elif "syscon" in parent.strings("compatible"):
            into = self.placed.get(parent) or self.place_syscon(parent)
        copy = target.copy(into)
        into.children.append(copy)
        if into is self.container:
            self.consumers.append(copy)
        elif into not in self.consumers:
            self.consumers.append(into)
        strip_pinctrl(copy)
        for board_node, node in zip(target.walk(), copy.walk()):
            self.placed[board_node] = node
        self.give_interrupt_parent(target, copy)
        return copy

    def adapter(self, board_adapter):
        if board_adapter not in self.adapters:
            node = self.add(board_adapter.name)
            node.props = {
                "compatible": string_prop("tavik,oracle-i2c"),
                "#address-cells": cells_prop(1),
                "#size-cells": cells_prop(0),
            }
            self.adapters[board_adapter] = node
        return self.adapters[board_adapter]

    def place_syscon(self, board_node):
        node = self.add(board_node.name)
        node.props = {k: v for k, v in board_node.props.items()}
        strip_pinctrl(node)
        self.move_registers(node)
        self.placed[board_node] = node
        return node

    def give_interrupt_parent(self, target, copy):
        uses = any("interrupts" in n.props and "interrupt-parent" not in n.props
                   for n in target.walk())
        if uses and "interrupt-parent" not in target.props:
            parent = interrupt_parent(target.parent, self.phandles)
            if parent is not None and "phandle" in parent.props:
                copy.props["interrupt-parent"] = parent.props["phandle"]

    def close(self, tops):
        """Places every node the copied ones reference, until none is missing."""
        pending = list(tops)
        while pending:
            board_node = pending.pop()
            for n in board_node.walk():
                refs = references(n, self.phandles)
                if "interrupts" in n.props:
                    parent = interrupt_parent(n, self.phandles)
                    if parent is not None:
                        refs.append(("interrupt-parent", parent))
                for prop, target in refs:
                    if target in self.placed or inside(target, tops):
                        continue
                    copied = self.place_reference(prop, target)
                    if copied:
                        pending.append(target)

    def place_reference(self, prop, target):
        """Places one referenced node; True when it was copied with its own references."""
        if prop == "monitored-battery" or "simple-battery" in target.strings("compatible"):
            slot = self.add(target.name)
            slot.props = dict(target.props)
            slot.children = [child.copy(slot) for child in target.children]
            strip_pinctrl(slot)
            for board_node, node in zip(target.walk(), slot.walk()):
                self.placed[board_node] = node
            return True
        if prop in ("regmap", "syscon"):
            node = self.place_syscon(target)
            node.children = []
            return False
        node = self.add(target.name)
        self.placed[target] = node
        keep = {k: v for k, v in target.props.items() if k in CELLS_PROPS or k == "phandle"}
        if "gpio-controller" in target.props or "interrupt-controller" in target.props or \
                prop.endswith("gpios") or prop.endswith("gpio") or prop == "interrupt-parent":
            node.props = {"compatible": string_prop("tavik,oracle-gpio"), "gpio-controller": b"",
                          "#gpio-cells": cells_prop(target.cell("#gpio-cells", 2)),
                          "interrupt-controller": b"",
                          "#interrupt-cells": cells_prop(target.cell("#interrupt-cells", 2)),
                          "phandle": target.props["phandle"]}
        elif prop.endswith("-supply"):
            name = target.strings("regulator-name") or [target.name]
            volts = target.cell("regulator-min-microvolt",
                                target.cell("regulator-max-microvolt", 3300000))
            node.props = {"compatible": string_prop("regulator-fixed"),
                          "regulator-name": string_prop(name[0]),
                          "regulator-min-microvolt": cells_prop(volts),
                          "regulator-max-microvolt": cells_prop(volts),
                          "phandle": target.props["phandle"]}
        elif prop == "power-supplies" and "compatible" in target.props:
            node.props = {"compatible": string_prop("tavik,oracle-supply"),
                          "phandle": target.props["phandle"]}
        elif prop == "clocks" and target.cell("#clock-cells") == 0:
            node.props = {"compatible": string_prop("fixed-clock"), "#clock-cells": cells_prop(0),
                          "clock-frequency": cells_prop(
                              target.cell("clock-frequency", 32768)),
                          "phandle": target.props["phandle"]}
        else:
            node.props = keep
        return False


def dts_value(value):
    return "[" + " ".join("%02x" % b for b in value) + "]"


def write_node(node, out, depth):
    pad = "\t" * depth
    out.append("%s%s {" % (pad, node.name))
    for prop, value in node.props.items():
        if prop == "phandle":
            out.append("%s\tphandle = <0x%x>;" % (pad, node.cell("phandle")))
        elif value:
            out.append("%s\t%s = %s;" % (pad, prop, dts_value(value)))
        else:
            out.append("%s\t%s;" % (pad, prop))
    for child in node.children:
        write_node(child, out, depth + 1)
    out.append("%s};" % pad)


def node_text(node):
    out = []
    write_node(node, out, 0)
    return "\n".join(out)


def board_dts(virt, container):
    """The emulated board's tree with the container in its root, and without
    virt's own gpio-keys (on a gpio controller this kernel has no driver
    for, so it would wait for it and stand among the drivers' probes)."""
    root = virt.copy()
    root.children = [c for c in root.children if c.name != "gpio-keys"]
    root.children.append(container)
    out = ["/dts-v1/;", "/* QEMU virt with the oracle's nodes (scripts/kernel/oracle_trees.py). */"]
    root.name = "/"
    write_node(root, out, 0)
    return "\n".join(out) + "\n"


def bound_nodes(root, compatibles):
    """The available nodes holding one of the compatibles, their parents available."""
    wanted = {c.lower() for c in compatibles}
    found = []
    for node in root.walk():
        if wanted & {c.lower() for c in node.strings("compatible")}:
            at, ok = node, True
            while at is not None:
                ok = ok and at.available()
                at = at.parent
            if ok:
                found.append(node)
    return found


def hostable(node, bus):
    """Why the oracle cannot place the node, or None."""
    parent = node.parent
    if bus == "i2c":
        if node.cell("reg") is None or node.cell("reg") >= 0x80:
            return "not a 7-bit i2c address"
        if parent is None or parent.parent is None:
            return "not on an i2c bus"
        return None
    compat = parent.strings("compatible") if parent is not None else []
    if parent.parent is None or {"simple-bus", "simple-mfd"} & set(compat):
        return None
    return "its parent %s is populated by a driver of its own, not by the kernel's bus code" % \
        parent.path


def registers_for(driver, node):
    """(bytes or words, {register: value}, fixed registers) for the node's chip."""
    presets = driver.get("registers") or {}
    preset = next((presets[c] for c in node.strings("compatible") if c in presets),
                  presets.get("default", {}))
    kind = "words" if "words" in preset else "bytes"
    return kind, preset.get(kind) or {}, preset.get("fixed", [])


def assemble(board_root, driver, targets):
    phandles = phandle_map(board_root)
    assembly = Assembly(board_root, phandles)
    for target in targets:
        assembly.place_target(target, driver["bus"], registers_for(driver, target))
    assembly.close(targets)
    # Providers first: the kernel adds the devices in this order, and a
    # consumer added before its gpio controller would wait for it.
    children = assembly.container.children
    assembly.container.children = [c for c in children if c not in assembly.consumers] + \
        [c for c in children if c in assembly.consumers]
    return assembly


def board_name(dtb):
    return os.path.basename(dtb)[:-4]
