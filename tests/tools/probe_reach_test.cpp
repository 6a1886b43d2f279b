// SPDX-License-Identifier: GPL-2.0
//
// `tavik check --from` reaching past the driver's file: functions of other
// files of the tree followed (fixtures/probe/across/), and flags derived
// for a file the compile database lacks.
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using args_t = std::vector<std::string>;

const std::string probe_dir = std::string(TOOLS_FIXTURES) + "/probe";
const std::string across = probe_dir + "/across";

std::string gauge_board(const scratch_dir &scratch, const std::string &props)
{
	return scratch.file("board.dts",
			    "/dts-v1/;\n/ {\n\ti2c { #address-cells = <1>; #size-cells = <0>;\n"
			    "\t\tgauge@55 { compatible = \"fixture,across\"; reg = <0x55>;" +
				    props + " };\n\t};\n};\n");
}

// "FILE:LINE PROPERTY STATUS VALUE" of each read of the first probe, the
// file without its folder.
std::vector<std::string> rows(const json &doc)
{
	std::vector<std::string> out;
	for (const auto &r : doc["drivers"][0]["probes"][0]["reads"]) {
		const std::string from = r["from"];
		std::string line = from.substr(from.rfind('/') + 1) + " " +
				   r["property"].get<std::string>() + " " +
				   r["status"].get<std::string>();
		if (!r["value"].is_null())
			line += " " + r["value"].dump();
		out.push_back(line);
	}
	return out;
}

tool_run check(const std::string &board, const args_t &extra = {})
{
	args_t args = { "check",
			board,
			"--from",
			across + "/gauge_i2c.c",
			"--json",
			"--from-I",
			probe_dir + "/include" };
	args.insert(args.end(), extra.begin(), extra.end());
	return run_tool(args);
}

// The probe calls gauge_setup() of gauge_core.c: its reads, and those of the
// static helper it calls there, are the probe's, at their own lines; its
// failure is the probe's.  gauge_bad.c, the first file defining it, does not
// parse: a note names it and the next file is followed.  supply_core.c
// defines a function the kernel API models, so its gauge_core_helper() is
// not followed: no read of "fixture,core-only".
TEST(ProbeReach, ACallIntoAnotherFileOfTheTreeIsFollowed)
{
	const scratch_dir scratch;
	const tool_run good = check(gauge_board(scratch, " fixture,capacity-mah = <4000>;"));
	ASSERT_EQ(good.status, 0) << good.err;
	const json doc = json::parse(good.out);
	EXPECT_EQ(rows(doc),
		  (std::vector<std::string> { "gauge_core.c:13 fixture,capacity-mah ok 4000",
					      "gauge_core.c:7 fixture,term-ma fallback 100" }));
	EXPECT_EQ(doc["drivers"][0]["probes"][0]["reads"][0]["from"], across + "/gauge_core.c:13");
	EXPECT_NE(good.err.find("note: " + across +
				"/gauge_bad.c:8:10: expected ';' after return "
				"statement (its functions are not followed)"),
		  std::string::npos)
		<< good.err;

	const tool_run bad = check(gauge_board(scratch, ""));
	EXPECT_EQ(bad.status, 1) << bad.err;
	const json probe = json::parse(bad.out)["drivers"][0]["probes"][0];
	EXPECT_EQ(probe["verdict"], "fails");
	EXPECT_EQ(probe["at"], across + "/gauge_core.c:13");
	EXPECT_EQ(probe["returns"], -22);
}

// A helper of the driver's own that reaches the chip through a register
// function of another file (regs_core.c, no device-tree read, a condition
// on what the chip answers) is summarised as a register sequence of the
// file itself: its nine fields do not multiply the runs past the bound, and
// the read after it is made.  Were the other file's function taken as a
// read of the tree, the helper would be explored field by field.
TEST(ProbeReach, ARegisterHelperOfAnotherFileDoesNotMultiplyTheRuns)
{
	const scratch_dir scratch;
	const std::string board =
		scratch.file("board.dts", "/dts-v1/;\n/ {\n\ti2c { #address-cells = <1>; "
					  "#size-cells = <0>;\n\t\tchip@36 { compatible = "
					  "\"fixture,regs\"; reg = <0x36>; fixture,limit = <7>; "
					  "};\n\t};\n};\n");
	const tool_run run = run_tool({ "check", board, "--from", across + "/regs_i2c.c", "--json",
					"--from-I", probe_dir + "/include" });
	ASSERT_EQ(run.status, 0) << run.err;
	const json doc = json::parse(run.out);
	const json &probe = doc["drivers"][0]["probes"][0];
	EXPECT_EQ(probe["verdict"], "completes");
	EXPECT_TRUE(probe["bounded"].is_null()) << probe["bounded"];
	EXPECT_EQ(rows(doc), (std::vector<std::string> { "regs_i2c.c:33 fixture,limit ok 7" }));
}

// A compile database without an entry for the driver: its flags are the
// first neighbour's in the folder, that object's own CFLAGS_ taken out and
// the folder's ccflags-y kept (GAUGE_TERM_MA 150, not the neighbour's 999
// nor the header's 100), and the note names the entry they come from.
TEST(ProbeReach, FlagsOfAFileTheDatabaseLacksAreDerivedFromANeighbour)
{
	const scratch_dir scratch;
	const json db = json::array({ {
		{ "directory", scratch.path.string() },
		{ "file", across + "/supply_core.c" },
		{ "arguments",
		  { "clang", "-nostdinc", "-I" + probe_dir + "/include", "-DGAUGE_TERM_MA=150",
		    "-DGAUGE_SUPPLY_CORE_ONLY", "-DKBUILD_BASENAME=\"supply_core\"", "-c", "-o",
		    "supply_core.o", across + "/supply_core.c" } },
	} });
	scratch.file("compile_commands.json", db.dump());
	const tool_run run = check(gauge_board(scratch, " fixture,capacity-mah = <4000>;"),
				   { "-p", scratch.path.string() });
	ASSERT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(rows(json::parse(run.out))[1], "gauge_core.c:7 fixture,term-ma fallback 150");
	EXPECT_NE(run.err.find("has no entry for " + across +
			       "/gauge_i2c.c: flags derived from the entry of " + across +
			       "/supply_core.c (the same folder, with the flags of " + across +
			       "/Makefile)"),
		  std::string::npos)
		<< run.err;
}

// A cell driver in a kernel tree binds through the MFD driver of the tree
// whose cell table names it, with the node of the cell's of_compatible;
// where that node is disabled, mfd_add_device() does not add the cell, so
// nothing probes and the reason names the node.
TEST(ProbeReach, AnMfdCellBindsThroughTheMfdDriverOfTheTree)
{
	const scratch_dir scratch;
	const auto board = [&](const std::string &status) {
		return scratch.file(
			"pmic.dts",
			"/dts-v1/;\n/ {\n\ti2c { #address-cells = <1>; #size-cells = <0>;\n"
			"\t\tpmic@20 { compatible = \"fixture,tree-pmic\"; reg = <0x20>;\n"
			"\t\t\tcharger { compatible = \"fixture,tree-charger\"; "
			"fixture,limit-ma = <1500>;" +
				status + " };\n\t\t};\n\t};\n};\n");
	};
	const std::string tree = probe_dir + "/tree";
	const auto run = [&](const std::string &b) {
		return run_tool({ "check", b, "--json", "--from",
				  tree + "/drivers/power/supply/tree_charger.c", "--from-I",
				  probe_dir + "/include" });
	};
	const tool_run bound = run(board(""));
	ASSERT_EQ(bound.status, 0) << bound.err;
	const json driver = json::parse(bound.out)["drivers"][0];
	ASSERT_EQ(driver["probes"].size(), 1u) << driver.dump(1);
	EXPECT_EQ(driver["probes"][0]["reads"][0]["node"], "/i2c/pmic@20/charger");
	EXPECT_EQ(driver["probes"][0]["reads"][0]["value"], 1500);
	EXPECT_NE(bound.err.find("binds as the cell \"fixture-tree-charger\" of " + tree +
				 "/drivers/mfd/tree_pmic.c, found in the kernel tree"),
		  std::string::npos)
		<< bound.err;

	const tool_run disabled = run(board(" status = \"disabled\";"));
	ASSERT_EQ(disabled.status, 0) << disabled.err;
	const json none = json::parse(disabled.out)["drivers"][0];
	EXPECT_TRUE(none["probes"].empty()) << none.dump(1);
	EXPECT_EQ(none["not_bound"],
		  "its node /i2c/pmic@20/charger is disabled: " + tree +
			  "/drivers/mfd/tree_pmic.c does not add the cell there");
}

} // namespace
