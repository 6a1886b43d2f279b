// SPDX-License-Identifier: GPL-2.0
//
// `tavik check` with plans against fixtures/check/gauge.dts: plan errors with
// their line numbers, where each read runs, the statuses and expectations,
// exit statuses, the table and the JSON document, which are those of any
// board (a plan is one driver whose probes are its reads).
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

// The rows of the plan's probes, probe after probe.
std::vector<json> rows_of(const json &doc)
{
	std::vector<json> rows;
	for (const auto &probe : doc["drivers"][0]["probes"])
		for (const auto &row : probe["reads"])
			rows.push_back(row);
	return rows;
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
		// Nothing binds: the plan is not bound on the board, as a driver.
		{ "match:test,none",
		  { "not bound: no enabled node is compatible with test,none" } },
		{ "/bus/gauge@99", { "no node /bus/gauge@99" } },
		{ "nosuch/cell", { "no node nosuch/cell (no such alias in /aliases)" } },
	};
	for (const auto &c : cases) {
		const json doc = check_json("string " + c.where + " serial expect=ok\n");
		std::vector<std::string> nodes;
		// A node found is a path; none found is the reason, never a path.
		for (const auto &read : rows_of(doc)) {
			const std::string reason = read["reason"].is_null() ? "" : read["reason"];
			nodes.push_back(read["node"].is_null()
						? reason.substr(0, reason.find("; expected ok"))
						: read["node"].get<std::string>());
		}
		if (const json &not_bound = doc["drivers"][0]["not_bound"]; !not_bound.is_null())
			nodes.push_back("not bound: " + not_bound.get<std::string>());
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
		{ "u32 match:TEST,Gauge capacity expect=4000", "ok", true }, // case ignored
	};
	for (const auto &c : cases) {
		const tool_run run = check_plan(c.line + "\n", { "--json" });
		EXPECT_EQ(run.status, c.met ? 0 : 1) << c.line << run.err;
		const json doc = json::parse(run.out);
		const json read = rows_of(doc).at(0);
		EXPECT_EQ(read["status"], c.status) << c.line;
		// A missed expectation is the probe's failure, at the plan's line.
		const json &probe = doc["drivers"][0]["probes"][0];
		EXPECT_EQ(probe["verdict"], c.met ? "completes" : "fails") << c.line;
		EXPECT_EQ(probe["at"], c.met ? json() : json(read["from"])) << c.line;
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

// One board's document, as for a driver: each read a row of the plan's
// probe (on "/" for reads by path and compatible), FROM the driver's line the
// plan names or else the plan's own line, the reader's type, its default
// where it is stored, why it failed and the missed expectation as the
// reason; the probe fails at the first miss.
TEST(CheckJson, Shape)
{
	const json doc = check_json("u32 gauge capacity tag=t from=drv.c:7\n"
				    "u32 gauge missing default=5 tag=t\n"
				    "# between the reads\n"
				    "u16_array gauge table len=4 tag=t expect=ok\n"
				    "string_index_compatible \"test,gauge\" names index=1 tag=t\n");
	const json u32_type = { { "bits", 32 },	     { "signed", false }, { "array", false },
				{ "string", false }, { "flag", false },	  { "count", false },
				{ "phandle", false } };
	json u16_array_type = u32_type, string_type = u32_type;
	u16_array_type["bits"] = 16;
	u16_array_type["array"] = true;
	string_type["bits"] = 0;
	string_type["string"] = true;
	const auto row = [](const std::string &from, const std::string &call,
			    const std::string &prop, const std::string &status, json value,
			    int result, json reason, json type, json fallback, json log) {
		return json { { "from", from },
			      { "call", call },
			      { "node", "/bus/gauge@36" },
			      { "property", prop },
			      { "status", status },
			      { "value", std::move(value) },
			      { "result", result },
			      { "log", std::move(log) },
			      { "condition", nullptr },
			      { "reason", std::move(reason) },
			      { "type", std::move(type) },
			      { "fallback", std::move(fallback) },
			      { "checks", json::array() },
			      { "used_unset", false },
			      { "comment", nullptr } };
	};
	const std::string plan = doc["drivers"][0]["file"];
	const json rows = json::array(
		{ row("drv.c:7", "tavik_read_u32", "capacity", "ok", 4000, 0, nullptr, u32_type,
		      nullptr, json::array()),
		  row(plan + ":2", "tavik_read_u32", "missing", "fallback", 5, -22,
		      "the property is absent; expected ok", u32_type, 5, json::array()),
		  row(plan + ":4", "tavik_read_u16_array", "table", "failed", nullptr, -22,
		      "expected ok", u16_array_type, nullptr,
		      json::array({ { { "level", 3 },
				      { "text",
					"[E/tavik] t: prop table read fail, array len 4" } } })),
		  row(plan + ":5", "tavik_read_string_index_compatible", "names", "ok", "b", 0,
		      nullptr, string_type, nullptr, json::array()) });
	const json &probe = doc["drivers"][0]["probes"][0];
	EXPECT_EQ(probe["reads"], rows) << probe["reads"].dump(1);
	EXPECT_EQ(probe["node"], "/");
	EXPECT_EQ(probe["verdict"], "fails");
	EXPECT_EQ(probe["at"], plan + ":2");
	EXPECT_EQ(doc["summary"]["fails"], 1);
	EXPECT_EQ(doc["summary"]["reads"]["ok"], 2) << doc["summary"].dump();
}

// The table is a board's, whatever made its reads: the verdict, a line per
// read with its reason and log lines under it, and the summary; no terminal
// colours when the output is not a terminal.
TEST(CheckTable, RowsLogLinesAndSummary)
{
	const tool_run run = check_plan("u32 gauge capacity\n"
					"u32_array gauge capacity len=2 tag=t from=drv.c:9\n");
	EXPECT_EQ(run.status, 1);
	const auto lines = lines_of(run.out);
	ASSERT_EQ(lines.size(), 8u) << run.out;
	EXPECT_TRUE(lines[0].ends_with("reads.plan")) << lines[0];
	EXPECT_TRUE(lines[1].starts_with("  /: the probe fails at drv.c:9")) << lines[1];
	EXPECT_TRUE(lines[2].starts_with("    FROM ")) << lines[2];
	EXPECT_TRUE(lines[3].ends_with(
		"reads.plan:1  tavik_read_u32        /bus/gauge@36  capacity  ok      4000"))
		<< lines[3];
	EXPECT_TRUE(lines[4].starts_with("    drv.c:9 ")) << lines[4];
	EXPECT_NE(lines[4].find(" tavik_read_u32_array  /bus/gauge@36  capacity "),
		  std::string::npos)
		<< lines[4];
	EXPECT_TRUE(lines[4].ends_with("failed  -22")) << lines[4];
	EXPECT_EQ(lines[5], "      expected ok");
	EXPECT_EQ(lines[6], "      <3>[E/tavik] t: prop capacity read fail, array len 2");
	EXPECT_TRUE(lines[7].starts_with("1 probes: 0 complete, 1 fail, 0 depend; reads: 1 ok, "
					 "0 fallback, 1 failed"))
		<< lines[7];
	EXPECT_EQ(run.out.find('\033'), std::string::npos);
}

// A read that misses its expectation says what was expected, in the plan's
// own words, under the read; the probe fails at the first one.
TEST(CheckTable, AMissedExpectationNamesIt)
{
	const tool_run run = check_plan("u16_array gauge table len=3 expect=1,2,4\n"
					"string_index gauge names index=1 expect=\"a b\"\n"
					"u32 gauge capacity expect=fallback\n");
	EXPECT_EQ(run.status, 1);
	const auto lines = lines_of(run.out);
	ASSERT_EQ(lines.size(), 10u) << run.out;
	EXPECT_TRUE(lines[1].ends_with("fails at " + lines_of(run.out)[0] + ":1")) << run.out;
	EXPECT_EQ(lines[4], "      expected 1,2,4") << run.out;
	EXPECT_EQ(lines[6], "      expected \"a b\"") << run.out;
	EXPECT_EQ(lines[8], "      expected fallback") << run.out;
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
				    gauge_dts + " --plan " + plan +
				    " --quiet' /dev/null </dev/null";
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
	EXPECT_EQ(on_terminal("env NO_COLOR=1").find("\033[32m"), std::string::npos);
	EXPECT_NE(on_terminal("env NO_COLOR=").find("\033[32mok"), std::string::npos);
}

} // namespace
