// SPDX-License-Identifier: GPL-2.0
//
// `tavik check` with plans against fixtures/check/gauge.dts: plan errors with
// their line numbers, where each read runs, the statuses and expectations,
// exit statuses, the table and the JSON document.
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

namespace {

using nlohmann::json;
using args_t = std::vector<std::string>;

const std::string gauge_dts = std::string(TOOLS_FIXTURES) + "/check/gauge.dts";

// `tavik check gauge.dts --plan <plan text>` (+ @extra).
tool_run check_plan(const std::string &plan, const args_t &extra = {})
{
	const scratch_dir dir;
	args_t args = { "check", gauge_dts, "--plan", dir.file("reads.plan", plan) };
	args.insert(args.end(), extra.begin(), extra.end());
	return run_tool(args);
}

json check_json(const std::string &plan)
{
	const tool_run run = check_plan(plan, { "--json" });
	EXPECT_EQ(run.err, "");
	return json::parse(run.out);
}

// A bad line stops the whole plan before any read runs, with the plan's name
// and the line's number.
TEST(CheckPlan, BadLinesNameTheirLineAndNothingRuns)
{
	const std::string good = "# capacity\nu32 /bus/gauge@36 capacity\n";
	struct {
		std::string line;
		std::string reason;
	} const cases[] = {
		{ "u31 /bus/gauge@36 capacity", "unknown reader 'u31'" },
		{ "u32 /bus/gauge@36", "tavik_read_u32 needs a node and a property" },
		{ "u32_compatible test,gauge",
		  "tavik_read_u32_compatible needs a compatible and a property" },
		{ "u32 /bus/gauge@36 capacity dflt=1", "unknown key 'dflt'" },
		{ "u32 /bus/gauge@36 capacity 5", "'5' is not key=value" },
		{ "u32 /bus/gauge@36 capacity default=1 default=2", "default= given twice" },
		{ "u32 /bus/gauge@36 capacity len=2", "len= is not used by tavik_read_u32" },
		{ "u32_array /bus/gauge@36 capacity", "tavik_read_u32_array needs len=" },
		{ "u8 /bus/gauge@36 capacity default=256",
		  "default= \"256\": out of range for uint8_t (0..255)" },
		{ "string \"/bus/gauge@36 names", "unterminated quoted text" },
		{ "u32_array /bus/gauge@36 capacity len=1 expect=fallback",
		  "tavik_read_u32_array has no fallback value" },
		{ "u16_array /bus/gauge@36 table len=3 expect=1,2",
		  "expect= has 2 values, the buffer 3" },
		{ "u32 /bus/gauge@36 capacity expect=many",
		  "expect= \"many\": not a number (decimal or 0x hex)" },
	};
	for (const auto &c : cases) {
		const tool_run run = check_plan(good + c.line + "\n" + good);
		EXPECT_EQ(run.status, 2) << c.line;
		EXPECT_EQ(run.out, "") << c.line;
		const std::string err = run.err.substr(run.err.find("reads.plan:"));
		EXPECT_EQ(err, "reads.plan:3: " + c.reason + "\n") << c.line;
		EXPECT_TRUE(run.err.starts_with("tavik check: ")) << run.err;
	}
}

// Each plan line's NODE field, resolved as the kernel and the driver core
// resolve it: one row per node the read runs on.
TEST(CheckPlan, NodesOfPathsAliasesAndMatchTables)
{
	struct {
		std::string where;
		std::vector<std::string> nodes;
	} const cases[] = {
		{ "/bus/gauge@36", { "/bus/gauge@36" } },
		{ "gauge", { "/bus/gauge@36" } },
		{ "gauge/cell", { "/bus/gauge@36/cell" } },
		// gauge@38 is disabled: the driver is never bound to it.
		{ "match:test,gauge", { "/bus/gauge@36" } },
		{ "match:test,gauge-v2|test,gauge", { "/bus/gauge@36", "/bus/gauge@37" } },
		{ "match:test,gauge|test,gauge-v2/cell",
		  { "/bus/gauge@36/cell", "/bus/gauge@37: no child cell" } },
		{ "match:test,none",
		  { "the driver binds to no node: no available node's compatible list holds an "
		    "entry of the table" } },
		{ "/bus/gauge@99", { "no node /bus/gauge@99" } },
		{ "nosuch/cell", { "no node nosuch/cell (no such alias in /aliases)" } },
	};
	for (const auto &c : cases) {
		const json doc = check_json("string " + c.where + " serial\n");
		std::vector<std::string> nodes;
		// A node found is a path; none found is the reason, never a path.
		for (const auto &read : doc["reads"])
			nodes.push_back(read["node"].is_null() ? read["reason"] : read["node"]);
		EXPECT_EQ(nodes, c.nodes) << c.where;
	}
}

// What each status means, and when an expectation is met; the exit status
// is 1 as soon as one evaluated read misses its expectation.
TEST(CheckPlan, StatusesExpectationsAndExitStatus)
{
	struct {
		std::string line;
		std::string status;
		bool met;
	} const cases[] = {
		{ "u32 gauge capacity", "ok", true },
		{ "u32 gauge capacity expect=4000", "ok", true },
		{ "u32 gauge capacity expect=0xfa0", "ok", true },
		{ "u32 gauge capacity expect=4001", "ok", false },
		{ "u32 gauge capacity expect=fallback", "ok", false },
		{ "u32 gauge missing default=4000", "fallback", false },
		// The default equals what the buffer would hold otherwise: still seen.
		{ "u32 gauge missing default=0 expect=fallback", "fallback", true },
		{ "u8 gauge missing default=255 expect=fallback", "fallback", true },
		{ "str2int gauge bad-text default=-1 expect=fallback", "fallback", true },
		{ "u32 gauge missing expect=fail", "fallback", false },
		{ "u32_array gauge capacity len=2 expect=fail", "failed", true },
		{ "u32_compatible test,none capacity expect=fallback", "failed", false },
		{ "u32_compatible test,gauge capacity expect=4000", "ok", true },
		{ "u16_array gauge table len=3 expect=1,2,3", "ok", true },
		{ "u16_array gauge table len=3 expect=1,2,4", "ok", false },
		{ "string_index gauge names index=1 expect=b", "ok", true },
		{ "string_index gauge names index=1 expect=\"a\"", "ok", false },
		{ "count_strings gauge names row=4 col=1 expect=2", "ok", true },
		{ "string_array gauge names row=1 col=2 expect=fail", "failed", true },
		{ "string /bus/none serial expect=fail", "failed", true },
		// No node is bound: no reader runs, so no expectation holds.
		{ "string match:test,none serial expect=fail", "not evaluated", false },
		{ "u32 match:TEST,Gauge capacity expect=4000", "ok", true }, // case ignored
	};
	for (const auto &c : cases) {
		const tool_run run = check_plan(c.line + "\n", { "--json" });
		EXPECT_EQ(run.status, c.met ? 0 : 1) << c.line << run.err;
		const json read = json::parse(run.out)["reads"].at(0);
		EXPECT_EQ(read["status"], c.status) << c.line;
		EXPECT_EQ(read["met"], c.met) << c.line;
	}
}

TEST(CheckPlan, UsageAndLoadErrorsExitWithTwo)
{
	const scratch_dir dir;
	const std::string plan = dir.file("p.plan", "u32 gauge capacity\n");
	const std::string c_file = std::string(TOOLS_FIXTURES) + "/check/gauge.c";
	const std::vector<args_t> cases = {
		{ "check", gauge_dts },
		{ "check", gauge_dts, "--plan", plan, "--from", c_file },
		{ "check", gauge_dts, "--plan", dir.path.string() + "/none.plan" },
		{ "check", dir.path.string() + "/none.dts", "--plan", plan },
		{ "check", dir.file("bad.dts", "/dts-v1/; / {"), "--plan", plan },
		{ "check", gauge_dts, "--from", dir.path.string() + "/none.c" },
		{ "check", "-", "--plan", "-" },
	};
	for (const auto &args : cases) {
		const tool_run run = run_tool(args);
		EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
		EXPECT_EQ(run.out, "") << testing::PrintToString(args);
		EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
	}
}

// One document: every row with its call, node, status, result, buffer or
// text and log records, and a summary that counts them.
TEST(CheckJson, Shape)
{
	const json doc = check_json("u32 gauge capacity tag=t from=drv.c:7\n"
				    "u32 gauge missing default=5 tag=t\n"
				    "u16_array gauge table len=4 tag=t expect=ok\n"
				    "string_index_compatible \"test,gauge\" names index=1 tag=t\n");
	const json expected = json::parse(R"js({
	  "reads": [
	    { "from": "drv.c:7", "call": "tavik_read_u32", "node": "/bus/gauge@36",
	      "property": "capacity", "status": "ok", "value": 4000, "result": 0, "log": [],
	      "condition": null, "reason": null, "text": "u32(\"capacity\", default=0)",
	      "met": true },
	    { "from": null, "call": "tavik_read_u32", "node": "/bus/gauge@36",
	      "property": "missing", "status": "fallback", "value": 5, "result": -22, "log": [],
	      "condition": null, "reason": null, "text": "u32(\"missing\", default=5)",
	      "met": false, "expected": "ok" },
	    { "from": null, "call": "tavik_read_u16_array", "node": "/bus/gauge@36",
	      "property": "table", "status": "failed", "value": null, "result": -22,
	      "log": [ { "level": 3, "text": "[E/tavik] t: prop table read fail, array len 4" } ],
	      "condition": null, "reason": null, "text": "u16_array(\"table\", len=4)",
	      "met": false, "expected": "ok" },
	    { "from": null, "call": "tavik_read_string_index_compatible", "node": "/bus/gauge@36",
	      "property": "names", "status": "ok", "value": "b", "result": 0, "log": [],
	      "condition": null, "reason": null,
	      "text": "string_index_compatible(\"test,gauge\", \"names\", index=1)", "met": true }
	  ],
	  "summary": { "reads": 4, "ok": 2, "fallback": 1, "failed": 1, "not evaluated": 0,
	               "not as expected": 2 }
	})js");
	EXPECT_EQ(doc, expected) << doc.dump(2);
}

// The table: a header, one line per read with its log lines under it, and a
// summary; no terminal colours when the output is not a terminal.
TEST(CheckTable, RowsLogLinesAndSummary)
{
	const tool_run run = check_plan("u32 gauge capacity\n"
					"u32_array gauge capacity len=2 tag=t from=drv.c:9\n");
	EXPECT_EQ(run.status, 1);
	const auto lines = lines_of(run.out);
	ASSERT_EQ(lines.size(), 5u) << run.out;
	EXPECT_TRUE(lines[0].starts_with("FROM     CALL")) << lines[0];
	EXPECT_NE(lines[1].find("u32(\"capacity\", default=0)"), std::string::npos);
	EXPECT_NE(lines[1].find("/bus/gauge@36"), std::string::npos);
	EXPECT_NE(lines[1].find("4000 (0xfa0)"), std::string::npos);
	EXPECT_TRUE(lines[2].starts_with("drv.c:9  u32_array(\"capacity\", len=2)")) << lines[2];
	EXPECT_NE(lines[2].find("failed"), std::string::npos);
	EXPECT_TRUE(lines[2].ends_with("<- expected ok")) << lines[2];
	EXPECT_EQ(lines[3], "    <3>[E/tavik] t: prop capacity read fail, array len 2");
	EXPECT_EQ(lines[4], "2 reads: 1 ok, 0 fallback, 1 failed, 0 not evaluated; "
			    "1 not as expected");
	EXPECT_EQ(run.out.find('\033'), std::string::npos);
}

// A read that misses its expectation says what was expected, in the plan's
// own words.
TEST(CheckTable, AMissedExpectationNamesIt)
{
	const tool_run run = check_plan("u16_array gauge table len=3 expect=1,2,4\n"
					"string_index gauge names index=1 expect=\"a b\"\n"
					"u32 gauge capacity expect=fallback\n");
	EXPECT_EQ(run.status, 1);
	const auto lines = lines_of(run.out);
	ASSERT_EQ(lines.size(), 5u) << run.out;
	EXPECT_TRUE(lines[1].ends_with("<- expected 1,2,4")) << lines[1];
	EXPECT_TRUE(lines[2].ends_with("<- expected \"a b\"")) << lines[2];
	EXPECT_TRUE(lines[3].ends_with("<- expected fallback")) << lines[3];
}

// A plan is read only up to its limit: anything larger is refused whole.
TEST(CheckPlan, APlanAboveTheLimitIsRefused)
{
	const std::size_t limit = std::size_t(16) << 20;
	// One read, then a comment that fills the plan to the limit.
	std::string plan = "u32 gauge capacity\n#";
	plan.resize(limit, 'x');
	EXPECT_EQ(check_plan(plan).status, 0);

	const tool_run run = check_plan(plan + "x");
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(run.out, "");
	EXPECT_NE(run.err.find("larger than 16 MiB, not a plan"), std::string::npos) << run.err;
}

// The output of `tavik check` on a terminal (util-linux's script gives it
// one), with @env before the command.
std::string on_terminal(const std::string &env)
{
	const scratch_dir dir;
	const std::string plan = dir.file("p.plan", "u32 gauge capacity\n");
	const std::string command = "script -qec '" + env + " " + TAVIK_TOOL + " check " +
				    gauge_dts + " --plan " + plan + "' /dev/null </dev/null";
	std::string out;
	const std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
	char buf[4096];
	for (std::size_t n; pipe && (n = fread(buf, 1, sizeof buf, pipe.get())) > 0;)
		out.append(buf, n);
	return out;
}

TEST(CheckTable, ColourOnATerminalUnlessNoColor)
{
	EXPECT_NE(on_terminal("env -u NO_COLOR").find("\033[32mok"), std::string::npos);
	EXPECT_EQ(on_terminal("env NO_COLOR=1").find('\033'), std::string::npos);
	EXPECT_NE(on_terminal("env NO_COLOR=").find("\033[32mok"), std::string::npos);
}

} // namespace
