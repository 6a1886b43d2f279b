// SPDX-License-Identifier: GPL-2.0
//
// The drift between the hand-made gauge probes and bindings of it: quiet
// where they agree (a binding written by hand, and the generated one), one
// line per difference where they do not, and a binding that cannot be read
// is an error naming the file.
#include "probe_builder.h"

#include "tools/common/errors.h"
#include "tools/schema/binding_file.h"
#include "tools/schema/drift.h"
#include "tools/schema/schema_write.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace schema_test;
using namespace tavik::tool::schema;
namespace fs = std::filesystem;

const std::string supply = std::string(SCHEMA_FIXTURES) + "/bindings/power/supply/";

binding_model gauge_model()
{
	return derive_model({ gauge_driver({ gauge_probe_a(), gauge_probe_b() }) });
}

std::string drift_text(const std::vector<difference> &found)
{
	std::ostringstream out;
	print_drift(out, found);
	return out.str();
}

TEST(Drift, QuietWhereDriverAndBindingAgree)
{
	const drift result = compare_binding(gauge_model(), supply + "acme,gauge-agrees.yaml");
	EXPECT_EQ(drift_text(result.found), "");
	EXPECT_EQ(drift_text(result.not_evaluated), "");
}

TEST(Drift, QuietOnTheBindingWrittenFromTheSameProbes)
{
	binding_model model = gauge_model();
	model.title = "Acme gauge";
	model.maintainers = { "A Developer <dev@example.com>" };
	const fs::path file =
		fs::temp_directory_path() / ("drift-test-" + std::to_string(::getpid()) + ".yaml");
	std::ofstream(file) << write_binding(model, { "acme,gauge.yaml", "" });
	const drift result = compare_binding(model, file.string());
	fs::remove(file);
	EXPECT_EQ(drift_text(result.found), "");
}

// Each kind of difference once, in read order;
// each names the read and the binding's line of the property.
TEST(Drift, OneLinePerDifference)
{
	const std::string b = supply + "acme,gauge-drifts.yaml";
	const std::string lines[] = {
		"gauge.c:20 :24: type: acme,capacity: the driver reads it as uint32 "
		"(of_property_read_u32), the binding types it int32",
		"gauge.c:20 :24: default: acme,capacity: the driver falls back on 2000 for "
		"acme,gauge-b, the binding's default is 1000",
		"gauge.c:22 :29: range: acme,min-temp-millicelsius: the driver accepts 100..any, "
		"the "
		"binding allows 50..any",
		"gauge.c:24 :37: range: acme,mode: the driver accepts [1, 2], the binding allows "
		"[1, 2, "
		"3]: the driver rejects [3]",
		"gauge.c:26 :33: type: acme,cold-temp: the driver reads it as int32 "
		"(of_property_read_s32), the binding types it uint32",
		"gauge.c:25 : not in binding: acme,low-power: the driver reads it "
		"(of_property_read_bool), the binding does not list it",
		"gauge.c:27 :42: size: acme,ocv-table: the driver reads 4..4 items, the binding "
		"allows "
		"2..8",
		"gauge.c:30 :48: required: acme,model: the binding requires it, the probe goes on "
		"without it",
		"gauge.c:40 :57: required: acme,rsense-micro-ohms: the probe fails without it, the "
		"binding leaves it optional",
		"gauge.c:40 :57: range: acme,rsense-micro-ohms: the driver accepts 1000..any for "
		"acme,gauge-a, the binding allows 100..900: no value passes both",
		"gauge.c:40 :57: range: acme,rsense-micro-ohms: the driver accepts 1000..50000 for "
		"acme,gauge-b, the binding allows 100..900: no value passes both",
	};
	std::string expected;
	for (const std::string &line : lines) {
		const auto space = line.find(' ');
		const std::string read = line.substr(0, space);
		std::string rest = line.substr(space + 1);
		rest = rest[0] == ':' ? b + rest : b + rest.substr(1);
		if (!read.empty())
			expected += "drivers/" + read + ": ";
		expected += rest;
		expected += '\n';
	}
	const drift result = compare_binding(gauge_model(), b);
	EXPECT_EQ(drift_text(result.found), expected);
	// A read whose property is not known may be one the binding lists:
	// what no evaluated read names is not evaluated, not a difference.
	EXPECT_EQ(drift_text(result.not_evaluated),
		  b +
			  ":62: never read: acme,unused: no read evaluated names it, and 1 read or "
			  "path "
			  "was not evaluated\n" +
			  b +
			  ":71: never read: charger/acme,extra: no read evaluated names it, and 1 "
			  "read or path was not evaluated\n");
}

TEST(Drift, NeverReadWhenEveryReadWasEvaluated)
{
	binding_model model = gauge_model();
	model.not_evaluated.clear();
	const std::string b = supply + "acme,gauge-drifts.yaml";
	const drift result = compare_binding(model, b);
	EXPECT_EQ(drift_text(result.not_evaluated), "");
	const std::string text = drift_text(result.found);
	EXPECT_NE(
		text.find(
			b +
			":62: never read: acme,unused: the binding lists it, no read of the probe "
			"names it\n"),
		std::string::npos)
		<< text;
	EXPECT_NE(text.find(b + ":71: never read: charger/acme,extra: "), std::string::npos);
	// Properties of schemas it refers to, and those the bus and driver
	// cores read, are no one driver's business.
	EXPECT_EQ(text.find("acme,label"), std::string::npos);
	EXPECT_EQ(text.find(": reg:"), std::string::npos);
	EXPECT_EQ(text.find("power-supplies"), std::string::npos);
}

TEST(Drift, JsonNamesBothSides)
{
	std::ostringstream out;
	print_drift_json(out, "b.yaml", "gauge.c",
			 { { { "type", "p", "gauge.c:3", "b.yaml:9", "differs" },
			     { "never read", "q", "", "b.yaml:12", "unused" } },
			   { { "never read", "r", "", "b.yaml:14", "unsure" } } });
	const auto doc = nlohmann::json::parse(out.str());
	EXPECT_EQ(doc["binding"], "b.yaml");
	EXPECT_EQ(doc["driver"], "gauge.c");
	ASSERT_EQ(doc["differences"].size(), 2u);
	EXPECT_EQ(doc["differences"][0]["from"], "gauge.c:3");
	EXPECT_EQ(doc["differences"][0]["kind"], "type");
	EXPECT_TRUE(doc["differences"][1]["from"].is_null());
	ASSERT_EQ(doc["not_evaluated"].size(), 1u);
	EXPECT_EQ(doc["not_evaluated"][0]["property"], "r");
}

TEST(Drift, UnreadableBindingIsAnErrorNamingIt)
{
	const fs::path dir =
		fs::temp_directory_path() / ("drift-bad-" + std::to_string(::getpid()));
	fs::create_directories(dir);
	struct {
		std::string name, text, message;
	} const cases[] = {
		{ "broken.yaml", "properties:\n  a: [1,\n", "broken.yaml:3: " },
		{ "list.yaml", "- a\n- b\n", "list.yaml: not a binding" },
		{ "missing.yaml", "", "missing.yaml: cannot open it (No such file or directory)" },
		// A scalar where a mapping belongs, in the binding and in a file its
		// $ref reaches.
		{ "scalar.yaml",
		  "properties:\n  a: true\nallOf:\n  - if: {properties: {compatible: 1}}\n"
		  "    then: {properties: {a: true}}\n",
		  "scalar.yaml:4: not read as a binding: operator[] call on a scalar (key: "
		  "\"contains\")" },
		{ "refers.yaml", "properties:\n  a: true\n$ref: scalar.yaml#\n",
		  "scalar.yaml:4: not read as a binding: operator[] call on a scalar (key: "
		  "\"contains\") (the $ref 'scalar.yaml#' of " },
	};
	for (const auto &c : cases) {
		const fs::path file = dir / c.name;
		if (!c.text.empty())
			std::ofstream(file) << c.text;
		try {
			compare_binding(gauge_model(), file.string());
			ADD_FAILURE() << c.name << " was accepted";
		} catch (const tavik::tool::tool_error &e) {
			EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
				<< c.name << ": " << e.what();
		}
	}
	fs::remove_all(dir);
}

} // namespace

namespace {

// Only a decided run tells that the probe goes on without a property: one
// that depends on what the board does not say, or ends at its bound, does
// not.
TEST(Drift, GoingOnWithoutItNeedsADecidedRun)
{
	const std::string b = supply + "acme,gauge-drifts.yaml";
	const std::string model_line = "required: acme,model: the binding requires it";
	for (const bool bounded : { false, true }) {
		probe_result a = gauge_probe_a();
		if (bounded) {
			a.bounded = true;
			a.bound = "more than 256 paths";
		} else {
			a.outcome = verdict::depends;
			a.at.reset();
		}
		const std::string text =
			drift_text(compare_binding(derive_model({ gauge_driver({ a }) }), b).found);
		EXPECT_EQ(text.find(model_line), std::string::npos) << text;
	}
	const std::string decided = drift_text(
		compare_binding(derive_model({ gauge_driver({ gauge_probe_a() }) }), b).found);
	EXPECT_NE(decided.find(model_line), std::string::npos) << decided;
}

} // namespace

namespace {

// A type is read wherever a binding writes it: its own $ref, the first
// allOf entry holding a types.yaml $ref (after entries without one, or with
// another schema's), and only without either `type:`.
TEST(Drift, TypesWrittenWithAllOf)
{
	const fs::path file =
		fs::temp_directory_path() / ("drift-allof-" + std::to_string(::getpid()) + ".yaml");
	std::ofstream(file) << R"(properties:
  own:
    $ref: /schemas/types.yaml#/definitions/uint16
  first:
    allOf:
      - $ref: /schemas/types.yaml#/definitions/int32
      - maximum: 5
    type: integer
  later:
    allOf:
      - description: no type in this one
      - $ref: /schemas/other.yaml#
      - $ref: /schemas/types.yaml#/definitions/uint32-array
      - $ref: /schemas/types.yaml#/definitions/string
  both:
    $ref: /schemas/types.yaml#/definitions/uint8
    allOf:
      - $ref: /schemas/types.yaml#/definitions/uint64
  untyped:
    allOf:
      - $ref: /schemas/other.yaml#
    type: boolean
)";
	const binding_node node = load_binding(file.string());
	fs::remove(file);
	const std::pair<const char *, const char *> cases[] = {
		{ "own", "uint16" }, { "first", "int32" },  { "later", "uint32-array" },
		{ "both", "uint8" }, { "untyped", "flag" },
	};
	for (const auto &[name, type] : cases) {
		ASSERT_TRUE(node.properties.count(name)) << name;
		EXPECT_EQ(node.properties.at(name).type.value_or("none"), type) << name;
	}
}

} // namespace
