// SPDX-License-Identifier: GPL-2.0
//
// `tavik check --from` over kernel API the probe reaches through other
// frameworks and the power-supply core: fixtures/probe/frameworks.c and
// supply.c on boards written here, each row as Linux 6.1 reads it.
#include "run_tool.h"

#include <cctype>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

const std::string dir = std::string(TOOLS_FIXTURES) + "/probe";

// "LINE PROPERTY STATUS [VALUE] [RESULT]" of each read of the first probe.
std::vector<std::string> rows(const json &probe)
{
	std::vector<std::string> out;
	for (const auto &r : probe["reads"]) {
		const std::string from = r["from"];
		std::string line = from.substr(from.rfind(':') + 1) + " " +
				   (r["node"].is_null() ? "-" : r["node"].get<std::string>()) +
				   " " + r["property"].get<std::string>() + " " +
				   r["status"].get<std::string>();
		if (!r["value"].is_null())
			line += " " + r["value"].dump();
		if (!r["result"].is_null() && r["result"].get<std::int64_t>() < 0)
			line += " (" + r["result"].dump() + ")";
		out.push_back(line);
	}
	return out;
}

json probe_of(const std::string &driver, const std::string &body)
{
	const scratch_dir scratch;
	const std::string board =
		scratch.file("board.dts", "/dts-v1/;\n/ {\n\t#address-cells = <1>;\n\t#size-cells "
					  "= <0>;\n\tintc: intc { interrupt-controller; "
					  "#interrupt-cells = <1>; };\n" +
						  body + "\n};\n");
	const tool_run run = run_tool({ "check", board, "--from", dir + "/" + driver, "--json",
					"--from-I", dir + "/include" });
	EXPECT_LE(run.status, 1) << run.err;
	if (run.out.empty())
		return json();
	return json::parse(run.out)["drivers"][0]["probes"][0];
}

struct lookup_case {
	const char *what;
	std::string body;
	std::vector<std::string> rows;
};

// Each lookup reads what its 6.1 source reads and returns what it returns:
// a child's "status"; gpiolib's optional array (NULL when absent) and
// fwnode form (-ENOENT); the irq count, an irq by index past the list
// (-ENXIO) and by name, from "interrupts" or "interrupts-extended"; a
// syscon by phandle (-EINVAL when not "syscon"); a usb phy by phandle
// (-ENODEV without it), a gpio of an available controller (gpio.cpp).
// What only the provider answers is not evaluated.
// The probe goes on whatever they return: a failed lookup is a fallback.
class Lookups : public testing::TestWithParam<lookup_case> {};

TEST_P(Lookups, ReadAndReturnAsLinux)
{
	EXPECT_EQ(rows(probe_of("frameworks.c", GetParam().body)), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
	Probe, Lookups,
	testing::Values(
		lookup_case {
			"present",
			"\tsys: sys { compatible = \"fixture,sys\", \"syscon\"; };\n\tphy: phy { "
			"};\n\tgpio: gpio { gpio-controller; #gpio-cells = <2>; };\n"
			"\tfw@10 { compatible = \"fixture,frameworks\"; reg = <0x10>; "
			"interrupt-parent = <&intc>; interrupts = <1>, <2>; interrupt-names = "
			"\"main\", \"alert\"; fixture,syscon = <&sys>; usb-phy = <&phy>; "
			"reset-gpios = <&gpio 1 0>;\n\t\tchild { status = \"disabled\"; };\n\t};",
			{ "12 /fw@10/child status ok 0", "13 /fw@10 enable-gpios ok 0",
			  "14 /fw@10 interrupts ok 2", "15 /fw@10 interrupts fallback (-6)",
			  "16 /fw@10 interrupts ok", "17 /fw@10 fixture,syscon not evaluated",
			  "18 /fw@10 usb-phy not evaluated", "19 /fw@10 reset-gpios ok 1" } },
		lookup_case {
			"absent",
			"\tsys: sys { compatible = \"fixture,sys\"; };\n"
			"\tfw@10 { compatible = \"fixture,frameworks\"; reg = <0x10>; "
			"interrupts-extended = <&intc 5>, <&intc 6>, <&intc 7>; enable-gpios = "
			"<&intc 1>; fixture,syscon = <&sys>;\n\t\tchild { };\n\t};",
			{ "12 /fw@10/child status ok 1", "13 /fw@10 enable-gpios not evaluated",
			  "14 /fw@10 interrupts-extended ok 3", "15 /fw@10 interrupts-extended ok",
			  "16 /fw@10 interrupt-names fallback (-22)",
			  "17 /fw@10 fixture,syscon fallback (-22)",
			  "18 /fw@10 usb-phy fallback (-19)",
			  "19 /fw@10 reset-gpios fallback (-2)" } }),
	[](const auto &info) { return std::string(info.param.what); });

// power_supply_get_battery_info() as 6.1 runs it: past a battery that is
// not a "simple-battery" it reads nothing more (-ENODEV); the OCV
// temperatures are counted, then read; each table they ask for is read and
// a missing one ends the call with -EINVAL; the resistance table comes
// last.  Absent properties keep the core's presets (-22, INT_MIN/INT_MAX).
TEST(ProbeBatteryInfo, ReadsAsFarAsTheCoreGoes)
{
	const auto battery = [](const std::string &props) {
		return "\tgauge@10 { compatible = \"fixture,gauge\"; reg = <0x10>; "
		       "monitored-battery = <&b>; };\n\tb: battery { " +
		       props + " charge-full-design-microamp-hours = <4000000>; };";
	};
	const json other = probe_of("supply.c", battery("compatible = \"fixture,cell\";"));
	EXPECT_EQ(other["returns"], -19);
	EXPECT_EQ(rows(other),
		  (std::vector<std::string> { "25 /gauge@10 power-supplies fallback (-2)",
					      "28 /gauge@10 monitored-battery failed (-19)",
					      "28 /battery compatible ok \"fixture,cell\"" }));

	const std::string ocv = "compatible = \"simple-battery\"; ocv-capacity-celsius = <0 25>; "
				"ocv-capacity-table-0 = <4200000 100 3400000 0>;";
	const json missing = probe_of("supply.c", battery(ocv));
	EXPECT_EQ(missing["returns"], -22);
	auto all = rows(missing);
	ASSERT_GE(all.size(), 8u);
	EXPECT_EQ(all[4], "28 /battery energy-full-design-microwatt-hours fallback -22 (-22)");
	EXPECT_EQ(std::vector<std::string>(all.end() - 5, all.end()),
		  (std::vector<std::string> {
			  "28 /battery operating-range-celsius fallback [-2147483648,2147483647] "
			  "(-22)",
			  "28 /battery ocv-capacity-celsius ok 2",
			  "28 /battery ocv-capacity-celsius ok [0,25]",
			  "28 /battery ocv-capacity-table-0 ok [4200000,100,3400000,0]",
			  "28 /battery ocv-capacity-table-1 failed (-22)" }));

	const json whole =
		probe_of("supply.c", battery(ocv + " ocv-capacity-table-1 = <4300000 100>; "
						   "resistance-temp-table = <25 100>;"));
	EXPECT_EQ(whole["verdict"], "completes");
	all = rows(whole);
	EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
		  (std::vector<std::string> { "28 /battery ocv-capacity-table-1 ok [4300000,100]",
					      "28 /battery resistance-temp-table ok [25,100]" }));
}

// __power_supply_register() reads "power-supplies" on the supply's node:
// absent, the supply is supplied from none and registering succeeds (the
// probe goes on to the battery); present, each supply it names is shown.
TEST(ProbeBatteryInfo, RegisteringASupplyReadsItsPowerSupplies)
{
	const std::string battery = "\tb: battery { compatible = \"simple-battery\"; "
				    "charge-full-design-microamp-hours = <4000000>; };\n";
	const json alone = probe_of("supply.c", battery + "\tgauge@10 { compatible = "
							  "\"fixture,gauge\"; reg = <0x10>; "
							  "monitored-battery = <&b>; };");
	EXPECT_EQ(alone["verdict"], "completes");
	EXPECT_EQ(rows(alone).front(), "25 /gauge@10 power-supplies fallback (-2)");

	const json fed =
		probe_of("supply.c", battery + "\tcharger: charger { };\n\tgauge@10 { "
					       "compatible = \"fixture,gauge\"; reg = <0x10>; "
					       "monitored-battery = <&b>; power-supplies = "
					       "<&charger>; };");
	EXPECT_EQ(rows(fed).front(), "25 /gauge@10 power-supplies ok [\"/charger\"]");
}

// of_get_regulator_init_data() reads the constraints of the regulator's
// node in of_get_regulation_constraints()' order, an absent one leaving its
// zeroed field 0, and each suspend state's child that is there:
// "regulator-off-in-suspend" only where "regulator-on-in-suspend" is not.
TEST(ProbeRegulatorInit, ReadsTheConstraintsInTheCoresOrder)
{
	const auto ldo = [](const std::string &state) {
		return "\tldo@1 { compatible = \"fixture,regulator\"; reg = <1>; regulator-name = "
		       "\"vdd_fixture\"; regulator-min-microvolt = <1800000>; "
		       "regulator-always-on;\n" +
		       state + "\t};";
	};
	const json plain = probe_of("regulator.c", ldo(""));
	EXPECT_EQ(plain["verdict"], "completes");
	auto all = rows(plain);
	ASSERT_GE(all.size(), 12u);
	EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 4),
		  (std::vector<std::string> {
			  "11 /ldo@1 regulator-coupled-with fallback 0 (-2)",
			  "11 /ldo@1 regulator-name ok \"vdd_fixture\"",
			  "11 /ldo@1 regulator-min-microvolt ok 1800000",
			  "11 /ldo@1 regulator-max-microvolt fallback 0 (-22)" }));
	EXPECT_EQ(all[9], "11 /ldo@1 regulator-always-on ok 1");
	EXPECT_EQ(all.back(), "11 /ldo@1 regulator-uv-warn-microvolt fallback 0 (-22)");

	const json suspend = probe_of("regulator.c", ldo("\t\tregulator-state-mem { "
							 "regulator-suspend-microvolt = <900000>; "
							 "};\n\t\tregulator-state-disk { "
							 "regulator-on-in-suspend; };\n"));
	all = rows(suspend);
	ASSERT_GE(all.size(), 13u);
	EXPECT_EQ(std::vector<std::string>(all.end() - 13, all.end()),
		  (std::vector<std::string> {
			  "11 /ldo@1/regulator-state-mem regulator-mode fallback 0 (-22)",
			  "11 /ldo@1/regulator-state-mem regulator-on-in-suspend ok 0",
			  "11 /ldo@1/regulator-state-mem regulator-off-in-suspend ok 0",
			  "11 /ldo@1/regulator-state-mem regulator-suspend-min-microvolt fallback "
			  "0 (-22)",
			  "11 /ldo@1/regulator-state-mem regulator-suspend-max-microvolt fallback "
			  "0 (-22)",
			  "11 /ldo@1/regulator-state-mem regulator-suspend-microvolt ok 900000",
			  "11 /ldo@1/regulator-state-mem regulator-changeable-in-suspend ok 0",
			  "11 /ldo@1/regulator-state-disk regulator-mode fallback 0 (-22)",
			  "11 /ldo@1/regulator-state-disk regulator-on-in-suspend ok 1",
			  "11 /ldo@1/regulator-state-disk regulator-suspend-min-microvolt fallback "
			  "0 (-22)",
			  "11 /ldo@1/regulator-state-disk regulator-suspend-max-microvolt fallback "
			  "0 (-22)",
			  "11 /ldo@1/regulator-state-disk regulator-suspend-microvolt fallback 0 "
			  "(-22)",
			  "11 /ldo@1/regulator-state-disk regulator-changeable-in-suspend ok 0" }));
}

// devm_regulator_get_optional() gives -ENODEV where the node names no such
// supply, which the driver tolerates and goes on past; with the supply, the
// regulator is its provider's, not evaluated.
TEST(ProbeRegulatorInit, AnOptionalSupplysAbsenceIsMinusEnodev)
{
	const std::string node = "\tn@1 { compatible = \"fixture,optional-supply\"; reg = <1>; "
				 "fixture,fixed-mv = <1800>;";
	const json without = probe_of("supply_optional.c", node + " };");
	EXPECT_EQ(without["verdict"], "completes");
	EXPECT_EQ(rows(without), (std::vector<std::string> { "9 /n@1 vbus-supply fallback (-19)",
							     "15 /n@1 fixture,fixed-mv ok 1800" }));

	const json with = probe_of("supply_optional.c",
				   "\tvbus: vbus { };\n" + node + " vbus-supply = <&vbus>; };");
	ASSERT_FALSE(rows(with).empty());
	EXPECT_EQ(rows(with).front(), "9 /n@1 vbus-supply not evaluated");
}

// A helper that reads registers through its bus's op (a function pointer
// the interpreter never follows) makes no device-tree read: it is
// summarised, so its nine register conditions do not multiply the runs past
// the bound, and the read after it decides the verdict.
TEST(ProbeSummary, AHelperCallingThroughAPointerIsSummarised)
{
	const json probe = probe_of("bus_ops.c", "\tc@1 { compatible = \"fixture,bus-ops\"; reg = "
						 "<1>; fixture,limit-ma = <500>; };");
	EXPECT_EQ(probe["verdict"], "completes") << probe.dump(1);
	EXPECT_TRUE(probe["bounded"].is_null()) << probe["bounded"];
	EXPECT_EQ(rows(probe), (std::vector<std::string> { "37 /c@1 fixture,limit-ma ok 500" }));
}

} // namespace

namespace {

// pm_power_off as Linux 6.1 holds it when a driver probes: PSCI v0.2 and
// v1.0 set it at boot from an available node naming its conduit, so a
// driver claiming it fails with -EBUSY (syscon-poweroff on QEMU's virt).
// Without such a node another driver may have claimed it first: not known,
// and the -EBUSY it would give is no outcome the board decides.
TEST(ProbePowerOff, ClaimedByPsciAtBoot)
{
	struct power_off_case {
		const char *psci;
		const char *verdict;
		std::optional<int> returns;
	};
	const power_off_case cases[] = {
		{ "compatible = \"arm,psci-1.0\", \"arm,psci-0.2\", \"arm,psci\"; method = "
		  "\"hvc\";",
		  "fails", -16 },
		{ "compatible = \"arm,psci-0.2\"; method = \"smc\";", "fails", -16 },
		{ "compatible = \"arm,psci-0.2\"; method = \"smc\"; status = \"disabled\";",
		  "completes", std::nullopt },
		{ "compatible = \"arm,psci-0.2\";", "completes", std::nullopt },
		{ "compatible = \"arm,psci\"; method = \"smc\";", "completes", std::nullopt },
		{ "", "completes", std::nullopt },
	};
	for (const auto &c : cases) {
		const std::string psci = *c.psci ? "\tpsci { " + std::string(c.psci) + " };\n" : "";
		const json probe =
			probe_of("poweroff.c", psci + "\tpoweroff { compatible = "
						      "\"fixture,poweroff\"; offset = <4>; };");
		EXPECT_EQ(probe["verdict"], c.verdict) << c.psci;
		if (c.returns) {
			EXPECT_EQ(probe["returns"], *c.returns) << c.psci;
		}
	}
}

} // namespace

namespace {

// __power_supply_register() refuses a description with no properties:
// -EINVAL (gpio-charger on a board without its gpios).
TEST(ProbeBatteryInfo, ASupplyWithoutPropertiesIsRefused)
{
	const json with = probe_of("charger.c", "\tcharger { compatible = \"fixture,charger\"; "
						"fixture,online; };");
	EXPECT_EQ(with["verdict"], "completes");
	const json without =
		probe_of("charger.c", "\tcharger { compatible = \"fixture,charger\"; };");
	EXPECT_EQ(without["verdict"], "fails");
	EXPECT_EQ(without["returns"], -22);
}

} // namespace

namespace {

// The i2c id is matched by the client's name exactly: a compatible in
// capitals binds through the OF table but finds no id, and the ACPI match
// a device of the tree has no companion for finds nothing (max17042).
TEST(ProbeIds, NoIdAndNoAcpiCompanion)
{
	const std::string node = "\tgauge@36 { compatible = \"%s\"; reg = <0x36>; "
				 "fixture,capacity = <100>; };";
	const auto with = [&node](const char *compatible) {
		std::string body = node;
		body.replace(body.find("%s"), 2, compatible);
		return probe_of("acpi.c", body);
	};
	EXPECT_EQ(with("fixture,acpi-gauge")["verdict"], "completes");
	const json capitals = with("FIXTURE,ACPI-GAUGE");
	EXPECT_EQ(capitals["verdict"], "declines");
	EXPECT_EQ(capitals["returns"], -19);
}

} // namespace

namespace {

struct registration_case {
	const char *what;
	std::string body; // the node's properties after its compatible
	const char *kind; // fixture,vreg-KIND picks the description
	const char *verdict;
	std::int64_t returns; // 0: none
	const char *depends;  // a part of depends_on, or ""
};

class RegulatorRegistration : public testing::TestWithParam<registration_case> {};

// machine_constraints_voltage() of 6.1 at devm_regulator_register(): both
// bounds or none, and at least one voltage the description lists between
// them; where the list is the driver's own, it is not evaluated.  A NULL
// "regulator-name" makes devm_kstrdup() NULL (gpio-regulator's -ENOMEM).
TEST_P(RegulatorRegistration, AsTheCoreChecksTheConstraints)
{
	const auto &c = GetParam();
	const json probe = probe_of("vreg.c", std::string("\tvreg { compatible = \"fixture,vreg-") +
						      c.kind + "\"; " + c.body + " };");
	EXPECT_EQ(probe["verdict"], c.verdict) << c.what;
	if (c.returns)
		EXPECT_EQ(probe["returns"], c.returns) << c.what;
	else
		EXPECT_TRUE(probe["returns"].is_null()) << c.what;
	const std::string depends = probe["depends_on"].is_null() ? "" : probe["depends_on"];
	EXPECT_NE(depends.find(c.depends), std::string::npos) << c.what << ": " << depends;
}

const std::string named = "regulator-name = \"v\"; ";
const std::string bounds = named + "regulator-min-microvolt = <700000>; "
				   "regulator-max-microvolt = <1000000>;";

INSTANTIATE_TEST_SUITE_P(
	Probe, RegulatorRegistration,
	testing::Values(
		registration_case { "linear, within", bounds, "linear", "completes", 0, "" },
		registration_case { "no bounds at all", named, "linear", "completes", 0, "" },
		registration_case { "no max", named + "regulator-min-microvolt = <700000>;",
				    "linear", "fails", -22, "" },
		registration_case { "no min", named + "regulator-max-microvolt = <700000>;",
				    "linear", "fails", -22, "" },
		registration_case { "a u16 min reads as none",
				    named + "regulator-min-microvolt = /bits/ 16 <700>; "
					    "regulator-max-microvolt = <1000000>;",
				    "linear", "fails", -22, "" },
		registration_case { "max below min",
				    named + "regulator-min-microvolt = <900000>; "
					    "regulator-max-microvolt = <800000>;",
				    "linear", "fails", -22, "" },
		registration_case { "a bound past INT_MAX is negative",
				    named + "regulator-min-microvolt = <700000>; "
					    "regulator-max-microvolt = <0x80000000>;",
				    "linear", "fails", -22, "" },
		registration_case { "above the linear range",
				    named + "regulator-min-microvolt = <1240000>; "
					    "regulator-max-microvolt = <1250000>;",
				    "linear", "fails", -22, "" },
		registration_case { "the range's first selector",
				    named + "regulator-min-microvolt = <600000>; "
					    "regulator-max-microvolt = <600000>;",
				    "linear", "completes", 0, "" },
		registration_case { "below the range's first selector",
				    named + "regulator-min-microvolt = <580000>; "
					    "regulator-max-microvolt = <590000>;",
				    "linear", "fails", -22, "" },
		registration_case { "between two table entries",
				    named + "regulator-min-microvolt = <2000000>; "
					    "regulator-max-microvolt = <3000000>;",
				    "table", "fails", -22, "" },
		registration_case { "a table entry",
				    named + "regulator-min-microvolt = <3300000>; "
					    "regulator-max-microvolt = <3300000>;",
				    "table", "completes", 0, "" },
		registration_case { "one voltage, only a max: any voltage",
				    named + "regulator-max-microvolt = <1000000>;", "fixed",
				    "completes", 0, "" },
		registration_case { "one voltage, no max",
				    named + "regulator-min-microvolt = <1800000>;", "fixed",
				    "fails", -22, "" },
		registration_case { "no list_voltage", named + "regulator-min-microvolt = <1>;",
				    "switch", "completes", 0, "" },
		registration_case { "the driver's own list", bounds, "own", "depends", 0,
				    "vreg_list_voltage() lists are not evaluated" },
		registration_case { "the driver's own list, no max",
				    named + "regulator-min-microvolt = <1000000>;", "own", "fails",
				    -22, "" },
		registration_case { "no regulator-name",
				    "regulator-min-microvolt = <700000>; "
				    "regulator-max-microvolt = <1000000>;",
				    "linear", "fails", -12, "" }),
	[](const testing::TestParamInfo<registration_case> &i) {
		std::string name;
		for (const char ch : std::string(i.param.what))
			name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
		return name;
	});

} // namespace
