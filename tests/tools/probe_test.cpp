// SPDX-License-Identifier: GPL-2.0
//
// `tavik check --from` interpreting a driver's probe over a board:
// fixtures/probe/*.c (with their small kernel header, and without it) on
// fixtures/probe/boards.dts or on boards written here.
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

using nlohmann::json;
using args_t = std::vector<std::string>;

const std::string dir = std::string(TOOLS_FIXTURES) + "/probe";
const std::string boards = dir + "/boards.dts";

struct probe_run {
	int status = -1;
	json doc;
	std::string err;
};

// `tavik check BOARD --from DIR/DRIVER.c --json`, with the fixtures'
// kernel header when @headers.
probe_run check(const std::string &board, const std::string &driver, bool headers = true,
		const args_t &extra = {})
{
	args_t args = { "check", board, "--from",
			driver.find('/') == std::string::npos ? dir + "/" + driver : driver,
			"--json" };
	if (headers)
		args.insert(args.end(), { "--from-I", dir + "/include" });
	args.insert(args.end(), extra.begin(), extra.end());
	const tool_run run = run_tool(args);
	probe_run out { run.status, json(), run.err };
	if (!run.out.empty())
		out.doc = json::parse(run.out);
	return out;
}

// A board holding @body under a simple-bus, as boards.dts does.
std::string board_with(const scratch_dir &scratch, const std::string &body)
{
	return scratch.file("board.dts",
			    "/dts-v1/;\n/ {\n\t#address-cells = <1>;\n\t#size-cells = <0>;\n" +
				    body + "\n};\n");
}

// "LINE NODE PROPERTY STATUS VALUE" for each read of the first probe.
std::vector<std::string> rows(const json &doc)
{
	std::vector<std::string> out;
	for (const auto &r : doc["drivers"][0]["probes"][0]["reads"]) {
		const std::string from = r["from"];
		std::string line =
			from.substr(from.rfind(':') + 1) + " " +
			(r["node"].is_null() ? "-" : r["node"].get<std::string>()) + " " +
			(r["property"].is_null() ? "-" : r["property"].get<std::string>()) + " " +
			r["status"].get<std::string>();
		if (!r["value"].is_null())
			line += " " + r["value"].dump();
		if (!r["condition"].is_null())
			line += " if " + r["condition"].get<std::string>();
		out.push_back(line);
	}
	return out;
}

const json &probe0(const probe_run &run)
{
	return run.doc["drivers"][0]["probes"][0];
}

// A required read that is missing fails the probe where the read is, with
// the error the probe returns; the reads after it are not reached.  With
// the property present, the probe completes, and the two fallback patterns
// (a value set before the read, `if (ret) v = D;`) give their values.
TEST(Probe, RequiredReadFailsTheProbeAndFallbacksCarryTheirValues)
{
	const probe_run good = check(boards, "required.c");
	EXPECT_EQ(good.status, 0) << good.err;
	EXPECT_EQ(probe0(good)["verdict"], "completes");
	EXPECT_EQ(rows(good.doc), (std::vector<std::string> {
					  "19 /bus-a/gauge@10 fixture,calib-micro-ohms ok 20000",
					  "25 /bus-a/gauge@10 fixture,design-mah fallback 3000",
					  "26 /bus-a/gauge@10 fixture,term-ma fallback 100" }));

	const scratch_dir scratch;
	const probe_run bad =
		check(board_with(scratch,
				 "\tgauge@10 { compatible = \"fixture,gauge\"; reg = <0x10>; };"),
		      "required.c");
	EXPECT_EQ(bad.status, 1);
	EXPECT_EQ(probe0(bad)["verdict"], "fails");
	EXPECT_EQ(probe0(bad)["at"], dir + "/required.c:19");
	EXPECT_EQ(probe0(bad)["returns"], -22);
	EXPECT_EQ(rows(bad.doc),
		  (std::vector<std::string> { "19 /gauge@10 fixture,calib-micro-ohms failed",
					      "25 - fixture,design-mah not reached",
					      "26 - fixture,term-ma not reached" }));
}

// Every node expression gives the node the kernel gives, with the fixture
// header and without any header (clang then leaves members unresolved):
// never the device's own node for its parent, child or parent device.
class NodeExpressions : public testing::TestWithParam<bool> {};

TEST_P(NodeExpressions, ReachTheNodesTheKernelReaches)
{
	const probe_run run = check(boards, "nodes.c", GetParam());
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(rows(run.doc),
		  (std::vector<std::string> { "37 /bus-a clock-frequency ok 400000",
					      "38 /bus-a fixture,bus-parent fallback",
					      "16 /bus-a clock-frequency ok 400000",
					      "40 /bus-a/gauge@10/charger fixture,limit-ma ok 1500",
					      "42 /bus-a/gauge@10/charger fixture,limit-ma ok 1500",
					      "45 - fixture,below-none fallback",
					      "23 - fixture,unused not reached" }));
	const json &unused = probe0(run)["reads"].back();
	EXPECT_EQ(unused["reason"], "in never_called(), which no probe calls");
}

INSTANTIATE_TEST_SUITE_P(Probe, NodeExpressions, testing::Bool(), [](const auto &info) {
	return info.param ? "WithHeader" : "WithoutHeaders";
});

// Per-chip match data, a switch, an unrolled table of names, a register
// the board cannot tell (its error return is no condition of the reads
// after it), a do-while(0) and a rejected value that jumps to an error
// label, on the two chips of the table.
TEST(Probe, ControlFlowFollowsTheBoardsValues)
{
	const probe_run a = check(boards, "flow.c");
	EXPECT_EQ(a.status, 1) << a.err;
	EXPECT_EQ(probe0(a)["verdict"], "fails");
	EXPECT_EQ(probe0(a)["at"], dir + "/flow.c:41");
	EXPECT_EQ(probe0(a)["returns"], -34);
	EXPECT_EQ(rows(a.doc),
		  (std::vector<std::string> {
			  "25 /bus-a/gauge@10 fixture,a fallback",
			  "25 /bus-a/gauge@10 fixture,b fallback",
			  "27 /bus-a/gauge@10 fixture,charger-only fallback",
			  "30 /bus-a/gauge@10 fixture,slow ok 0",
			  "39 /bus-a/gauge@10 fixture,when-status fallback if status&1",
			  "41 /bus-a/gauge@10 fixture,min-mv ok -200",
			  "33 - fixture,fast not reached" }));

	const scratch_dir scratch;
	const probe_run b = check(
		board_with(scratch, "\tgauge@10 { compatible = \"fixture,gauge-b\"; reg = <0x10>;\n"
				    "\t\tfixture,min-mv = <5>; fixture,fast; };"),
		"flow.c");
	EXPECT_EQ(b.status, 0) << b.err;
	EXPECT_EQ(probe0(b)["verdict"], "completes");
	EXPECT_EQ(
		rows(b.doc),
		(std::vector<std::string> {
			"25 /gauge@10 fixture,a fallback", "25 /gauge@10 fixture,b fallback",
			"33 /gauge@10 fixture,fast ok 1",
			"39 /gauge@10 fixture,when-status fallback if status&1",
			"41 /gauge@10 fixture,min-mv ok 5", "27 - fixture,charger-only not reached",
			"30 - fixture,slow not reached" }));
}

// Error names are the kernel's ABI: without the header, -ERANGE still
// decides the verdict.  A returned value that is not known (a function the
// file does not define) makes the probe depend, never complete on a guess.
TEST(Probe, ErrorNamesDecideWithoutHeadersAndUnknownReturnsDepend)
{
	const probe_run bare = check(boards, "flow.c", false);
	EXPECT_EQ(bare.status, 1) << bare.err;
	EXPECT_EQ(probe0(bare)["verdict"], "fails");
	EXPECT_EQ(probe0(bare)["at"], dir + "/flow.c:41");
	EXPECT_EQ(probe0(bare)["returns"], -34);

	const scratch_dir scratch;
	const std::string c = "static int x_probe(struct platform_device *pdev)\n{\n"
			      "\treturn chip_init(pdev);\n}\n"
			      "static const struct of_device_id x_match[] = { { .compatible = "
			      "\"fixture,gauge\" }, {} };\n"
			      "static struct platform_driver x_driver = { .probe = x_probe, "
			      ".driver = { .of_match_table = x_match } };\n";
	const std::string driver = scratch.file("x.c", c);
	const probe_run run = check(boards, driver, false);
	EXPECT_EQ(probe0(run)["verdict"], "depends");
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(check(boards, driver, false, { "--strict" }).status, 1);
}

// The battery behind "monitored-battery", and one pass per child of the
// board, in the tree's order.
TEST(Probe, BatteryByPhandleAndEachChild)
{
	const probe_run run = check(boards, "battery.c");
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(rows(run.doc), (std::vector<std::string> {
					 "12 /bus-a/gauge@10 monitored-battery ok \"/battery\"",
					 "15 /battery charge-full-design-microamp-hours ok 4000000",
					 "18 /bus-a/gauge@10/charger fixture,limit-ma ok 1500" }));
	const scratch_dir scratch;
	const probe_run two = check(
		board_with(scratch, "\tgauge@10 { compatible = \"fixture,gauge\"; reg = <0x10>;\n"
				    "\t\tmonitored-battery = <&bat>;\n"
				    "\t\ta { fixture,limit-ma = <1>; };\n"
				    "\t\tb { fixture,limit-ma = <2>; };\n\t};\n"
				    "\tbat: battery { charge-full-design-microamp-hours = <5>; };"),
		"battery.c");
	EXPECT_EQ(rows(two.doc),
		  (std::vector<std::string> { "12 /gauge@10 monitored-battery ok \"/battery\"",
					      "15 /battery charge-full-design-microamp-hours ok 5",
					      "18 /gauge@10/a fixture,limit-ma ok 1",
					      "18 /gauge@10/b fixture,limit-ma ok 2" }));
	const probe_run none =
		check(board_with(scratch,
				 "\tgauge@10 { compatible = \"fixture,gauge\"; reg = <0x10>; };"),
		      "battery.c");
	EXPECT_EQ(none.status, 0);
	EXPECT_EQ(probe0(none)["verdict"], "declines");
	EXPECT_EQ(probe0(none)["returns"], -19);
}

// The driver core's binding: case ignored, a disabled node or one below a
// disabled bus never probes, and a board where nothing binds says why in
// one line and passes.
TEST(Probe, BindsAsTheDriverCoreDoes)
{
	const std::string gauge =
		"compatible = \"FIXTURE,Gauge\"; reg = <0x10>; fixture,calib-micro-ohms = <1>;";
	struct {
		std::string body;
		std::string node;      // bound node, or "" for none
		std::string not_bound; // the reason, when none
	} const cases[] = {
		{ "\tgauge@10 { " + gauge + " };", "/gauge@10", "" },
		{ "\tgauge@10 { " + gauge + " status = \"disabled\"; };", "",
		  "/gauge@10 is disabled (status \"disabled\")" },
		{ "\tgauge@10 { " + gauge + " status = \"ok\"; };", "/gauge@10", "" },
		{ "\tbus { compatible = \"simple-bus\"; status = \"fail\"; #address-cells = <1>; "
		  "#size-cells = <0>;\n\t\tgauge@10 { " +
			  gauge + " };\n\t};",
		  "", "/bus/gauge@10 is below /bus, which is disabled (status \"fail\")" },
		{ "\tother { compatible = \"fixture,other\"; };", "",
		  "no node is compatible with fixture,gauge" },
	};
	for (const auto &c : cases) {
		const scratch_dir scratch;
		const probe_run run = check(board_with(scratch, c.body), "required.c");
		EXPECT_EQ(run.status, 0) << c.body << run.err;
		const json &d = run.doc["drivers"][0];
		if (c.node.empty()) {
			EXPECT_EQ(d["probes"].size(), 0u) << c.body;
			EXPECT_EQ(d["not_bound"], c.not_bound) << c.body;
		} else {
			ASSERT_EQ(d["probes"].size(), 1u) << c.body;
			EXPECT_EQ(d["probes"][0]["node"], c.node);
			EXPECT_TRUE(d["not_bound"].is_null());
		}
	}
}

// A chain of helpers seven deep, each calling the next from ten places: the
// interpretation of a helper with the same arguments is not redone, so the
// run ends within its bounds with the one read it makes.
TEST(Probe, HelperChainsAreInterpretedOncePerArguments)
{
	std::string c = "#include <linux/probe_fixture.h>\n"
			"static int level0(struct device_node *np)\n{\n\tu32 v;\n\treturn "
			"of_property_read_u32(np, \"fixture,calib-micro-ohms\", &v);\n}\n";
	for (int level = 1; level <= 7; ++level) {
		c += "static int level" + std::to_string(level) +
		     "(struct device_node *np)\n{\n\tint ret = 0;\n";
		for (int call = 0; call < 10; ++call)
			c += "\tret |= level" + std::to_string(level - 1) + "(np);\n";
		c += "\treturn ret;\n}\n";
	}
	c += "static int chain_probe(struct platform_device *pdev)\n{\n\treturn "
	     "level7(pdev->dev.of_node);\n}\n"
	     "static const struct of_device_id chain_match[] = { { .compatible = \"fixture,gauge\" "
	     "}, {} };\n"
	     "static struct platform_driver chain_driver = { .probe = chain_probe, .driver = { "
	     ".of_match_table = chain_match } };\n";
	const scratch_dir scratch;
	const probe_run run = check(boards, scratch.file("chain.c", c));
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(probe0(run)["verdict"], "completes");
	EXPECT_TRUE(probe0(run)["bounded"].is_null()) << probe0(run)["bounded"];
	EXPECT_EQ(rows(run.doc), (std::vector<std::string> {
					 "5 /bus-a/gauge@10 fixture,calib-micro-ohms ok 20000" }));
}

// A read whose statement clang drops (a call it cannot make) is still a row:
// not evaluated, with the reason; --strict counts it.
TEST(Probe, AReadThatDoesNotParseIsNotEvaluatedNotLost)
{
	const std::string c =
		"#include <linux/probe_fixture.h>\n"
		"static int broken_probe(struct platform_device *pdev)\n{\n"
		"\tu32 v;\n"
		"\tof_property_read_u32(pdev->dev.of_node, \"fixture,calib-micro-ohms\", &v);\n"
		"\tof_property_read_u32(pdev->dev.of_node, \"fixture,missing\", &v, 0, 0);\n"
		"\treturn 0;\n}\n"
		"static const struct of_device_id broken_match[] = { { .compatible = "
		"\"fixture,gauge\" }, {} };\n"
		"static struct platform_driver broken_driver = { .probe = broken_probe, .driver = "
		"{ .of_match_table = broken_match } };\n";
	const scratch_dir scratch;
	const std::string file = scratch.file("broken.c", c);
	const probe_run run = check(boards, file);
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(rows(run.doc),
		  (std::vector<std::string> { "5 /bus-a/gauge@10 fixture,calib-micro-ohms ok 20000",
					      "6 - - not evaluated" }));
	EXPECT_EQ(probe0(run)["reads"][1]["reason"],
		  "its statement did not parse (a type or macro it uses may be missing)");
	EXPECT_EQ(check(boards, file, true, { "--strict" }).status, 1);
}

// Nothing to check is an error, never "all as expected".
TEST(Probe, SourcesWithoutReadsOrProbesExitTwo)
{
	const scratch_dir scratch;
	const tool_run run =
		run_tool({ "check", boards, "--from", scratch.file("empty.c", "static int x;\n") });
	EXPECT_EQ(run.status, 2);
	EXPECT_NE(run.err.find("no device-tree read"), std::string::npos) << run.err;
}

// The document's shape: each row has exactly the fields the format names.
TEST(Probe, JsonRowsHaveTheDocumentedFields)
{
	const probe_run run = check(boards, "required.c");
	const json &row = probe0(run)["reads"][0];
	std::vector<std::string> keys;
	for (const auto &[key, value] : row.items())
		keys.push_back(key);
	std::sort(keys.begin(), keys.end());
	// The documented fields, then what the matrix and the derived binding
	// read: the type, the fallback, the checks, the output used unset and
	// the comment above the call.
	EXPECT_EQ(keys,
		  (std::vector<std::string> { "call", "checks", "comment", "condition", "fallback",
					      "from", "log", "node", "property", "reason", "result",
					      "status", "type", "used_unset", "value" }));
	EXPECT_EQ(row["call"], "device_property_read_u32");
	EXPECT_EQ(row["result"], 0);
	EXPECT_EQ(run.doc["tree"], boards);
}

} // namespace

namespace {

// power_supply_get_battery_info() is one row per property the core reads
// from the battery behind the supply's node: read, or left unset.
TEST(Probe, BatteryInfoIsOneRowPerPropertyTheCoreReads)
{
	const probe_run run = check(boards, "supply.c");
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(probe0(run)["verdict"], "completes");
	const auto all = rows(run.doc);
	ASSERT_GE(all.size(), 6u);
	EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 6),
		  (std::vector<std::string> {
			  "25 /bus-a/gauge@10 power-supplies fallback",
			  "28 /bus-a/gauge@10 monitored-battery ok 0",
			  "28 /battery compatible ok \"simple-battery\"",
			  "28 /battery device-chemistry fallback 0",
			  "28 /battery energy-full-design-microwatt-hours fallback -22",
			  "28 /battery charge-full-design-microamp-hours ok 4000000" }));

	const scratch_dir scratch;
	const probe_run none =
		check(board_with(scratch,
				 "\tgauge@10 { compatible = \"fixture,gauge\"; reg = <0x10>; };"),
		      "supply.c");
	EXPECT_EQ(probe0(none)["verdict"], "declines");
	EXPECT_EQ(probe0(none)["returns"], -19);
	EXPECT_EQ(rows(none.doc),
		  (std::vector<std::string> { "25 /gauge@10 power-supplies fallback",
					      "28 /gauge@10 monitored-battery failed" }));

	// The battery_info handed out holds what was read, or the -EINVAL the
	// core starts with: the probe's check on it is decided by the board.
	const probe_run empty = check(
		board_with(scratch,
			   "\tgauge@10 { compatible = \"fixture,gauge\"; reg = <0x10>; "
			   "monitored-battery = <&b>; };\n\tb: battery { compatible = "
			   "\"simple-battery\"; voltage-min-design-microvolt = <3000000>; };"),
		"supply.c");
	EXPECT_EQ(empty.status, 1) << empty.err;
	EXPECT_EQ(probe0(empty)["verdict"], "fails");
	EXPECT_EQ(probe0(empty)["returns"], -22);
}

} // namespace

namespace {

// What a row carries for the derived binding: a comparison against a
// constant that rejects the value, a fallback constant, an output used
// although its read failed, the comment above the call, and the type.
TEST(Probe, RowsCarryChecksFallbacksUnsetUseAndComments)
{
	const scratch_dir scratch;
	const std::string c = "#include <linux/probe_fixture.h>\n"
			      "static int x_probe(struct platform_device *pdev)\n{\n"
			      "\tstruct device_node *np = pdev->dev.of_node;\n"
			      "\tu32 v, w = 7, u;\n"
			      "\t/* The sense resistor. */\n"
			      "\tof_property_read_u32(np, \"fixture,calib-micro-ohms\", &v);\n"
			      "\tif (v > 50000)\n\t\treturn -EINVAL;\n"
			      "\tof_property_read_u32(np, \"fixture,absent\", &w);\n"
			      "\tof_property_read_u32(np, \"fixture,unset\", &u);\n"
			      "\treturn u == 3 ? 0 : 0;\n}\n"
			      "static const struct of_device_id x_match[] = { { .compatible = "
			      "\"fixture,gauge\" }, {} };\n"
			      "static struct platform_driver x_driver = { .probe = x_probe, "
			      ".driver = { .of_match_table = x_match } };\n";
	const probe_run run = check(boards, scratch.file("x.c", c));
	ASSERT_EQ(run.status, 1) << "the unset use is an error finding: " << run.err;
	const json &reads = probe0(run)["reads"];
	ASSERT_EQ(reads.size(), 3u);
	EXPECT_EQ(reads[0]["comment"], "The sense resistor.");
	EXPECT_EQ(
		reads[0]["checks"],
		json::parse(R"([{ "op": ">", "constant": 50000, "rejects": true, "compatible": null,
							   "from": ")" +
			    scratch.path.string() + R"(/x.c:8" }])"));
	EXPECT_EQ(reads[0]["type"]["bits"], 32);
	EXPECT_EQ(reads[1]["status"], "fallback");
	EXPECT_EQ(reads[1]["fallback"], 7);
	EXPECT_FALSE(reads[1]["used_unset"]);
	// The probe goes on without it: a fallback, on a value nothing set.
	EXPECT_EQ(reads[2]["status"], "fallback");
	EXPECT_TRUE(reads[2]["value"].is_null());
	EXPECT_NE(reads[2]["reason"].get<std::string>().find("'u' is never set"),
		  std::string::npos);
	EXPECT_TRUE(reads[2]["used_unset"]);
	EXPECT_TRUE(reads[2]["comment"].is_null());
}

} // namespace

namespace {

// An i2c probe's id argument is the id table's entry the bus matches for the
// node (its first compatible without the vendor): its driver_data decides
// branches as any constant does.
TEST(Probe, TheI2cIdEntryIsTheOneTheBusMatches)
{
	const std::string c =
		"#include <linux/probe_fixture.h>\n"
		"static int id_probe(struct i2c_client *client, const struct i2c_device_id "
		"*id)\n{\n"
		"\tu32 v;\n"
		"\tif (id->driver_data == 2)\n"
		"\t\tof_property_read_u32(client->dev.of_node, \"fixture,calib-micro-ohms\", &v);\n"
		"\telse\n"
		"\t\tof_property_read_u32(client->dev.of_node, \"fixture,other\", &v);\n"
		"\treturn 0;\n}\n"
		"static const struct i2c_device_id id_ids[] = { { \"other\", 1 }, { \"gauge\", 2 "
		"}, {} };\n"
		"static const struct of_device_id id_match[] = { { .compatible = \"fixture,gauge\" "
		"}, {} };\n"
		"static struct i2c_driver id_driver = { .probe = id_probe, .id_table = id_ids,\n"
		"\t.driver = { .of_match_table = id_match } };\n";
	const scratch_dir scratch;
	const probe_run run = check(boards, scratch.file("id.c", c));
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(rows(run.doc),
		  (std::vector<std::string> { "6 /bus-a/gauge@10 fixture,calib-micro-ohms ok 20000",
					      "8 - fixture,other not reached" }));
}

} // namespace

namespace {

// A driver without a match table binds as the cell of an MFD driver given
// beside it: its parent device's node is the MFD's; without the child it
// looks for, it fails before any read of it.  Without the MFD driver, it
// binds nothing and says why.
TEST(Probe, AnMfdCellBindsThroughItsParent)
{
	const std::string include = dir + "/include";
	const auto run = [&](const std::string &board, const args_t &files) {
		args_t args = { "check", board, "--json", "--from-I", include };
		for (const auto &f : files)
			args.insert(args.end(), { "--from", dir + "/" + f });
		const tool_run r = run_tool(args);
		return std::make_pair(r.status, r.out.empty() ? json() : json::parse(r.out));
	};
	const auto [status, doc] = run(boards, { "cell.c", "mfd.c" });
	EXPECT_EQ(status, 0);
	const json &cell = doc["drivers"][0];
	ASSERT_EQ(cell["probes"].size(), 1u) << doc.dump(1);
	EXPECT_EQ(cell["probes"][0]["node"], "/bus-a/gauge@10");
	EXPECT_EQ(cell["probes"][0]["reads"][0]["node"], "/bus-a/gauge@10/charger");
	EXPECT_EQ(cell["probes"][0]["reads"][0]["value"], 1500);

	const scratch_dir scratch;
	const auto [bare_status, bare] =
		run(board_with(scratch,
			       "\tgauge@10 { compatible = \"fixture,gauge\"; reg = <0x10>; };"),
		    { "cell.c", "mfd.c" });
	EXPECT_EQ(bare_status, 0);
	EXPECT_EQ(bare["drivers"][0]["probes"][0]["verdict"], "declines");
	EXPECT_EQ(bare["drivers"][0]["probes"][0]["returns"], -19);
	EXPECT_EQ(bare["drivers"][0]["probes"][0]["reads"][0]["status"], "not reached");

	const auto [alone_status, alone] = run(boards, { "cell.c" });
	EXPECT_EQ(alone_status, 0);
	EXPECT_NE(alone["drivers"][0]["not_bound"].get<std::string>().find("\"fixture-cell\""),
		  std::string::npos);
}

} // namespace

namespace {

// More unknown conditions than the exploration's bound: the verdict says
// the bound was hit, and a read no explored path made is not evaluated,
// never "not reached".
TEST(Probe, ABoundHitLeavesUnexploredReadsNotEvaluated)
{
	std::string c = "#include <linux/probe_fixture.h>\n"
			"static int many_probe(struct platform_device *pdev)\n{\n"
			"\tstruct device_node *np = pdev->dev.of_node;\n"
			"\tu32 s = 0, v;\n"
			"\tif (regmap_read_status(&pdev->dev, &s) == 0) {\n";
	for (int i = 0; i < 10; ++i)
		c += "\t\tif (s & " + std::to_string(1 << i) +
		     ")\n\t\t\tof_property_read_u32(np, \"fixture,bit" + std::to_string(i) +
		     "\", &v);\n";
	c += "\t} else {\n\t\tof_property_read_u32(np, \"fixture,late\", &v);\n\t}\n\treturn "
	     "0;\n}\n"
	     "static const struct of_device_id many_match[] = { { .compatible = \"fixture,gauge\" "
	     "}, {} };\n"
	     "static struct platform_driver many_driver = { .probe = many_probe, .driver = { "
	     ".of_match_table = many_match } };\n";
	const scratch_dir scratch;
	const probe_run run = check(boards, scratch.file("many.c", c));
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(probe0(run)["verdict"], "depends");
	EXPECT_EQ(probe0(run)["bounded"], "more than 256 paths");
	const json &late = probe0(run)["reads"].back();
	EXPECT_EQ(late["property"], "fixture,late");
	EXPECT_EQ(late["status"], "not evaluated");
	EXPECT_EQ(late["reason"],
		  "no path explored makes it, and the exploration stopped (more than 256 paths)");
}

// Helpers that make no device-tree read and take a condition on a register
// at each step are not explored run by run: past their first unknown
// condition what they return and write is not known, and the rest of the
// probe goes on from there.  A field they write carries the condition; a
// field they do not write still decides the verdict.
TEST(Probe, RegisterHelpersDoNotMultiplyTheRuns)
{
	const probe_run run = check(boards, "registers.c");
	EXPECT_EQ(run.status, 1) << run.err;
	EXPECT_EQ(probe0(run)["verdict"], "fails");
	EXPECT_TRUE(probe0(run)["bounded"].is_null()) << probe0(run)["bounded"];
	EXPECT_EQ(probe0(run)["returns"], -22);
	EXPECT_EQ(rows(run.doc),
		  (std::vector<std::string> {
			  "56 /bus-a/gauge@10 fixture,calib-micro-ohms ok 20000",
			  "63 /bus-a/gauge@10 fixture,when-mode fallback if chip->mode&1" }));
}

// An error chosen by a register through `||`, `?:` or a switch's case is
// the chip's, not the board's: the probe completes its reads, it does not
// fail there.
TEST(Probe, AnErrorARegisterChoosesIsNotTheBoards)
{
	const std::string head = "#include <linux/probe_fixture.h>\n"
				 "static int sc_probe(struct platform_device *pdev)\n{\n"
				 "\tstruct device_node *np = pdev->dev.of_node;\n"
				 "\tu32 s = 0, v;\n"
				 "\tint ret = regmap_read_status(&pdev->dev, &s);\n"
				 "\tof_property_read_u32(np, \"fixture,calib-micro-ohms\", &v);\n";
	const std::string tail =
		"}\nstatic const struct of_device_id sc_match[] = { { .compatible = "
		"\"fixture,gauge\" }, {} };\n"
		"static struct platform_driver sc_driver = { .probe = sc_probe, .driver = { "
		".of_match_table = sc_match } };\n";
	for (const std::string body :
	     { "\tif (ret < 0 || !s)\n\t\treturn -ENODEV;\n\treturn 0;\n",
	       "\treturn s ? -ENODEV : 0;\n",
	       "\tswitch (s) {\n\tcase 1:\n\t\tbreak;\n\tdefault:\n\t\treturn "
	       "-ENODEV;\n\t}\n\treturn 0;\n" }) {
		const scratch_dir scratch;
		const probe_run run = check(boards, scratch.file("sc.c", head + body + tail));
		EXPECT_EQ(run.status, 0) << body << run.err;
		EXPECT_EQ(probe0(run)["verdict"], "completes") << body;
	}
}

// A header two files of one run both miss is named once, for the first.
TEST(Probe, AMissingHeaderIsNotedOncePerRun)
{
	const probe_run run = check(boards, "flow.c", false, { "--from", dir + "/required.c" });
	const std::string note = "linux/probe_fixture.h";
	const auto first = run.err.find(note);
	ASSERT_NE(first, std::string::npos) << run.err;
	EXPECT_NE(run.err.find(dir + "/flow.c: read without " + note), std::string::npos)
		<< run.err;
	EXPECT_EQ(run.err.find(note, first + note.size()), std::string::npos) << run.err;
	EXPECT_EQ(run.doc["drivers"].size(), 2u);
}

// A node through a _Generic choosing between a const and a plain form of
// one function (as dev_fwnode() is written) is that function's node; a
// choice between two different functions is not evaluated.
TEST(Probe, AGenericCallOfOneFunctionInTwoFormsIsThatFunction)
{
	const auto driver = [](const std::string &second) {
		return "#include <linux/probe_fixture.h>\n"
		       "const struct fwnode_handle *__dev_fwnode_const(const struct device *dev);\n"
		       "struct fwnode_handle *" +
		       second +
		       "(struct device *dev);\n"
		       "#define node_of(d) _Generic((d), const struct device *: "
		       "__dev_fwnode_const, "
		       "struct device *: " +
		       second +
		       ")(d)\n"
		       "static const struct power_supply_desc *desc;\n"
		       "static int g_probe(struct i2c_client *client)\n{\n"
		       "\tstruct power_supply_battery_info *info;\n"
		       "\tstruct power_supply_config cfg = { 0 };\n"
		       "\tstruct power_supply *psy;\n"
		       "\tcfg.fwnode = node_of(&client->dev);\n"
		       "\tpsy = devm_power_supply_register(&client->dev, desc, &cfg);\n"
		       "\treturn power_supply_get_battery_info(psy, &info);\n}\n"
		       "static const struct of_device_id g_match[] = { { .compatible = "
		       "\"fixture,gauge\" }, {} };\n"
		       "static struct i2c_driver g_driver = { .probe_new = g_probe, .driver = { "
		       ".of_match_table = g_match } };\n";
	};
	const scratch_dir scratch;
	const probe_run same = check(boards, scratch.file("same.c", driver("__dev_fwnode")));
	EXPECT_EQ(same.status, 0) << same.err;
	ASSERT_FALSE(rows(same.doc).empty()) << same.err;
	ASSERT_GE(rows(same.doc).size(), 2u);
	EXPECT_EQ(rows(same.doc)[0], "12 /bus-a/gauge@10 power-supplies fallback");
	EXPECT_EQ(rows(same.doc)[1], "13 /bus-a/gauge@10 monitored-battery ok 0");
	const probe_run other = check(boards, scratch.file("other.c", driver("other_fwnode")));
	ASSERT_FALSE(rows(other.doc).empty()) << other.err;
	EXPECT_EQ(rows(other.doc).front(), "13 - - not evaluated");
}

// A GNU statement expression (the shape of the kernel's min and max) is
// evaluated: its value decides the branch as any value does.
TEST(Probe, AStatementExpressionIsEvaluated)
{
	const std::string c =
		"#include <linux/probe_fixture.h>\n"
		"static int se_probe(struct platform_device *pdev)\n{\n"
		"\tu32 v = 0;\n"
		"\tof_property_read_u32(pdev->dev.of_node, \"fixture,calib-micro-ohms\", &v);\n"
		"\tif (({ u32 x_ = v; x_ > 30000 ? 30000 : x_; }) > 10000)\n"
		"\t\treturn -EINVAL;\n\treturn 0;\n}\n"
		"static const struct of_device_id se_match[] = { { .compatible = "
		"\"fixture,gauge\" }, {} };\n"
		"static struct platform_driver se_driver = { .probe = se_probe, .driver = { "
		".of_match_table = se_match } };\n";
	const scratch_dir scratch;
	const probe_run run = check(boards, scratch.file("se.c", c));
	EXPECT_EQ(run.status, 1) << run.err;
	EXPECT_EQ(probe0(run)["verdict"], "fails");
	EXPECT_EQ(probe0(run)["returns"], -22);
}

} // namespace

namespace {

// An i2c client's irq is what the i2c core takes from the node's first
// interrupt: known positive where it parses against an interrupt parent,
// 0 where it does not (of_irq_get() fails and the core stores 0).
TEST(Probe, AnI2cClientsIrqComesFromItsInterrupts)
{
	struct irq_case {
		std::string client_props;
		std::string poll_row;
	};
	const std::string polled = "11 /bus/c@10 fixture,poll-ms ok 20";
	const std::string skipped = "11 - fixture,poll-ms not reached";
	const std::vector<irq_case> cases = {
		{ "interrupt-parent = <&intc>; interrupts = <5>;", skipped },
		{ "interrupts-extended = <&intc 5>;", skipped },
		{ "", polled },
		{ "interrupt-parent = <&plain>; interrupts = <5>;", polled },
		{ "interrupts-extended = <&intc>;", polled },
		// A phandle of 256 and more is its four bytes: 0x10001 is not the
		// node of phandle 1.
		{ "interrupt-parent = <&big>; interrupts = <5>;", skipped },
		{ "interrupts-extended = <&big 5>;", skipped },
		{ "interrupt-parent = <&low>; interrupts = <5>;", polled },
	};
	for (const auto &c : cases) {
		const scratch_dir scratch;
		const std::string board = board_with(
			scratch,
			"\tintc: intc { interrupt-controller; #interrupt-cells = <1>; phandle = "
			"<0x10>; };\n"
			"\tplain: plain { phandle = <0x11>; };\n"
			"\tbig: big { interrupt-controller; #interrupt-cells = <1>; phandle = "
			"<0x10001>; };\n"
			"\tlow: low { phandle = <0x1>; };\n"
			"\tbus { compatible = \"simple-bus\"; #address-cells = <1>; #size-cells = "
			"<0>;\n\t\tc@10 { compatible = \"fixture,irq\"; reg = <0x10>; "
			"fixture,poll-ms = <20>; " +
				c.client_props + " };\n\t};");
		const probe_run run = check(board, "irq.c");
		EXPECT_EQ(run.status, 0) << c.client_props << run.err;
		EXPECT_EQ(rows(run.doc), std::vector<std::string> { c.poll_row }) << c.client_props;
	}
}

} // namespace

namespace {

// A value checked against limits from a per-chip table the i2c id picks
// ([INDEX] designators, a struct inside the zeroed allocation): each check
// is recorded with the matched compatible, and the one that holds fails the
// probe.  The same value passes the other chip's limits.
TEST(Probe, ChecksAgainstTheMatchedChipsLimitsNameItsCompatible)
{
	struct limit_case {
		std::string compatible;
		std::string verdict;
		std::int64_t max, min;
	};
	const std::vector<limit_case> cases = {
		{ "fixture,lim-a", "completes", 2000, 500 },
		{ "fixture,lim-b", "fails", 4000, 2500 },
	};
	for (const auto &c : cases) {
		const scratch_dir scratch;
		const probe_run run = check(
			board_with(scratch, "\tbus { compatible = \"simple-bus\"; #address-cells = "
					    "<1>; #size-cells = <0>;\n\t\tc@10 { compatible = \"" +
						    c.compatible +
						    "\"; reg = <0x10>; fixture,ilim-microamp = "
						    "<2000>; };\n\t};"),
			"limits.c");
		EXPECT_EQ(probe0(run)["verdict"], c.verdict) << c.compatible << run.err;
		const std::string at = dir + "/limits.c:35";
		EXPECT_EQ(probe0(run)["reads"][0]["checks"],
			  json::parse(R"([{ "op": ">", "constant": )" + std::to_string(c.max) +
				      R"(, "rejects": true, "compatible": ")" + c.compatible +
				      R"(", "from": ")" + at + R"(" },
				      { "op": "<", "constant": )" +
				      std::to_string(c.min) +
				      R"(, "rejects": true, "compatible": ")" + c.compatible +
				      R"(", "from": ")" + at + R"(" }])"))
			<< c.compatible;
	}
}

} // namespace

namespace {

// A read whose result the driver ignores leaves a field of zeroed memory at
// 0: that is the value it goes on with.  Memory that is not zeroed, or a
// result the driver checks, leaves the read failed.
TEST(Probe, AnIgnoredReadOverZeroedMemoryFallsBackOnZero)
{
	const scratch_dir scratch;
	const std::string c =
		"#include <linux/probe_fixture.h>\n"
		"void *devm_kmalloc(struct device *dev, size_t size, int gfp);\n"
		"struct st { u32 a, b, c; };\n"
		"static int z_probe(struct platform_device *pdev)\n{\n"
		"\tstruct st *z = devm_kzalloc(&pdev->dev, sizeof(*z), GFP_KERNEL);\n"
		"\tstruct st *m = devm_kmalloc(&pdev->dev, sizeof(*m), GFP_KERNEL);\n"
		"\tif (!z || !m)\n\t\treturn -ENOMEM;\n"
		"\tdevice_property_read_u32(&pdev->dev, \"fixture,zeroed\", &z->a);\n"
		"\tdevice_property_read_u32(&pdev->dev, \"fixture,not-zeroed\", &m->b);\n"
		"\tif (device_property_read_u32(&pdev->dev, \"fixture,checked\", &z->c))\n"
		"\t\treturn -EINVAL;\n"
		"\treturn 0;\n}\n"
		"static const struct of_device_id z_match[] = { { .compatible = "
		"\"fixture,gauge\" }, {} };\n"
		"static struct platform_driver z_driver = { .probe = z_probe, "
		".driver = { .of_match_table = z_match } };\n";
	const probe_run run = check(boards, scratch.file("z.c", c));
	EXPECT_EQ(rows(run.doc), (std::vector<std::string> {
					 "10 /bus-a/gauge@10 fixture,zeroed fallback 0",
					 "11 /bus-a/gauge@10 fixture,not-zeroed fallback",
					 "12 /bus-a/gauge@10 fixture,checked failed",
				 }));
}

// One board is a run of one: its findings show under the probe's rows and
// set the exit status as --fail-on says, whatever other option is given.
TEST(Probe, OneBoardShowsFindingsAndFailsOnThem)
{
	const scratch_dir scratch;
	const std::string driver = scratch.file(
		"x.c", "#include <linux/probe_fixture.h>\n"
		       "static int x_probe(struct platform_device *pdev)\n{\n"
		       "\tu32 u;\n"
		       "\tof_property_read_u32(pdev->dev.of_node, \"fixture,unset\", &u);\n"
		       "\treturn u == 3 ? 0 : 0;\n}\n"
		       "static const struct of_device_id x_match[] = { { .compatible = "
		       "\"fixture,gauge\" }, {} };\n"
		       "static struct platform_driver x_driver = { .probe = x_probe, "
		       ".driver = { .of_match_table = x_match } };\n");
	struct fail_on_case {
		args_t extra;
		int status;
	};
	const fail_on_case cases[] = {
		{ {}, 1 },
		{ { "--fail-on", "error" }, 1 },
		{ { "--fail-on", "warning" }, 1 },
		{ { "--fail-on", "never" }, 0 },
		{ { "--fail-on", "never", "-j", "1", "--unread" }, 0 },
	};
	for (const auto &c : cases) {
		args_t args = { "check", boards, "--from", driver, "--from-I", dir + "/include" };
		args.insert(args.end(), c.extra.begin(), c.extra.end());
		const tool_run run = run_tool(args);
		EXPECT_EQ(run.status, c.status) << run.err << run.out;
		const auto lines = lines_of(run.out);
		ASSERT_GE(lines.size(), 5u) << run.out;
		EXPECT_NE(lines[1].find(": the probe completes its device-tree reads"),
			  std::string::npos)
			<< "the one-board layout whatever the options\n"
			<< run.out;
		// The probe goes on without the read: a fallback on a value nothing
		// set, with the reason under it, then the finding.
		const auto row = std::find_if(lines.begin(), lines.end(), [](const auto &l) {
			return l.find("fixture,unset  fallback") != std::string::npos;
		});
		ASSERT_NE(row, lines.end()) << run.out;
		ASSERT_GE(lines.end() - row, 3);
		EXPECT_NE(row[1].find("'u' is never set"), std::string::npos) << run.out;
		EXPECT_NE(row[2].find("error unset: "), std::string::npos)
			<< "the finding under the probe's rows\n"
			<< run.out;
		EXPECT_NE(lines.back().find("findings: 1 errors, 0 warnings, "), std::string::npos)
			<< run.out;
	}
	const tool_run bad = run_tool({ "check", boards, "--from", driver, "--fail-on", "often" });
	EXPECT_EQ(bad.status, 2);
	EXPECT_NE(bad.err.find("--fail-on"), std::string::npos) << bad.err;
}

} // namespace

// A match table the preprocessor leaves out (under an option the parse does
// not set) is named with its line and the condition, never taken for a
// driver without one.
TEST(Probe, TableLeftOutByThePreprocessorIsNamed)
{
	const std::string c =
		"#include <linux/probe_fixture.h>\n"
		"static int gauge_probe(struct platform_device *pdev)\n{\n\treturn 0;\n}\n"
		"#ifdef CONFIG_FIXTURE_OF\n"
		"static const struct of_device_id gauge_match[] = { { .compatible = "
		"\"fixture,gauge\" }, {} };\n"
		"#endif\n"
		"static struct platform_driver gauge_driver = { .probe = gauge_probe, .driver = "
		"{ .name = \"gauge\" } };\n";
	const scratch_dir scratch;
	const probe_run run = check(boards, scratch.file("ifdef.c", c));
	EXPECT_EQ(run.doc["drivers"][0]["not_bound"],
		  "the driver has no of_device_id table in this parse: ifdef.c:7 has one under "
		  "'#ifdef CONFIG_FIXTURE_OF', which this parse leaves out (give the kernel's "
		  "build folder with -p: its configuration decides it)")
		<< run.err;
}

namespace {

// A u8 read of a property written in 32-bit cells, in a child node as
// lp8727's chargers are, is a width error on one board.
TEST(Probe, AByteReadOfCellsIsAWidthErrorOnOneBoard)
{
	const scratch_dir scratch;
	const std::string board = board_with(scratch, "\tchg {\n\t\tcompatible = \"fixture,chg\";\n"
						      "\t\tac {\n\t\t\tcharging-current = <2>;\n"
						      "\t\t};\n\t};");
	const std::string driver = scratch.file(
		"x.c", "#include <linux/probe_fixture.h>\n"
		       "static int x_probe(struct platform_device *pdev)\n{\n"
		       "\tstruct device_node *child;\n\tu8 v;\n"
		       "\tchild = of_get_child_by_name(pdev->dev.of_node, \"ac\");\n"
		       "\tof_property_read_u8(child, \"charging-current\", &v);\n"
		       "\treturn 0;\n}\n"
		       "static const struct of_device_id x_match[] = { { .compatible = "
		       "\"fixture,chg\" }, {} };\n"
		       "static struct platform_driver x_driver = { .probe = x_probe, "
		       ".driver = { .of_match_table = x_match } };\n");
	const probe_run run = check(board, driver);
	EXPECT_EQ(run.status, 1) << run.err;
	const json &found = probe0(run)["findings"];
	ASSERT_EQ(found.size(), 1u) << run.doc.dump(2);
	EXPECT_EQ(found[0]["kind"], "width");
	EXPECT_EQ(found[0]["severity"], "error");
	EXPECT_EQ(found[0]["node"], "/chg/ac");
	EXPECT_EQ(probe0(run)["reads"][0]["value"], 0) << "the top byte of <2>";
}

} // namespace
// The parse cache: a second run takes the kept parse, and a change to a
// header the driver reads (here the property's name) is seen, never an
// out-of-date parse.
TEST(Probe, ParseCacheFollowsTheHeadersItRead)
{
	const scratch_dir scratch;
	const std::string header =
		scratch.file("names.h", "#define GAUGE_PROP \"fixture,calib-micro-ohms\"\n");
	const std::string c =
		"#include <linux/probe_fixture.h>\n#include \"names.h\"\n"
		"static int gauge_probe(struct platform_device *pdev)\n{\n\tu32 v;\n"
		"\treturn of_property_read_u32(pdev->dev.of_node, GAUGE_PROP, &v);\n}\n"
		"static const struct of_device_id gauge_match[] = { { .compatible = "
		"\"fixture,gauge\" }, {} };\n"
		"static struct platform_driver gauge_driver = { .probe = gauge_probe, .driver = "
		"{ .of_match_table = gauge_match } };\n";
	const std::string driver = scratch.file("cached.c", c);
	const std::string cache = (scratch.path / "cache").string();
	const args_t with_cache = { "--parse-cache", cache };
	const auto entries = [&] {
		std::size_t n = 0;
		for (const auto &e : std::filesystem::recursive_directory_iterator(cache))
			n += e.path().extension() == ".ast";
		return n;
	};
	// Of other builds' folders, the one used last stays if used within a
	// day; one used before it, and one unused for two days, go.
	namespace fs = std::filesystem;
	const auto now = fs::file_time_type::clock::now();
	for (const auto &[name, age] : { std::pair { "stale", std::chrono::hours(48) },
					 std::pair { "older", std::chrono::hours(2) },
					 std::pair { "recent", std::chrono::hours(1) } }) {
		fs::create_directories(fs::path(cache) / name);
		fs::last_write_time(fs::path(cache) / name, now - age);
	}
	const probe_run first = check(boards, driver, true, with_cache);
	EXPECT_FALSE(fs::exists(fs::path(cache) / "stale"));
	EXPECT_FALSE(fs::exists(fs::path(cache) / "older"));
	EXPECT_TRUE(fs::exists(fs::path(cache) / "recent"));
	EXPECT_EQ(rows(first.doc), (std::vector<std::string> {
					   "6 /bus-a/gauge@10 fixture,calib-micro-ohms ok 20000" }))
		<< first.err;
	EXPECT_EQ(entries(), 1u);
	const probe_run again = check(boards, driver, true, with_cache);
	EXPECT_EQ(rows(again.doc), rows(first.doc));
	EXPECT_EQ(entries(), 1u) << "the same parse is kept once";
	scratch.file("names.h", "#define GAUGE_PROP \"fixture,missing\"\n");
	const probe_run changed = check(boards, driver, true, with_cache);
	EXPECT_EQ(rows(changed.doc),
		  (std::vector<std::string> { "6 /bus-a/gauge@10 fixture,missing failed" }))
		<< changed.err;
	EXPECT_EQ(entries(), 1u) << "the entry out of date is replaced";
}

namespace {

// A failed read's row carries its error code and why the board's value does
// not do, in the table and the JSON.
TEST(Probe, AFailedReadSaysWhyInTheBoardsTerms)
{
	const scratch_dir scratch;
	const std::string board = board_with(scratch, "\tchg {\n\t\tcompatible = \"fixture,chg\";\n"
						      "\t\tshort = /bits/ 16 <5>;\n"
						      "\t\tempty;\n\t};");
	const std::string driver = scratch.file(
		"x.c", "#include <linux/probe_fixture.h>\n"
		       "static int x_probe(struct platform_device *pdev)\n{\n"
		       "\tstruct device_node *np = pdev->dev.of_node;\n\tu32 v = 1;\n"
		       "\tof_property_read_u32(np, \"short\", &v);\n"
		       "\tof_property_read_u32(np, \"empty\", &v);\n"
		       "\tof_property_read_u32(np, \"absent\", &v);\n"
		       "\treturn 0;\n}\n"
		       "static const struct of_device_id x_match[] = { { .compatible = "
		       "\"fixture,chg\" }, {} };\n"
		       "static struct platform_driver x_driver = { .probe = x_probe, "
		       ".driver = { .of_match_table = x_match } };\n");
	const probe_run run = check(board, driver);
	const json &reads = probe0(run)["reads"];
	ASSERT_EQ(reads.size(), 3u) << run.doc.dump(2);
	struct expected {
		std::int64_t result;
		std::string reason;
	} const want[] = {
		{ -75, "2 bytes where a u32 needs 4" },
		{ -75, "0 bytes where a u32 needs 4" },
		{ -22, "the property is absent" },
	};
	for (std::size_t i = 0; i < reads.size(); ++i) {
		EXPECT_EQ(reads[i]["result"], want[i].result) << reads[i].dump();
		EXPECT_EQ(reads[i]["reason"], want[i].reason) << reads[i].dump();
	}
	const tool_run table =
		run_tool({ "check", board, "--from", driver, "--from-I", dir + "/include" });
	EXPECT_NE(table.out.find("short     fallback  1\n      2 bytes where a u32 needs 4\n"),
		  std::string::npos)
		<< table.out;
}

} // namespace

// With no tree, each probe runs on a stand-in node with every property it
// reads, then with each one it can do without left out: an output used
// after its read failed is an unset finding at the driver's line, on the
// device's node and on a child it walks; a read whose output was set
// before, and the property the probe cannot do without, are not.
TEST(ProbeWithoutBoard, UnsetOutputsFoundOnStandInNodes)
{
	const tool_run run = run_tool(
		{ "check", "--from", dir + "/unset.c", "--from-I", dir + "/include", "--json" });
	ASSERT_EQ(run.status, 1) << run.err << run.out;
	const json doc = json::parse(run.out);
	std::vector<std::string> found;
	for (const auto &f : doc["findings"]) {
		const std::string from = f["from"];
		found.push_back(std::string(f["kind"]) + " " + std::string(f["severity"]) + " " +
				std::string(f["left_out"]) + " at " +
				from.substr(from.rfind('/') + 1));
	}
	EXPECT_EQ(found, (std::vector<std::string> {
				 "unset error /parent/device fixture,type at unset.c:19",
				 "unset error /parent/device/child fixture,kind at unset.c:26",
			 }));
	EXPECT_EQ(doc["compatibles"], 1);
}

namespace {

// A driver's state that points at itself and parts that point at each
// other: a value written through one way round the cycle is the value read
// through another, and the run frees what it made (under LeakSanitizer, in
// the sanitizer build, a leaked cycle makes the tool exit with an error).
TEST(ProbeMemory, ACycleOfPointersKeepsItsValuesAndIsFreed)
{
	struct cycle_case {
		std::string rate; // the property, or none
		std::string verdict;
		std::string read;
	};
	const std::vector<cycle_case> cases = {
		{ "fixture,rate = <50>;", "completes", "44 /bus/c@10 fixture,rate ok 50" },
		{ "fixture,rate = <500>;", "fails", "44 /bus/c@10 fixture,rate ok 500" },
		{ "", "fails", "44 /bus/c@10 fixture,rate failed" },
	};
	for (const auto &c : cases) {
		const scratch_dir scratch;
		const probe_run run = check(
			board_with(scratch, "\tbus { compatible = \"simple-bus\"; #address-cells = "
					    "<1>; #size-cells = <0>;\n\t\tc@10 { compatible = "
					    "\"fixture,cycle\"; reg = <0x10>; " +
						    c.rate + " };\n\t};"),
			"cycle.c");
		EXPECT_EQ(run.status, c.verdict == "completes" ? 0 : 1) << c.rate << run.err;
		EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
		ASSERT_FALSE(run.doc.is_null()) << c.rate << run.err;
		EXPECT_EQ(probe0(run)["verdict"], c.verdict) << c.rate;
		EXPECT_EQ(rows(run.doc), std::vector<std::string> { c.read }) << c.rate;
	}
}

} // namespace

namespace {

// A match table's data that is a table of structs ended by an empty entry,
// walked by a pointer to find each child's entry (qcom-rpmh-regulator's
// shape): a child the table names reads its entry's fields, and a child it
// does not name meets the empty entry and fails, for the table given as an
// array and by its address.
TEST(ProbeMemory, APointerWalksAStaticTableToItsEmptyEntry)
{
	const scratch_dir scratch;
	const auto node = [](const std::string &name, const std::string &compat,
			     const std::string &children) {
		return "\t\t" + name + " { compatible = \"fixture,table-walk-" + compat +
		       "\"; reg = <0x" + name.substr(name.find('@') + 1) + ">;\n" + children +
		       "\t\t};\n";
	};
	const std::string board = board_with(
		scratch, "\tbus { compatible = \"simple-bus\"; #address-cells = <1>; "
			 "#size-cells = <0>;\n" +
				 node("pa@10", "a",
				      "\t\t\tldo2 { regulator-max-microvolt = <3000000>; };\n"
				      "\t\t\tsmps1 { };\n") +
				 node("pb@20", "b",
				      "\t\t\tbob { regulator-max-microvolt = <3600000>; };\n") +
				 node("pc@30", "a", "\t\t\tldo9 { };\n") +
				 node("pd@40", "a",
				      "\t\t\tldo1 { regulator-max-microvolt = <1900000>; };\n") +
				 "\t};");
	const probe_run run = check(board, "table_walk.c");
	ASSERT_FALSE(run.doc.is_null()) << run.err;
	std::vector<std::string> verdicts;
	for (const auto &p : run.doc["drivers"][0]["probes"])
		verdicts.push_back(p["node"].get<std::string>() + " " +
				   p["verdict"].get<std::string>() +
				   (p["returns"].is_null() ? "" : " " + p["returns"].dump()));
	EXPECT_EQ(verdicts, (std::vector<std::string> {
				    "/bus/pa@10 completes",
				    "/bus/pb@20 completes",
				    "/bus/pc@30 fails -22",
				    "/bus/pd@40 fails -34",
			    }))
		<< run.err;
}

} // namespace

namespace {

// A driver's name given by a macro is the string the macro stands for: one
// defined in the file, and KBUILD_MODNAME from the command line, as the
// kernel's build gives it, and string literals joined.  A macro whose
// body is not string literals gives no name.
TEST(Probe, DriverNameFromAMacro)
{
	const scratch_dir scratch;
	const auto not_bound = [&](const std::string &defines, const std::string &name,
				   const args_t &extra) {
		const std::string file = scratch.file(
			"named.c", "#include <linux/probe_fixture.h>\n" + defines +
					   "static int named_probe(struct platform_device *pdev)\n"
					   "{\n\treturn 0;\n}\n"
					   "static struct platform_driver named_driver = {\n"
					   "\t.probe = named_probe,\n"
					   "\t.driver = { .name = " +
					   name + ", },\n};\n");
		args_t args = { "check",	  boards,   "--json", "--from-I",
				dir + "/include", "--from", file };
		args.insert(args.end(), extra.begin(), extra.end());
		const tool_run run = run_tool(args);
		EXPECT_EQ(run.status, 0) << run.err;
		const json doc = json::parse(run.out);
		return doc["drivers"][0]["not_bound"].get<std::string>();
	};
	const std::string by_name = "the driver has no of_device_id table (it binds by the name ";
	EXPECT_EQ(not_bound("#define DRIVER_NAME \"acme-cell\"\n", "DRIVER_NAME", {}),
		  by_name + "\"acme-cell\", as the cell of an MFD driver that is not given)");
	EXPECT_EQ(not_bound("", "KBUILD_MODNAME", { "--from-D", "KBUILD_MODNAME=\"acme_mod\"" }),
		  by_name + "\"acme_mod\", as the cell of an MFD driver that is not given)");
	EXPECT_EQ(not_bound("#define DRIVER_NAME \"acme\" \"-cells\"\n", "DRIVER_NAME", {}),
		  by_name + "\"acme-cells\", as the cell of an MFD driver that is not given)");
	EXPECT_EQ(not_bound("#define PART \"acme\"\n#define DRIVER_NAME PART \"-cell\"\n",
			    "DRIVER_NAME", {}),
		  "the driver has no of_device_id table");
}

} // namespace
