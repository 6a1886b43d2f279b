// SPDX-License-Identifier: GPL-2.0
//
// `tavik plan` on fixtures/check/gauge.c (its kernel headers absent): the
// reads its probe makes as the interpreter runs it; the build's macros from
// -D and compile_commands.json, `tavik check --from`, helpers too deep to
// follow, and the Acme example that `make demo` shows.
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <set>

namespace {

using nlohmann::json;
using args_t = std::vector<std::string>;

const std::string fixtures = std::string(TOOLS_FIXTURES) + "/check";
const std::string gauge_c = fixtures + "/gauge.c";
const std::string tavik_include = std::string(TAVIK_SOURCE_DIR) + "/include";

tool_run plan(const args_t &extra)
{
	args_t args = { "plan", gauge_c };
	args.insert(args.end(), extra.begin(), extra.end());
	return run_tool(args);
}

// The plan with GAUGE_MIN as @min.
std::string gauge_plan(int min)
{
	const std::string at = " from=" + gauge_c + ":";
	const std::string bound = "match:test,gauge|test,gauge-v2";
	const std::string not_evaluated = "# " + gauge_c + ":";
	const std::string lines[] = {
		"# reads of " + gauge_c,
		"string " + bound + "/cell serial tag=gauge" + at + "27",
		"u32 " + bound + " capacity default=3000 tag=gauge" + at + "40",
		"u16_array " + bound + " table len=3 tag=gauge" + at + "41",
		"count_strings " + bound + " names row=2 col=1 tag=gauge" + at + "42",
		not_evaluated + "43: tavik_read_string_index " + bound +
			" names: not evaluated: argument 'index' comes from the board (the call "
			"at " +
			gauge_c + ":42)",
		"str2int " + bound + " text default=-10 tag=gauge" + at + "44",
		not_evaluated + "45: tavik_read_u32: not evaluated: argument 'prop': "
				"'pdev->name': the device's 'name' is not a device-tree value",
		"u32_compatible test,charger limit default=100 tag=gauge-chg" + at + "48",
		"u32 " + bound + " min default=" + std::to_string(min) + " tag=gauge" + at + "49",
		"u32_array_compatible test,gauge \"no such\" len=1 tag=\"gauge #2\"" + at + "51",
	};
	std::string text;
	for (const auto &line : lines)
		text += line + "\n";
	return text;
}

// Literal, #defined, enum and computed arguments evaluated; an index that
// comes from an earlier read and a property that is no device-tree value
// named as not evaluated; the probed device's node (by .of_node,
// dev_of_node(), a variable, a child, a helper's parameter) planned on the
// match table; a _compatible reader's compatible kept.
TEST(Plan, EveryCallOfTheDriverWithoutItsKernelHeaders)
{
	const tool_run run = plan({ "-I", tavik_include });
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(run.out, gauge_plan(7));
	EXPECT_EQ(run.err, "tavik plan: note: " + gauge_c +
				   ": read without linux/of.h, linux/platform_device.h (not found; "
				   "give the build's include folders)\n");
}

// Unknown types and errno names do not hide the statements around them; a
// macro of a missing header is not a constant, never a guessed value.
TEST(Plan, KernelTypesAndNamesOfMissingHeaders)
{
	const std::string file = fixtures + "/kernel_types.c";
	const tool_run run = run_tool({ "plan", file, "-I", tavik_include });
	EXPECT_EQ(run.status, 0) << run.err;
	const std::string at = " tag=kt from=" + file + ":";
	EXPECT_EQ(run.out,
		  "# reads of " + file + "\n" + "u32 match:test,kt a default=5" + at + "18\n" +
			  "# " + file +
			  ":20: tavik_read_u32 b: not evaluated: argument "
			  "'default_value': 'KT_MACRO_FROM_A_MISSING_HEADER' has no value in what "
			  "was parsed (a header may be missing)\n" +
			  "u32 match:test,kt c default=9" + at + "21\n" +
			  "u8 match:test,kt d default=1" + at + "22\n");
}

TEST(Plan, MacrosOfTheBuildFromDefinesAndCompileCommands)
{
	EXPECT_EQ(plan({ "-I", tavik_include, "-D", "GAUGE_MIN=9" }).out, gauge_plan(9));

	const scratch_dir build;
	const json commands = json::array({ {
		{ "directory", build.path.string() },
		{ "file", gauge_c },
		{ "arguments",
		  { "gcc", "-DGAUGE_MIN=11", "-I", tavik_include, "-c", gauge_c, "-o",
		    "gauge.o" } },
	} });
	build.file("compile_commands.json", commands.dump());
	const tool_run run = plan({ "-p", build.path.string() });
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(run.out, gauge_plan(11));

	const tool_run none = plan({ "-p", build.path.string() + "/none" });
	EXPECT_EQ(none.status, 2);
	EXPECT_EQ(none.err, "tavik plan: " + build.path.string() +
				    "/none: no compile_commands.json to read\n");
}

// The plan `tavik plan` writes runs the reads the probe makes: each planned
// read's row is the probe's row on the same node, and the probe evaluates
// what the plan cannot (an index computed from an earlier read).
TEST(Plan, CheckFromRunsThePlanOfTheSource)
{
	const std::string dts = fixtures + "/gauge.dts";
	const tool_run printed = plan({ "-I", tavik_include });
	const scratch_dir dir;
	const tool_run by_plan =
		run_tool({ "check", dts, "--plan", dir.file("gauge.plan", printed.out), "--json" });
	const tool_run by_source =
		run_tool({ "check", dts, "--from", gauge_c, "--from-I", tavik_include, "--json" });
	EXPECT_EQ(by_source.status, 0) << by_source.err;

	const auto key = [](const json &row) {
		return row["from"].get<std::string>() + " " +
		       (row["node"].is_null() ? "-" : row["node"].get<std::string>()) + " " +
		       row["status"].get<std::string>() + " " + row["value"].dump();
	};
	// A plan has no probe to go on: its failed read is the probe's failed
	// read or one the probe goes on without (a fallback on whatever the
	// driver's variable held), whatever that value is.
	const auto gone_on_without = [](const json &row) {
		return row["from"].get<std::string>() + " " +
		       (row["node"].is_null() ? "-" : row["node"].get<std::string>()) + " failed";
	};
	std::set<std::string> probed;
	const json source_doc = json::parse(by_source.out);
	for (const auto &probe : source_doc["drivers"][0]["probes"])
		for (const auto &row : probe["reads"]) {
			probed.insert(key(row));
			if (row["status"] == "fallback" && row["result"].is_number() &&
			    row["result"].get<int>() < 0)
				probed.insert(gone_on_without(row));
		}
	const json plan_doc = json::parse(by_plan.out);
	std::vector<json> plan_rows;
	for (const auto &probe : plan_doc["drivers"][0]["probes"])
		for (const auto &row : probe["reads"])
			plan_rows.push_back(row);
	// Each gauge: its 6 match: reads and the 2 by compatible.
	ASSERT_EQ(plan_rows.size(), 16u) << by_plan.out;
	for (const auto &row : plan_rows) {
		if (row["status"] == "failed") {
			EXPECT_TRUE(probed.contains(key(row)) ||
				    probed.contains(gone_on_without(row)))
				<< key(row);
		} else if (row["status"] != "not evaluated") {
			EXPECT_TRUE(probed.contains(key(row))) << key(row);
		}
	}
	EXPECT_TRUE(probed.contains(gauge_c + ":43 /bus/gauge@36 ok \"b\""));
}

// The example board: one read falls back on the base tree, the overlay fixes
// it, and the hand-written plan's expectations hold.
TEST(Example, FallbackOnTheBaseTreeFixedByTheOverlay)
{
	const std::string ex = std::string(TAVIK_SOURCE_DIR) + "/examples";
	const args_t base = { "check", ex + "/acme-phone.dts", "-I", ex + "/include" };
	const args_t driver = { "--from",   ex + "/acme_fg.c", "--from-I", tavik_include,
				"--from-I", ex + "/include",   "--json" };
	auto with = [](args_t args, const args_t &more) {
		args.insert(args.end(), more.begin(), more.end());
		return args;
	};
	const auto statuses = [](const json &doc) {
		std::vector<std::string> out;
		for (const auto &row : doc["drivers"][0]["probes"][0]["reads"])
			if (row["status"] != "ok")
				out.push_back(row["status"].get<std::string>() + " " +
					      row["property"].get<std::string>());
		return out;
	};

	// The probe completes on the base tree, with one property falling back.
	const tool_run base_run = run_tool(with(base, driver));
	EXPECT_EQ(base_run.status, 0) << base_run.err;
	EXPECT_EQ(statuses(json::parse(base_run.out)),
		  (std::vector<std::string> { "fallback acme,term-current-microamp" }));

	const tool_run fixed =
		run_tool(with(with(base, { "--overlay", ex + "/acme-phone-fix.dts" }), driver));
	EXPECT_EQ(fixed.status, 0) << fixed.err;
	EXPECT_EQ(statuses(json::parse(fixed.out)), std::vector<std::string> {});

	// The hand-written plan says the fallback is not as expected.
	const tool_run planned = run_tool(with(base, { "--plan", ex + "/acme-phone.plan" }));
	EXPECT_EQ(planned.status, 0) << planned.out << planned.err;
}

} // namespace

namespace {

// A node expression of another node (the parent device's, the node's
// parent, one found by path) is never planned on the probed device's node,
// with the structs' definitions and without them; a node variable set to
// its child is that child.
TEST(Plan, OnlyTheDevicesOwnNodeIsPlannedOnItsMatchTable)
{
	const std::string reads =
		"static int p_probe(struct platform_device *pdev)\n{\n"
		"\tstruct device_node *np = pdev->dev.of_node;\n"
		"\tunsigned int v;\n"
		"\ttavik_read_u32(\"t\", (pdev->dev.of_node), \"own\", &v, 0);\n"
		"\ttavik_read_u32(\"t\", pdev->dev.parent->of_node, \"bus\", &v, 0);\n"
		"\ttavik_read_u32(\"t\", np->parent, \"parent\", &v, 0);\n"
		"\tnp = of_get_child_by_name(np, \"x\");\n"
		"\ttavik_read_u32(\"t\", np, \"again\", &v, 0);\n"
		"\ttavik_read_u32(\"t\", of_find_node_by_path(\"/a\"), \"path\", &v, 0);\n"
		"\treturn 0;\n}\n"
		"static const struct of_device_id m[] = { { .compatible = \"x,y\" }, {} };\n"
		"static struct platform_driver p_driver = {\n"
		"\t.probe = p_probe, .driver = { .name = \"p\", .of_match_table = m } };\n";
	const std::string structs =
		"struct device_node { struct device_node *parent; };\n"
		"struct device { struct device *parent; struct device_node *of_node; };\n"
		"struct platform_device { struct device dev; };\n"
		"struct device_node *of_get_child_by_name(struct device_node *, const char *);\n";
	for (const bool defined : { true, false }) {
		const scratch_dir dir;
		const std::string c = "#include \"tavik.h\"\n" + (defined ? structs : "") + reads;
		const std::string file = dir.file("p.c", c);
		const tool_run run = run_tool({ "plan", file, "-I", tavik_include });
		EXPECT_EQ(run.status, 0) << run.err;
		std::vector<std::string> planned, comments;
		for (const auto &line : lines_of(run.out))
			(line.starts_with("#") ? comments : planned)
				.push_back(line.substr(0, line.find(" default=")));
		EXPECT_EQ(planned, (std::vector<std::string> { "u32 match:x,y own",
							       "u32 match:x,y/x again" }))
			<< run.out;
		const std::string at = "# " + file + ":";
		const int base = defined ? 4 : 0; // the lines of the structs
		const auto line = [&](int n) { return std::to_string(base + n); };
		EXPECT_EQ(
			comments,
			(std::vector<std::string> {
				"# reads of " + file,
				at + line(7) +
					": tavik_read_u32 bus: not evaluated: its node is the "
					"bound "
					"node's parent, which a plan does not name",
				at + line(8) +
					": tavik_read_u32 parent: not evaluated: its node is the "
					"bound node's parent, which a plan does not name",
				at + line(11) +
					": tavik_read_u32 path: not evaluated: its node, from the "
					"lookup at " +
					file + ":" + line(11) +
					", is NULL on a stand-in node: which node it is "
					"depends on the board" }))
			<< run.out;
	}
}

} // namespace

namespace {

// C that does not parse is one line naming its first error, and exit 2: a
// plan of what is left would pass for the driver's.
TEST(Plan, CThatDoesNotParseIsOneLine)
{
	const std::string c =
		"#include \"tavik.h\"\n"
		"static int p_probe(struct platform_device *pdev)\n{\n"
		"\tunsigned int v;\n"
		"\ttavik_read_u32(\"t\", pdev->dev.of_node, \"broken\", &v, 1 +);\n"
		"\ttavik_read_u32(\"t\", pdev->dev.of_node, \"ok\", &v, 0);\n"
		"\treturn 0;\n}\n"
		"static const struct of_device_id m[] = { { .compatible = \"x,y\" }, {} };\n";
	const scratch_dir dir;
	const std::string file = dir.file("bad.c", c);
	const tool_run run = run_tool({ "plan", file, "-I", tavik_include });
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(run.err, "tavik plan: " + file + ":5:58: expected expression\n");
	EXPECT_EQ(run.out, "");
}

} // namespace

namespace {

// The output and exit status of @command run by the shell, stderr included.
std::pair<std::string, int> shell(const std::string &command)
{
	std::string out;
	FILE *pipe = popen((command + " 2>&1").c_str(), "r");
	char buf[4096];
	for (std::size_t n; pipe && (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
		out.append(buf, n);
	const int status = pipe ? pclose(pipe) : -1;
	return { out, WIFEXITED(status) ? WEXITSTATUS(status) : -1 };
}

// Helpers 7 deep with 12 call sites each (12^7 reads): the interpreter's
// bounds end every run, and the plan says where it stopped and that the
// read, made with other arguments at each call, is not one plan line.  Run
// under a time limit, so that a hang fails the test rather than stalls it.
TEST(Plan, HelpersSevenDeepEndAtTheInterpretersBounds)
{
	const std::string deep = fixtures + "/deep.c";
	const auto [out, status] = shell("timeout -s KILL 120 " + std::string(TAVIK_TOOL) +
					 " plan " + deep + " -I " + tavik_include);
	ASSERT_EQ(status, 0) << out;
	const auto lines = lines_of(out);
	ASSERT_EQ(lines.size(), 3u) << out;
	EXPECT_EQ(lines[0], "# reads of " + deep);
	EXPECT_EQ(lines[1], "# note: test,deep: exploration stopped (more than 200000 steps on "
			    "one path): the paths past it are not planned");
	EXPECT_EQ(lines[2],
		  "# " + deep +
			  ":10: tavik_read_u32 match:test,deep deep,value: not evaluated: "
			  "its calls give it other arguments");
}

} // namespace

namespace {

// What no stand-in node can bind is not planned, and says why: a cell of an
// MFD without a compatible has its reads as comments, and so has a read of
// each child a probe walks; a file that registers no driver is an error,
// as nothing of it can run.
TEST(Plan, DriversNoStandInNodeBinds)
{
	const std::string probe_fixtures = std::string(TOOLS_FIXTURES) + "/probe";
	const std::string cell = probe_fixtures + "/cell.c";
	const tool_run cell_run = run_tool({ "plan", cell, "-I", probe_fixtures + "/include" });
	EXPECT_EQ(cell_run.status, 0) << cell_run.err;
	EXPECT_EQ(cell_run.out,
		  "# reads of " + cell +
			  "\n# note: no probe was run: no of_device_id table with a compatible in "
			  "the driver\n# " +
			  cell +
			  ":14: of_property_read_u32 fixture,limit-ma: not evaluated: no stand-in "
			  "node binds the driver\n");

	const scratch_dir dir;
	// A probe walking its children: each read is said, on no child by name.
	const std::string walk = dir.file(
		"walk.c",
		"#include <linux/probe_fixture.h>\n#include \"tavik.h\"\n"
		"static int w_probe(struct platform_device *pdev)\n{\n"
		"\tstruct device_node *child;\n\tu32 v;\n\n"
		"\tfor_each_child_of_node(pdev->dev.of_node, child)\n"
		"\t\ttavik_read_u32(\"t\", child, \"reg\", &v, 0);\n\treturn 0;\n}\n"
		"static const struct of_device_id m[] = { { .compatible = \"x,y\" }, {} };\n"
		"static struct platform_driver w = { .probe = w_probe, "
		".driver = { .name = \"w\", .of_match_table = m } };\n");
	const tool_run walked =
		run_tool({ "plan", walk, "-I", probe_fixtures + "/include", "-I", tavik_include });
	EXPECT_EQ(walked.status, 0) << walked.err;
	EXPECT_EQ(walked.out, "# reads of " + walk + "\n# " + walk +
				      ":9: tavik_read_u32 reg: not evaluated: its node is each "
				      "child the probe walks, which a plan does not name one by "
				      "one\n");

	const std::string helpers =
		dir.file("helpers.c", "#include \"tavik.h\"\n"
				      "int helper(struct device_node *np)\n{\n\tunsigned int v;\n"
				      "\treturn tavik_read_u32(\"t\", np, \"p\", &v, 0);\n}\n");
	const tool_run none = run_tool({ "plan", helpers, "-I", tavik_include });
	EXPECT_EQ(none.status, 2);
	EXPECT_EQ(none.out, "");
	EXPECT_EQ(none.err, "tavik plan: " + helpers +
				    ": no of_device_id table with a compatible in the driver\n");
}

} // namespace
