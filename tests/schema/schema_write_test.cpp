// SPDX-License-Identifier: GPL-2.0
//
// The binding written from hand-made probes of a gauge driver: each
// property typed from its reader, defaults from fallbacks (per entry where
// they differ), required from where the probe fails, ranges from the
// checks, the child node, the battery phandle, gpios and supplies; the
// reads it cannot place named; and the result passes dt-doc-validate.
#include "probe_builder.h"

#include "tools/schema/binding_model.h"
#include "tools/schema/schema_write.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace schema_test;
using namespace tavik::tool::schema;
namespace fs = std::filesystem;

read_row with_fallback(read_row r, std::int64_t fallback)
{
	r.fallback = fallback;
	r.value = fallback;
	return r;
}

read_type flag_type()
{
	read_type t;
	t.is_flag = true;
	return t;
}

// The first compatible's probe: it fails where the sense resistor is
// missing, after reading everything else.
probe_result probe_a()
{
	read_type table = u32_type();
	table.is_array = true;
	table.min_items = table.max_items = 4;
	read_type text;
	text.is_string = true;
	read_type handle;
	handle.is_phandle = true;
	read_row capacity = with_fallback(
		row(20, "of_property_read_u32", "acme,capacity", read_status::fallback, u32_type()),
		1000);
	capacity.comment = "Design capacity in mAh.";
	read_row temp = row(22, "of_property_read_s32", "acme,min-temp-celsius", read_status::ok,
			    s32_type());
	temp.checks = { rejects("<", -400, 23) };
	read_row mode = row(24, "of_property_read_u32", "acme,mode", read_status::ok, u32_type());
	mode.checks = { rejects("!=", 1, 24), rejects("!=", 2, 24) };
	read_row child = row(38, "of_get_child_by_name", "", read_status::ok, {},
			     std::string(gauge_node) + "/charger");
	child.property.reset();
	read_row unknown =
		row(50, "of_property_read_u32", "", read_status::not_evaluated, u32_type());
	unknown.property.reset();
	unknown.reason = "the property 'names[i]' is not a constant";
	return fails_at(
		"acme,gauge-a", 40,
		{ capacity, temp, mode,
		  row(25, "of_property_read_bool", "acme,low-power", read_status::ok, flag_type()),
		  row(27, "of_property_read_u32_array", "acme,ocv-table", read_status::ok, table),
		  row(30, "of_property_read_string", "acme,model", read_status::failed, text),
		  row(32, "of_parse_phandle", "monitored-battery", read_status::ok, handle),
		  row(33, "power_supply_get_battery_info", "charge-full-design-microamp-hours",
		      read_status::ok, u32_type(), "/battery"),
		  row(35, "devm_gpiod_get_optional", "enable-gpios", read_status::ok, {}),
		  row(36, "devm_regulator_get", "vdd-supply", read_status::ok, {}), child,
		  row(39, "of_property_read_u32", "acme,max-current-microamp", read_status::ok,
		      u32_type(), std::string(gauge_node) + "/charger"),
		  row(40, "of_property_read_u32", "acme,rsense-micro-ohms", read_status::failed,
		      u32_type()),
		  row(41, "of_property_read_u32", "acme,never", read_status::not_reached,
		      u32_type()),
		  unknown });
}

// The second compatible's probe, with the resistor present: its limits
// come partly from the entry's data.
probe_result probe_b()
{
	read_row rsense = row(40, "of_property_read_u32", "acme,rsense-micro-ohms", read_status::ok,
			      u32_type());
	rsense.value = std::int64_t { 10000 };
	rsense.checks = { rejects("<", 1000, 42), rejects(">", 50000, 43, "acme,gauge-b") };
	return completes("acme,gauge-b",
			 { with_fallback(row(20, "of_property_read_u32", "acme,capacity",
					     read_status::fallback, u32_type()),
					 2000),
			   rsense });
}

YAML::Node written(const std::vector<probe_result> &probes, std::string *text = nullptr)
{
	binding_model model = derive_model({ gauge_driver(probes) });
	model.title = "Acme gauge";
	model.maintainers = { "A Developer <dev@example.com>" };
	const std::string yaml =
		write_binding(model, { "power/supply/acme,gauge.yaml",
				       "gauge@36 {\n    compatible = \"acme,gauge-a\";\n};\n" });
	if (text)
		*text = yaml;
	return YAML::Load(yaml);
}

TEST(SchemaWrite, PropertiesTypedFromTheirReaders)
{
	const YAML::Node props = written({ probe_a(), probe_b() })["properties"];
	const std::string types = "/schemas/types.yaml#/definitions/";
	EXPECT_EQ(props["compatible"]["enum"].as<std::vector<std::string>>(),
		  (std::vector<std::string> { "acme,gauge-a", "acme,gauge-b" }));
	EXPECT_EQ(props["acme,capacity"]["$ref"].as<std::string>(), types + "uint32");
	EXPECT_EQ(props["acme,capacity"]["description"].as<std::string>(),
		  "Design capacity in mAh.");
	EXPECT_EQ(props["acme,low-power"]["type"].as<std::string>(), "boolean");
	EXPECT_EQ(props["acme,ocv-table"]["$ref"].as<std::string>(), types + "uint32-array");
	EXPECT_EQ(props["acme,ocv-table"]["minItems"].as<int>(), 4);
	EXPECT_EQ(props["acme,ocv-table"]["maxItems"].as<int>(), 4);
	EXPECT_EQ(props["acme,model"]["$ref"].as<std::string>(), types + "string");
	EXPECT_EQ(props["monitored-battery"]["$ref"].as<std::string>(), types + "phandle");
	EXPECT_NE(props["monitored-battery"]["description"].as<std::string>().find("battery.yaml"),
		  std::string::npos);
	EXPECT_EQ(props["enable-gpios"]["maxItems"].as<int>(), 1);
	EXPECT_EQ(props["vdd-supply"].size(), 1u) << "a supply carries only its description";
	// A unit suffix types the property itself: no $ref, and a reader's
	// description stands in for a missing comment.
	EXPECT_FALSE(props["acme,min-temp-celsius"]["$ref"]);
	EXPECT_EQ(props["acme,min-temp-celsius"]["description"].as<std::string>(),
		  "Read by of_property_read_s32() at gauge.c:22.");
	EXPECT_FALSE(props["acme,rsense-micro-ohms"]["$ref"]);
	// The battery's own properties, reads not reached and reads of
	// unknown names stay out.
	EXPECT_FALSE(props["charge-full-design-microamp-hours"]);
	EXPECT_FALSE(props["acme,never"]);
	EXPECT_EQ(props.size(), 12u);
}

TEST(SchemaWrite, RequiredOnlyWhereTheProbeFailsWithoutIt)
{
	const YAML::Node doc = written({ probe_a(), probe_b() });
	EXPECT_EQ(doc["required"].as<std::vector<std::string>>(),
		  (std::vector<std::string> { "compatible", "acme,rsense-micro-ohms" }));
}

TEST(SchemaWrite, RangesFromRejectingChecksAndPerEntryConstants)
{
	const YAML::Node doc = written({ probe_a(), probe_b() });
	const YAML::Node props = doc["properties"];
	EXPECT_EQ(props["acme,min-temp-celsius"]["minimum"].as<int>(), -400);
	EXPECT_FALSE(props["acme,min-temp-celsius"]["maximum"]);
	EXPECT_EQ(props["acme,mode"]["enum"].as<std::vector<int>>(), (std::vector<int> { 1, 2 }));
	EXPECT_EQ(props["acme,rsense-micro-ohms"]["minimum"].as<int>(), 1000);
	EXPECT_FALSE(props["acme,rsense-micro-ohms"]["maximum"]) << "only gauge-b's entry sets it";
	// Fallbacks that differ between entries, and a limit from one entry's
	// data, go under allOf/if per compatible.
	EXPECT_FALSE(props["acme,capacity"]["default"]);
	std::map<std::string, YAML::Node> then;
	for (const auto &entry : doc["allOf"])
		then[entry["if"]["properties"]["compatible"]["contains"]["const"]
			     .as<std::string>()] = entry["then"]["properties"];
	ASSERT_EQ(then.size(), 2u);
	EXPECT_EQ(then["acme,gauge-a"]["acme,capacity"]["default"].as<int>(), 1000);
	EXPECT_EQ(then["acme,gauge-b"]["acme,capacity"]["default"].as<int>(), 2000);
	EXPECT_EQ(then["acme,gauge-b"]["acme,rsense-micro-ohms"]["maximum"].as<int>(), 50000);
	EXPECT_FALSE(then["acme,gauge-a"]["acme,rsense-micro-ohms"]);
}

TEST(SchemaWrite, OneEntryFallbackIsTheDefault)
{
	const YAML::Node doc = written({ probe_a() });
	EXPECT_EQ(doc["properties"]["acme,capacity"]["default"].as<int>(), 1000);
	EXPECT_FALSE(doc["allOf"]);
}

TEST(SchemaWrite, ChildNodesAsObjects)
{
	const YAML::Node charger = written({ probe_a() })["properties"]["charger"];
	EXPECT_EQ(charger["type"].as<std::string>(), "object");
	EXPECT_TRUE(charger["properties"]["acme,max-current-microamp"]);
	EXPECT_FALSE(charger["required"]);
}

TEST(SchemaWrite, WhatItCannotPlaceIsNamed)
{
	std::string text;
	written({ probe_a() }, &text);
	EXPECT_NE(text.find("# not evaluated: of_property_read_u32 at gauge.c:50: the property "
			    "'names[i]' is not a constant\n"),
		  std::string::npos)
		<< text;
}

struct command_output {
	int status;
	std::string text;
};

command_output run(const std::string &command)
{
	std::unique_ptr<FILE, int (*)(FILE *)> pipe(::popen((command + " 2>&1").c_str(), "r"),
						    ::pclose);
	std::string text;
	std::array<char, 4096> buf;
	std::size_t n;
	while ((n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0)
		text.append(buf.data(), n);
	return { ::pclose(pipe.release()), text };
}

// The kernel's own checker accepts it: no error, and not a warning either
// (a $id that does not name the file, a needless quote).
TEST(SchemaWrite, PassesDtDocValidate)
{
	std::string text;
	written({ probe_a(), probe_b() }, &text);
	const fs::path root =
		fs::temp_directory_path() / ("schema-test-" + std::to_string(::getpid()));
	fs::create_directories(root / "power/supply");
	const fs::path file = root / "power/supply/acme,gauge.yaml";
	std::ofstream(file) << text;
	if (std::getenv("SCHEMA_TEST_SHOW"))
		std::fputs(text.c_str(), stdout);
	const command_output out =
		run(std::string(DT_DOC_VALIDATE) + " -u " + root.string() + " " + file.string());
	fs::remove_all(root);
	EXPECT_EQ(out.status, 0);
	EXPECT_EQ(out.text, "") << text;
}

} // namespace
