#!/usr/bin/python3
# The oracle's host side on a small board: what a tree holds once assembled
# (scripts/kernel/oracle_trees.py), the driver core's messages read back as
# probe results and the known-gaps file (scripts/kernel/oracle.py).
#
# usage: oracle_test.py BOARD.dts   (compiled with dtc into a temporary folder)
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../scripts/kernel"))
import oracle  # noqa: E402
import oracle_trees as trees  # noqa: E402

BOARD = None
BQ25890 = {"name": "bq25890", "bus": "i2c", "compatibles": ["ti,bq25890"],
           "registers": {"ti,bq25890": {"bytes": {0x14: 0x18}, "fixed": [0x14]}}}
MAX17055 = {"name": "max17042", "bus": "i2c", "compatibles": ["maxim,max17055"],
            "registers": {"default": {"words": {0x21: 0x4010}}}}


def assembled(driver):
    root = trees.load(BOARD)
    targets = trees.bound_nodes(root, driver["compatibles"])
    return trees.assemble(root, driver, targets).container


class Assembly(unittest.TestCase):
    def test_charger_with_what_it_references(self):
        container = assembled(BQ25890)
        names = [c.name for c in container.children]
        # Providers before the adapter, so that they bind first.
        self.assertEqual(names, ["gpio@2000", "battery", "regulator-vcc", "i2c@3000"])
        gpio, supply = container.child("gpio@2000"), container.child("regulator-vcc")
        self.assertEqual(gpio.strings("compatible"), ["tavik,oracle-gpio"])
        self.assertEqual(gpio.cell("#interrupt-cells"), 2)
        self.assertEqual(supply.strings("regulator-name"), ["vcc_sys"])
        self.assertNotIn("vin-supply", supply.props)
        self.assertEqual(container.child("battery").cell("charge-full-design-microamp-hours"),
                         4000000)
        adapter = container.child("i2c@3000")
        self.assertEqual(adapter.strings("compatible"), ["tavik,oracle-i2c"])
        self.assertEqual(adapter.props["tavik,regs-6a"], bytes([0x14, 0x18]))
        self.assertEqual(adapter.props["tavik,fixed-6a"], bytes([0x14]))
        charger = adapter.child("charger@6a")
        self.assertEqual(charger.path, "/oracle/i2c@3000/charger@6a")
        self.assertEqual(charger.cell("ti,charge-current"), 1500000)
        # Same phandles as the board, so the charger's references still hold.
        self.assertEqual(charger.cell("interrupt-parent"), gpio.cell("phandle"))
        self.assertEqual(charger.cell("vbus-supply"), supply.cell("phandle"))
        self.assertFalse([p for p in charger.props if p.startswith("pinctrl")])

    def test_inherited_interrupt_parent_given_explicitly(self):
        container = assembled(MAX17055)
        adapter = container.child("i2c@3000")
        self.assertEqual([c.name for c in adapter.children], ["gauge@36"])  # @37 is disabled
        gic = container.child("interrupt-controller@1000")
        self.assertEqual(gic.cell("#interrupt-cells"), 3)
        self.assertEqual(adapter.child("gauge@36").cell("interrupt-parent"), gic.cell("phandle"))
        self.assertEqual(adapter.cells("tavik,words-36"), [0x21, 0x4010])

    def test_platform_nodes(self):
        keys = assembled({"name": "k", "bus": "platform", "compatibles": ["gpio-keys"]})
        self.assertEqual([c.name for c in keys.children], ["gpio@2000", "keys"])
        reboot = assembled({"name": "r", "bus": "platform", "compatibles": ["syscon-reboot"]})
        syscon = reboot.child("syscon@4000")
        self.assertEqual([c.name for c in syscon.children], ["reboot"])
        # Its registers moved into a window the emulated board leaves free.
        self.assertEqual(syscon.cells("reg"), [0, trees.SYSCON_WINDOW, 0, 0x1000])

    def test_hostable(self):
        root = trees.load(BOARD)
        cases = [("/soc/i2c@3000/charger@6a", "i2c", None),
                 ("/soc/keys", "platform", None),
                 ("/soc/i2c@3000", "i2c", "not a 7-bit i2c address"),
                 ("/soc/keys/key", "platform", "populated by a driver of its own")]
        for path, bus, why in cases:
            node = next(n for n in root.walk() if n.path == path)
            got = trees.hostable(node, bus)
            if why is None:
                self.assertIsNone(got, path)
            else:
                self.assertIn(why, got or "", path)


class Reading(unittest.TestCase):
    def test_probe_results_from_the_driver_core(self):
        log = ["[    0.1] bus: 'i2c': really_probe: probing driver cw2015 with device 0-0062",
               "[    0.2] cw2015 0-0062: Driver cw2015 requests probe deferral",
               "[    0.3] bus: 'platform': really_probe: probing driver gpio-keys with device keys",
               "[    0.4] gpio-keys: probe of keys failed with error -22",
               "[    0.5] bus: 'i2c': really_probe: probing driver cw2015 with device 0-0062",
               "[    0.6] bus: 'i2c': really_probe: bound device 0-0062 to driver cw2015",
               "[    0.7] bus: 'platform': really_probe: probing driver rk817-charger with device c",
               "[    0.8] rk817-charger: probe of c rejects match -19",
               "[    0.9] bus: 'i2c': really_probe: probing driver x with device 0-0010"]
        self.assertEqual(oracle.kernel_probes(log), [
            ["0-0062", "cw2015", oracle.DEFER], ["keys", "gpio-keys", -22],
            ["0-0062", "cw2015", 0], ["c", "rk817-charger", -19], ["0-0010", "x", None]])

    def test_known_gaps(self):
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
            f.write("# a comment\n"
                    "* | * | drivers/of/irq.c:* * | interrupts mapped by the bus\n"
                    "cw2015 | board/base | verdict cw2015 /oracle/x | a reason\n")
        gaps = oracle.Gaps(f.name)
        self.assertTrue(gaps.known("bq25890", "b/no x", "drivers/of/irq.c:499 interrupt-names"))
        self.assertTrue(gaps.known("cw2015", "board/base", "verdict cw2015 /oracle/x"))
        self.assertFalse(gaps.known("cw2015", "board/capitals", "verdict cw2015 /oracle/x"))
        self.assertFalse(gaps.known("cw2015", "board/base", "drivers/of/address.c:1 reg"))
        with open(f.name, "w") as g:
            g.write("cw2015 | board/base | verdict\n")
        with self.assertRaises(SystemExit):
            oracle.Gaps(f.name)
        os.unlink(f.name)


if __name__ == "__main__":
    source = sys.argv.pop(1)
    with tempfile.TemporaryDirectory() as folder:
        BOARD = os.path.join(folder, "board.dtb")
        subprocess.run(["dtc", "-q", "-O", "dtb", "-o", BOARD, source], check=True)
        unittest.main()
