// SPDX-License-Identifier: GPL-2.0
//
// `tavik schema` over a small fixture driver: the binding it writes (which
// dt-doc-validate accepts), the example from a board, the drift against a
// binding that agrees and one that does not, and the exit statuses.
#include "command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace schema_test;
using args_t = std::vector<std::string>;

const std::string fixtures = SCHEMA_FIXTURES;
const std::string driver = fixtures + "/driver/acme_fg.c";
const std::string supply = fixtures + "/bindings/power/supply/";

command_output schema(const args_t &extra)
{
	args_t args = { TAVIK_TOOL, "schema", driver, "--from-I", PROBE_FIXTURE_INCLUDE };
	args.insert(args.end(), extra.begin(), extra.end());
	return run_command(args);
}

// The probe alone, then again with the sense resistor it failed without:
// required, defaults (the one stored over a zeroed allocation too), the
// types, and the title and maintainers from the module's information.
TEST(SchemaCommand, WritesTheBindingTheProbeImplies)
{
	const scratch dir;
	const std::string file = dir.path() + "/bindings/power/supply/acme,fg.yaml";
	std::filesystem::create_directories(dir.path() + "/bindings/power/supply");
	const command_output run = schema({ "-o", file });
	ASSERT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(run.out, "");
	const YAML::Node doc = YAML::LoadFile(file);
	EXPECT_EQ(doc["$id"].as<std::string>(),
		  "http://devicetree.org/schemas/power/supply/acme,fg.yaml#");
	EXPECT_EQ(doc["title"].as<std::string>(), "Acme fuel gauge");
	EXPECT_EQ(doc["maintainers"][0].as<std::string>(), "A Developer <dev@example.com>");
	EXPECT_EQ(doc["required"].as<std::vector<std::string>>(),
		  (std::vector<std::string> { "compatible", "acme,rsense-micro-ohms" }));
	const YAML::Node props = doc["properties"];
	EXPECT_EQ(props["compatible"]["const"].as<std::string>(), "acme,fg");
	EXPECT_EQ(props["acme,design-capacity"]["default"].as<int>(), 3000);
	EXPECT_EQ(props["acme,cold-temp"]["default"].as<int>(), -5);
	EXPECT_EQ(props["acme,cold-temp"]["$ref"].as<std::string>(),
		  "/schemas/types.yaml#/definitions/int32");
	EXPECT_EQ(props["acme,low-power"]["type"].as<std::string>(), "boolean");
	EXPECT_EQ(props["acme,cold-temp"]["description"].as<std::string>(),
		  "Below this, in degrees Celsius, the gauge reports the cell cold.");
	EXPECT_FALSE(props["acme,rsense-micro-ohms"]["default"]);
	// The example holds the defaults and the value the probe accepted.
	EXPECT_EQ(doc["examples"][0].as<std::string>(),
		  "device {\n    compatible = \"acme,fg\";\n    acme,rsense-micro-ohms = <1>;\n"
		  "    acme,design-capacity = <3000>;\n    acme,cold-temp = <(-5)>;\n};\n");

	const command_output check =
		run_command({ DT_DOC_VALIDATE, "-u", dir.path() + "/bindings", file });
	EXPECT_EQ(check.status, 0);
	EXPECT_EQ(check.out + check.err, "");
}

TEST(SchemaCommand, ExampleFromABoard)
{
	const command_output run = schema({ "--example", fixtures + "/driver/board.dts" });
	ASSERT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(YAML::Load(run.out)["examples"][0].as<std::string>(),
		  "gauge@36 {\n    compatible = \"acme,fg\";\n    reg = <0x36>;\n"
		  "    acme,rsense-micro-ohms = <0x2710>;\n    acme,low-power;\n};\n");
}

TEST(SchemaCommand, AgainstAnAgreeingBindingIsQuiet)
{
	const command_output run = schema({ "--against", supply + "acme,fg.yaml" });
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(run.out, "");
}

TEST(SchemaCommand, AgainstADriftedBindingListsEachDifference)
{
	const std::string b = supply + "acme,fg-drifts.yaml";
	const command_output run = schema({ "--against", b });
	EXPECT_EQ(run.status, 1) << run.err;
	EXPECT_EQ(
		run.out,
		driver + ":25: " + b +
			":19: required: acme,rsense-micro-ohms: the probe fails without it, the "
			"binding leaves it optional\n" +
			driver + ":29: " + b +
			":22: required: acme,design-capacity: the binding requires it, the driver "
			"falls back on 3000\n" +
			driver + ":31: " + b +
			":27: type: acme,cold-temp: the driver reads it as int32 "
			"(of_property_read_s32), the binding types it uint32\n" +
			driver + ":31: " + b +
			":27: default: acme,cold-temp: the driver falls back on -5, the binding's "
			"default is 0\n");

	const command_output json = schema({ "--against", b, "--json" });
	EXPECT_EQ(json.status, 1);
	const auto doc = nlohmann::json::parse(json.out);
	EXPECT_EQ(doc["driver"], driver);
	ASSERT_EQ(doc["differences"].size(), 4u);
	EXPECT_EQ(doc["differences"][2]["kind"], "type");
	EXPECT_EQ(doc["differences"][2]["from"], driver + ":31");
	EXPECT_EQ(doc["differences"][2]["binding"], b + ":27");
}

TEST(SchemaCommand, UsageAndInputErrorsExitTwo)
{
	struct {
		args_t args;
		std::string message;
	} const cases[] = {
		{ { "--json" }, "--json requires --against" },
		{ { "--against", supply + "missing.yaml" },
		  "missing.yaml: cannot open it (No such file or directory)" },
		{ { "--example", fixtures + "/driver/acme_fg.c" }, "" },
	};
	for (const auto &c : cases) {
		const command_output run = schema(c.args);
		EXPECT_EQ(run.status, 2) << c.args.front();
		EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
		EXPECT_EQ(run.out, "");
	}
	const command_output none =
		run_command({ TAVIK_TOOL, "schema", fixtures + "/driver/board.dts" });
	EXPECT_EQ(none.status, 2);
}

} // namespace

namespace {

// An MFD cell reads its parent device's node first: the stand-in node has a
// parent, whose properties the probe is given but the binding leaves to
// the parent's own; past an error code no header defines, the next run
// goes on with the property that failed.
TEST(SchemaCommand, CellOfAnMfdBehindItsParentsReads)
{
	const command_output run =
		run_command({ TAVIK_TOOL, "schema", EXAMPLES "/acme_charger.c", "--from-I",
			      INCLUDE_DIR, "--from-I", EXAMPLES "/include", "--maintainer",
			      "A Developer <dev@example.com>" });
	ASSERT_EQ(run.status, 0) << run.err;
	const YAML::Node doc = YAML::Load(run.out);
	EXPECT_EQ(doc["required"].as<std::vector<std::string>>(),
		  (std::vector<std::string> { "compatible", "acme,charge-current-max-microamp" }));
	EXPECT_TRUE(doc["properties"]["thermal-foldback"]);
	EXPECT_FALSE(doc["properties"]["vbat-max-microvolt"]) << "the parent's";
	EXPECT_FALSE(doc["properties"]["input-current-limits-ma"]) << "the parent's";
}

} // namespace

namespace {

// Limits a driver checks against its matched chip's table entry, met on a
// stand-in node given each fallback as its value: a range per compatible,
// and the one no value of the binding's range passes.
TEST(SchemaCommand, AgainstABindingWhoseRangeTheDriverRejects)
{
	const std::string limits = std::string(PROBE_FIXTURE_INCLUDE) + "/../limits.c";
	const std::string b = supply + "fixture,lim.yaml";
	const command_output run = run_command({ TAVIK_TOOL, "schema", limits, "--from-I",
						 PROBE_FIXTURE_INCLUDE, "--against", b });
	EXPECT_EQ(run.status, 1) << run.err;
	const std::string where = limits + ":31: " + b + ":21: ";
	EXPECT_EQ(run.out,
		  where +
			  "default: fixture,ilim-microamp: the driver falls back on 1000 for "
			  "fixture,lim-a, the binding gives no default\n" +
			  where +
			  "range: fixture,ilim-microamp: the driver accepts 500..2000 for "
			  "fixture,lim-a, the binding allows 100..600\n" +
			  where +
			  "default: fixture,ilim-microamp: the driver falls back on 3000 for "
			  "fixture,lim-b, the binding gives no default\n" +
			  where +
			  "range: fixture,ilim-microamp: the driver accepts 2500..4000 for "
			  "fixture,lim-b, the binding allows 100..600: no value passes both\n");
}

} // namespace

namespace {

const std::string charger = fixtures + "/driver/acme_chg.c";

// An i2c charger: the bus core's reg (required) and the irq it parses for
// client->irq, a string read's constant fallback as its default, both in
// the example too; a fixed-length array read's item count; the child node
// it looks up by name, with the reads under it; "#gpio-cells" beside
// "gpio-controller", as gpiolib reads it and dt-schema asks; the binding
// passes dt-doc-validate.
TEST(SchemaCommand, BusReadsDefaultsItemsAndChildren)
{
	const scratch dir;
	const std::string file = dir.path() + "/bindings/power/supply/acme,chg.yaml";
	std::filesystem::create_directories(dir.path() + "/bindings/power/supply");
	const command_output run = run_command(
		{ TAVIK_TOOL, "schema", charger, "--from-I", PROBE_FIXTURE_INCLUDE, "-o", file });
	ASSERT_EQ(run.status, 0) << run.err;
	const YAML::Node doc = YAML::LoadFile(file);
	const YAML::Node props = doc["properties"];
	EXPECT_EQ(props["acme,supply-name"]["default"].as<std::string>(), "acme-charger");
	EXPECT_EQ(props["acme,limits"]["minItems"].as<int>(), 4);
	EXPECT_EQ(props["acme,limits"]["maxItems"].as<int>(), 4);
	EXPECT_EQ(props["otg"]["type"].as<std::string>(), "object");
	EXPECT_EQ(props["otg"]["properties"]["acme,otg-microamp"]["default"].as<int>(), 500000);
	EXPECT_EQ(props["reg"]["maxItems"].as<int>(), 1);
	EXPECT_EQ(props["interrupts"]["maxItems"].as<int>(), 1);
	EXPECT_NE(props["interrupts"]["description"].as<std::string>().find("client->irq"),
		  std::string::npos);
	EXPECT_NE(props["#gpio-cells"]["description"].as<std::string>().find("gpiolib"),
		  std::string::npos);
	const auto required = doc["required"].as<std::vector<std::string>>();
	EXPECT_NE(std::find(required.begin(), required.end(), "reg"), required.end());
	EXPECT_EQ(std::find(required.begin(), required.end(), "interrupts"), required.end());
	EXPECT_NE(doc["examples"][0].as<std::string>().find("acme,supply-name = \"acme-charger\";"),
		  std::string::npos);
	const command_output check =
		run_command({ DT_DOC_VALIDATE, "-u", dir.path() + "/bindings", file });
	EXPECT_EQ(check.status, 0);
	EXPECT_EQ(check.out + check.err, "");
}

// A platform driver's node has no bus address: no reg is added for it.
TEST(SchemaCommand, NoRegForAPlatformDevice)
{
	const command_output run = schema({});
	ASSERT_EQ(run.status, 0) << run.err;
	EXPECT_FALSE(YAML::Load(run.out)["properties"]["reg"]);
	EXPECT_FALSE(YAML::Load(run.out)["properties"]["interrupts"]);
}

// A platform driver that reads reg-names gets reg beside it, as the OF
// platform code makes resources of it and dt-schema asks; the binding
// passes dt-doc-validate.
TEST(SchemaCommand, RegBesideRegNames)
{
	const scratch dir;
	const std::string file = dir.path() + "/bindings/power/supply/acme,pm.yaml";
	std::filesystem::create_directories(dir.path() + "/bindings/power/supply");
	const command_output run =
		run_command({ TAVIK_TOOL, "schema", fixtures + "/driver/acme_pm.c", "--from-I",
			      PROBE_FIXTURE_INCLUDE, "-o", file });
	ASSERT_EQ(run.status, 0) << run.err;
	const YAML::Node props = YAML::LoadFile(file)["properties"];
	EXPECT_TRUE(props["reg-names"]);
	EXPECT_NE(props["reg"]["description"].as<std::string>().find("of_device_alloc"),
		  std::string::npos);
	const command_output check =
		run_command({ DT_DOC_VALIDATE, "-u", dir.path() + "/bindings", file });
	EXPECT_EQ(check.status, 0);
	EXPECT_EQ(check.out + check.err, "");
}

} // namespace

namespace {

// A binding that describes the child node the driver reads agrees; one
// that names another child is told both ways.
TEST(SchemaCommand, AgainstABindingWithItsChildNode)
{
	const args_t run = { TAVIK_TOOL, "schema", charger, "--from-I", PROBE_FIXTURE_INCLUDE,
			     "--against" };
	args_t agrees = run;
	agrees.push_back(supply + "acme,chg.yaml");
	const command_output quiet = run_command(agrees);
	EXPECT_EQ(quiet.status, 0) << quiet.out << quiet.err;
	EXPECT_EQ(quiet.out, "");

	const scratch dir;
	const std::string other = dir.path() + "/acme,chg.yaml";
	std::ifstream in(supply + "acme,chg.yaml");
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	text.replace(text.find("  otg:"), 6, "  usb:");
	std::ofstream(other) << text;
	args_t drifts = run;
	drifts.push_back(other);
	const command_output found = run_command(drifts);
	EXPECT_EQ(found.status, 1);
	EXPECT_NE(found.out.find("never read: usb:"), std::string::npos) << found.out;
	EXPECT_NE(found.out.find("not in binding: otg:"), std::string::npos) << found.out;
}

} // namespace

namespace {

// The board's references are written as labels, with their arguments by
// the target's #gpio-cells; a node with no label by its path.
TEST(SchemaCommand, ExampleWritesReferencesAsLabels)
{
	const command_output run =
		run_command({ TAVIK_TOOL, "schema", charger, "--from-I", PROBE_FIXTURE_INCLUDE,
			      "--example", fixtures + "/driver/chg-board.dts" });
	ASSERT_EQ(run.status, 0) << run.err;
	const std::string example = YAML::Load(run.out)["examples"][0].as<std::string>();
	for (const char *line : { "monitored-battery = <&bat>;", "enable-gpios = <&gpio0 0x5 0x0>;",
				  "vbus-supply = <&{/vreg}>;", "acme,limits = <0x1 0x2 0x3 0x4>;" })
		EXPECT_NE(example.find(line), std::string::npos) << line << "\n" << example;
}

} // namespace
