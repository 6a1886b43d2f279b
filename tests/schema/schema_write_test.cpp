// SPDX-License-Identifier: GPL-2.0
//
// The binding written from hand-made probes of a gauge driver: each
// property typed from its reader, defaults from fallbacks (per entry where
// they differ), required from where the probe fails, ranges from the
// checks, the child node, the battery phandle, gpios and supplies; the
// reads it cannot place named; and the result passes dt-doc-validate.
#include "probe_builder.h"

#include "tools/common/source_comment.h"
#include "tools/schema/binding_model.h"
#include "tools/schema/binding_types.h"
#include "tools/schema/schema_write.h"
#include "tools/schema/source_comments.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace schema_test;
using namespace tavik::tool::schema;
namespace fs = std::filesystem;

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
	const YAML::Node props = written({ gauge_probe_a(), gauge_probe_b() })["properties"];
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
	EXPECT_EQ(props["acme,cold-temp"]["$ref"].as<std::string>(), types + "int32");
	EXPECT_FALSE(props["acme,min-temp-millicelsius"]["$ref"]);
	EXPECT_EQ(props["acme,min-temp-millicelsius"]["description"].as<std::string>(),
		  "Read by of_property_read_u32() at gauge.c:22.");
	EXPECT_FALSE(props["acme,rsense-micro-ohms"]["$ref"]);
	// The battery's own properties, reads not reached and reads of
	// unknown names stay out.
	EXPECT_FALSE(props["charge-full-design-microamp-hours"]);
	EXPECT_FALSE(props["acme,never"]);
	EXPECT_EQ(props.size(), 13u);
}

TEST(SchemaWrite, RequiredOnlyWhereTheProbeFailsWithoutIt)
{
	const YAML::Node doc = written({ gauge_probe_a(), gauge_probe_b() });
	EXPECT_EQ(doc["required"].as<std::vector<std::string>>(),
		  (std::vector<std::string> { "compatible", "acme,rsense-micro-ohms" }));
	EXPECT_FALSE(doc["properties"]["acme,rsense-micro-ohms"]["default"]);
	EXPECT_FALSE(doc["properties"]["acme,model"]["default"]);
}

TEST(SchemaWrite, RangesFromRejectingChecksAndPerEntryConstants)
{
	const YAML::Node doc = written({ gauge_probe_a(), gauge_probe_b() });
	const YAML::Node props = doc["properties"];
	EXPECT_EQ(props["acme,min-temp-millicelsius"]["minimum"].as<int>(), 100);
	EXPECT_FALSE(props["acme,min-temp-millicelsius"]["maximum"]);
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
	const YAML::Node doc = written({ gauge_probe_a() });
	EXPECT_EQ(doc["properties"]["acme,capacity"]["default"].as<int>(), 1000);
	EXPECT_FALSE(doc["allOf"]);
}

TEST(SchemaWrite, ChildNodesAsObjects)
{
	const YAML::Node charger = written({ gauge_probe_a() })["properties"]["charger"];
	EXPECT_EQ(charger["type"].as<std::string>(), "object");
	EXPECT_TRUE(charger["properties"]["acme,max-current-microamp"]);
	EXPECT_FALSE(charger["required"]);
}

TEST(SchemaWrite, WhatItCannotPlaceIsNamed)
{
	std::string text;
	written({ gauge_probe_a() }, &text);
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
	std::size_t n = 0;
	while ((n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0)
		text.append(buf.data(), n);
	return { ::pclose(pipe.release()), text };
}

// The kernel's own checkers accept it: no error, and not a warning either
// (a $id that does not name the file, a needless quote).
TEST(SchemaWrite, PassesDtDocValidate)
{
	std::string text;
	written({ gauge_probe_a(), gauge_probe_b() }, &text);
	const fs::path root =
		fs::temp_directory_path() / ("schema-test-" + std::to_string(::getpid()));
	fs::create_directories(root / "power/supply");
	const fs::path file = root / "power/supply/acme,gauge.yaml";
	std::ofstream(file) << text;
	if (std::getenv("SCHEMA_TEST_SHOW"))
		std::fputs(text.c_str(), stdout);
	const command_output out =
		run(std::string(DT_DOC_VALIDATE) + " -u " + root.string() + " " + file.string());
	// dt-mk-schema, as the kernel's Makefile builds its processed schema,
	// takes it in too: it leaves out with a line on stderr what it finds
	// wrong.
	const std::string processed = root.string() + ".json";
	const command_output built =
		run(std::string(DT_MK_SCHEMA) + " -j " + root.string() + " >" + processed);
	fs::remove_all(root);
	fs::remove(processed);
	EXPECT_EQ(out.status, 0);
	EXPECT_EQ(out.text, "") << text;
	EXPECT_EQ(built.status, 0);
	EXPECT_EQ(built.text, "") << text;
}

} // namespace

namespace {

// Where the interpreter gives no type, the reader's name tells it; a count
// of elements is an array of them.
TEST(SchemaWrite, ReaderTypeFromItsName)
{
	struct {
		const char *call;
		const char *definition;
	} const cases[] = {
		{ "tavik_read_u8", "uint8" },
		{ "tavik_read_u16_array", "uint16-array" },
		{ "of_property_read_s32", "int32" },
		{ "of_property_read_u64", "uint64" },
		{ "of_property_count_u32_elems", "uint32-array" },
		{ "device_property_count_u8", "uint8-array" },
		{ "device_property_read_bool", "flag" },
		{ "tavik_read_string", "string" },
		{ "tavik_read_count_strings", "string-array" },
		{ "of_property_read_string_array", "string-array" },
	};
	for (const auto &c : cases) {
		read_row r = row(1, c.call, "p", read_status::ok, {});
		property_model prop;
		prop.type = reader_type(r);
		prop.kind = prop.type.is_flag		? value_kind::flag
			    : prop.type.is_string_array ? value_kind::string_array
			    : prop.type.is_string	? value_kind::string
							: value_kind::integer;
		EXPECT_EQ(types_definition(prop).value_or("none"), c.definition) << c.call;
	}
}

} // namespace

namespace {

// The comment right above a line, and nothing for anything else above it;
// each property of a model described from the comment above its read.
TEST(SourceComments, OnlyTheCommentRightAbove)
{
	const std::filesystem::path file = std::filesystem::temp_directory_path() /
					   ("comments-" + std::to_string(::getpid()) + ".c");
	std::ofstream(file) << "// One line\n"			    // 1
			       "read();\n"			    // 2
			       "/*\n"				    // 3
			       " * Two lines\n"			    // 4
			       " * of block.\n"			    // 5
			       " */\n"				    // 6
			       "read();\n"			    // 7
			       "// Apart\n"			    // 8
			       "\n"				    // 9
			       "read();\n"			    // 10
			       "x = 1; /* after code */\n"	    // 11
			       "read();\n"			    // 12
			       "/* one */ x = 2; /* and after */\n" // 13
			       "read();\n"			    // 14
			       "// first\n"			    // 15
			       "//   second\n"			    // 16
			       "read();\n";			    // 17
	struct {
		unsigned line;
		std::string comment;
	} const cases[] = {
		{ 2, "One line" }, { 7, "Two lines\nof block." }, { 10, "" }, { 12, "" },
		{ 14, "" },	   { 17, "first\nsecond" },	  { 1, "" },  { 99, "" },
	};
	for (const auto &c : cases)
		EXPECT_EQ(comment_above(file.string(), c.line), c.comment) << "line " << c.line;
	// The same from any byte of the line.
	std::ifstream in(file);
	const std::string text { std::istreambuf_iterator<char>(in), {} };
	for (const auto &c : cases) {
		std::size_t start = 0;
		for (unsigned n = 1; n < c.line && start != std::string::npos; ++n)
			start = text.find('\n', start) + 1;
		if (c.line > 17)
			continue;
		for (const std::size_t at : { start, start + 3 })
			EXPECT_EQ(tavik::tool::comment_above_offset(text, at), c.comment)
				<< "line " << c.line << " byte " << at;
	}
	// A comment of more than 1000 lines is no description.
	std::string long_comment;
	for (int i = 0; i < 1001; i++)
		long_comment += "// line\n";
	EXPECT_EQ(tavik::tool::comment_above_offset(long_comment + "x;\n", long_comment.size()),
		  "");
	EXPECT_EQ(tavik::tool::comment_above_offset("/*\n" + long_comment + " */\nx;\n",
						    long_comment.size() + 7),
		  "");

	// A model's properties, a child node's too, get the comment above their
	// first read; a comment the model has is kept, and a read whose line is
	// not known gets none.
	binding_model model;
	const auto prop = [](const std::string &name, const std::string &from,
			     const std::string &comment = "") {
		property_model p;
		p.name = name;
		p.from = from;
		p.comment = comment;
		return p;
	};
	const std::string f = file.string();
	model.node.properties = { prop("a", f + ":2"), prop("b", f + ":7", "Kept."),
				  prop("c", f + ":"), prop("d", "no line") };
	model.node.children["child"].properties = { prop("e", f + ":17") };
	describe_from_source(model);
	std::filesystem::remove(file);
	const auto &props = model.node.properties;
	EXPECT_EQ(props[0].comment, "One line");
	EXPECT_EQ(props[1].comment, "Kept.");
	EXPECT_EQ(props[2].comment, "");
	EXPECT_EQ(props[3].comment, "");
	EXPECT_EQ(model.node.children["child"].properties[0].comment, "first\nsecond");
}

} // namespace

namespace {

// A gpio lookup with no connection name asks for "gpios": a gpio, however
// the lookup is typed, never a flag.
TEST(SchemaWrite, UnnamedGpioLookupIsAGpio)
{
	read_type presence;
	presence.is_flag = true;
	const auto doc =
		written({ completes("acme,gauge-a", { row(7, "devm_gpiod_get_optional", "gpios",
							  read_status::ok, presence) }) });
	EXPECT_EQ(doc["properties"]["gpios"]["maxItems"].as<int>(), 1);
	EXPECT_FALSE(doc["properties"]["gpios"]["type"]);
}

} // namespace

namespace {

// A limit from the matched entry's data constrains a property of the
// node's own under allOf/if; on a child node's property it is named as
// not written, never put on the node's own.
TEST(SchemaWrite, EntryLimitOnAChildIsNamedNotMisplaced)
{
	const std::string child = std::string(gauge_node) + "/charger";
	read_row limit = row(9, "of_property_read_u32", "acme,max-current-microamp",
			     read_status::ok, u32_type(), child);
	limit.checks = { rejects(">", 7, 10, "acme,gauge-b") };
	std::string text;
	const YAML::Node doc = written({ completes("acme,gauge-b", { limit }) }, &text);
	EXPECT_FALSE(doc["allOf"]) << text;
	EXPECT_FALSE(
		doc["properties"]["charger"]["properties"]["acme,max-current-microamp"]["maximum"]);
	EXPECT_NE(text.find("# not evaluated: of_property_read_u32 at gauge.c:10: a limit of "
			    "acme,max-current-microamp on a child node"),
		  std::string::npos)
		<< text;
}

} // namespace

// A check of a count bounds how many items the property holds, never its
// values: `count != 64` is exactly 64 items, `count < 2` at least two.
TEST(SchemaWrite, CountChecksBoundTheItems)
{
	read_type u8_count;
	u8_count.bits = 8;
	u8_count.is_count = true;
	read_row profile =
		row(569, "device_property_count_u8", "acme,profile", read_status::ok, u8_count);
	profile.checks = { rejects("!=", 64, 573) };
	read_row cells =
		row(580, "of_property_count_u32_elems", "acme,cells", read_status::ok, u32_type());
	cells.checks = { rejects("<", 2, 581), rejects(">", 8, 582) };
	const YAML::Node props =
		written({ completes("acme,gauge-a", { profile, cells }) })["properties"];
	EXPECT_FALSE(props["acme,profile"]["enum"]);
	EXPECT_EQ(props["acme,profile"]["minItems"].as<int>(), 64);
	EXPECT_EQ(props["acme,profile"]["maxItems"].as<int>(), 64);
	EXPECT_FALSE(props["acme,cells"]["minimum"]);
	EXPECT_EQ(props["acme,cells"]["minItems"].as<int>(), 2);
	EXPECT_EQ(props["acme,cells"]["maxItems"].as<int>(), 8);
}

// A reason naming a file of the build names it without its folders: the
// binding carries no path of the machine it was written on.
TEST(SchemaWrite, NotEvaluatedReasonsWithoutFolders)
{
	read_row unknown = row(40, "devm_gpiod_get", "", read_status::not_evaluated, {});
	unknown.property.reset();
	unknown.reason = "depends on ret<0 (/home/dev/linux/drivers/power/supply/gauge.c:832)";
	std::string text;
	written({ completes("acme,gauge-a", { unknown }) }, &text);
	EXPECT_NE(text.find("depends on ret<0 (gauge.c:832)\n"), std::string::npos) << text;
	EXPECT_EQ(text.find("/home/dev"), std::string::npos) << text;
}

// A lookup of the first entry of a cell array the meta-schema bounds (an
// irq, a phy, a clock) is written with maxItems, which dt-mk-schema
// requires of it; another property of unknown type is not.
TEST(SchemaWrite, CellArraysOfOneLookupAreBounded)
{
	read_type presence;
	presence.is_flag = true;
	const YAML::Node props = written({ completes(
		"acme,gauge-a",
		{ row(5, "platform_get_irq", "interrupts", read_status::ok, {}),
		  row(6, "devm_usb_get_phy_by_phandle", "phys", read_status::ok, presence),
		  row(7, "devm_clk_get", "clocks", read_status::ok, {}),
		  row(8, "of_property_count_elems_of_size", "acme-blob", read_status::ok,
		      {}) }) })["properties"];
	for (const char *name : { "interrupts", "phys", "clocks" })
		EXPECT_EQ(props[name]["maxItems"].as<int>(), 1) << name;
	EXPECT_FALSE(props["phys"]["type"]) << "a phandle array by the common bindings";
	EXPECT_FALSE(props["acme-blob"]["maxItems"]);
}
