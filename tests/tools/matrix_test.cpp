// SPDX-License-Identifier: GPL-2.0
//
// `tavik check` over many boards (fixtures/matrix): --boards taken
// recursively, the table with failures first and the not-bound line, the JSON
// document per board, a board that cannot be loaded, the JUnit and SARIF
// files, the same result whatever the number of jobs, and the progress line
// only on a terminal.
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

using nlohmann::json;
using args_t = std::vector<std::string>;

const std::string fixtures = TOOLS_FIXTURES;
const std::string boards = fixtures + "/matrix/boards";
const std::string driver = fixtures + "/probe/required.c";

// The command shared by the tests over the whole boards folder, with @extra put last. One of the
// four boards has a failing probe, so a run that otherwise works ends with status 1, not 0.
args_t matrix_args(const args_t &extra)
{
	args_t args = { "check",
			"--boards",
			boards,
			"--from",
			driver,
			"--from-I",
			fixtures + "/probe/include" };
	args.insert(args.end(), extra.begin(), extra.end());
	return args;
}

// A file that cannot be opened gives an empty text and no error here; the caller notices when its
// search finds nothing or json::parse throws.
std::string slurp(const std::string &path)
{
	std::ifstream in(path);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

TEST(Matrix, TableHasFailuresFirstAndCountsBoardsNotBound)
{
	const tool_run run = run_tool(matrix_args({}));
	EXPECT_EQ(run.status, 1) << run.err;
	const auto lines = lines_of(run.out);
	ASSERT_GE(lines.size(), 7u) << run.out;
	EXPECT_EQ(lines[0], driver) << "rows grouped under their driver\n" << run.out;
	EXPECT_TRUE(lines[1].starts_with("  VERDICT ")) << run.out;
	EXPECT_TRUE(lines[2].starts_with("  fails at " + driver + ":19 (-22)")) << run.out;
	EXPECT_NE(lines[2].find("boards/nested/misspelt.dts"), std::string::npos)
		<< "--boards looks into sub-folders";
	EXPECT_EQ(lines[1].find("BOARD "), lines[2].find(boards)) << "aligned\n" << run.out;
	EXPECT_NE(lines[3].find("error near miss: /gauge fixture,calib_micro_ohms"),
		  std::string::npos)
		<< run.out;
	EXPECT_NE(lines[3].find("[" + boards + "/nested/misspelt.dts:6]"), std::string::npos);
	EXPECT_EQ(lines[4], "  completes cleanly on 1 board (--all lists them)") << run.out;
	EXPECT_NE(run.out.find(driver + ": not bound on 2 boards\n"), std::string::npos) << run.out;
	EXPECT_EQ(run.out.find("disabled.dts"), std::string::npos) << "listed only with --all";
	EXPECT_EQ(run.out.find("notes.txt"), std::string::npos) << "not a .dts";

	const tool_run all = run_tool(matrix_args({ "--all" }));
	const auto all_lines = lines_of(all.out);
	ASSERT_GE(all_lines.size(), 5u) << all.out;
	EXPECT_TRUE(all_lines[4].starts_with("  completes ")) << "the clean row listed\n"
							      << all.out;
	EXPECT_NE(all.out.find(boards + "/disabled.dts: "), std::string::npos) << all.out;
	EXPECT_NE(all.out.find(boards + "/no-gauge.dts: "), std::string::npos) << all.out;
}

TEST(Matrix, JsonIsOneDocumentPerBoardWhateverTheJobs)
{
	const tool_run one = run_tool(matrix_args({ "--json", "-j", "1" }));
	const tool_run four = run_tool(matrix_args({ "--json", "-j", "4" }));
	ASSERT_EQ(one.status, 1) << one.err;
	// The texts are compared whole, so the order of the boards may not depend on which thread
	// finishes first.
	EXPECT_EQ(one.out, four.out) << "boards on other threads change nothing";
	const json doc = json::parse(one.out);
	ASSERT_EQ(doc["boards"].size(), 4u);
	std::vector<std::string> trees;
	for (const auto &b : doc["boards"])
		trees.push_back(b["tree"]);
	// The order is that of the full paths, not folder by folder: "nested/" sorts before "no-gauge"
	// because 'e' comes before 'o'. The indexes 0, 1 and 2 used below rely on it.
	EXPECT_EQ(trees, (std::vector<std::string> { boards + "/disabled.dts", boards + "/good.dts",
						     boards + "/nested/misspelt.dts",
						     boards + "/no-gauge.dts" }));
	const json &good = doc["boards"][1]["drivers"][0];
	EXPECT_EQ(good["file"], driver);
	EXPECT_EQ(good["probes"][0]["verdict"], "completes");
	const json &failed = doc["boards"][2]["drivers"][0]["probes"][0];
	EXPECT_EQ(failed["verdict"], "fails");
	ASSERT_EQ(failed["findings"].size(), 1u);
	EXPECT_EQ(failed["findings"][0]["kind"], "near miss");
	EXPECT_EQ(failed["findings"][0]["from"], driver + ":19");
	EXPECT_FALSE(doc["boards"][0]["drivers"][0]["not_bound"].is_null());
	// Bound counts good.dts and misspelt.dts, and the one that fails is among those two.
	EXPECT_EQ(doc["summary"]["bound"], 2);
	EXPECT_EQ(doc["summary"]["fails"], 1);
}

// One result model: a board checked alone gives the document it has among
// the matrix's boards, and a plan's rows have the keys of a probe's rows.
TEST(Matrix, OneBoardIsTheMatrixOfOne)
{
	const tool_run many = run_tool(matrix_args({ "--json" }));
	const json doc = json::parse(many.out);
	ASSERT_EQ(doc["boards"].size(), 4u);
	for (const auto &board : doc["boards"]) {
		const std::string tree = board["tree"];
		const tool_run alone = run_tool({ "check", tree, "--from", driver, "--from-I",
						  fixtures + "/probe/include", "--json" });
		EXPECT_EQ(json::parse(alone.out), board) << tree;
	}
	const scratch_dir dir;
	const std::string plan =
		dir.file("gauge.plan", "u32 match:fixture,gauge fixture,calib-micro-ohms\n");
	const tool_run planned = run_tool({ "check", "--plan", plan, "--json", boards + "/good.dts",
					    boards + "/nested/misspelt.dts" });
	const json plan_doc = json::parse(planned.out);
	const json &plan_row = plan_doc["boards"][0]["drivers"][0]["probes"][0]["reads"][0];
	const json &probe_row = doc["boards"][1]["drivers"][0]["probes"][0]["reads"][0];
	std::vector<std::string> plan_keys, probe_keys;
	for (const auto &[key, value] : plan_row.items())
		plan_keys.push_back(key);
	for (const auto &[key, value] : probe_row.items())
		probe_keys.push_back(key);
	EXPECT_EQ(plan_keys, probe_keys);
}

// A plan is the matrix's too: the plan `tavik plan` writes of a driver gives
// each board alone the document it has among the plan's boards, and on a
// board its rows are the rows of the driver's probe (but for the plan's
// expectation, which every read without one has: to succeed).
TEST(Matrix, APlanOnOneBoardIsThePlansMatrixOfOne)
{
	const std::string tavik_driver = fixtures + "/probe/required_tavik.c";
	const args_t from = { "--from",	  tavik_driver,
			      "--from-I", fixtures + "/probe/include",
			      "--from-I", std::string(TAVIK_SOURCE_DIR) + "/include",
			      "--json" };
	const scratch_dir dir;
	const tool_run printed = run_tool({ "plan", tavik_driver, "-I", fixtures + "/probe/include",
					    "-I", std::string(TAVIK_SOURCE_DIR) + "/include" });
	ASSERT_EQ(printed.status, 0) << printed.err;
	const std::string plan = dir.file("gauge.plan", printed.out);
	const std::string full = dir.file(
		"full.dts", "/dts-v1/;\n/ {\n\tgauge {\n\t\tcompatible = \"fixture,gauge\";\n"
			    "\t\tfixture,calib-micro-ohms = <20000>;\n"
			    "\t\tfixture,design-mah = <4000>;\n\t\tfixture,term-ma = <50>;\n"
			    "\t};\n};\n");
	const tool_run many =
		run_tool({ "check", "--boards", boards, full, "--plan", plan, "--json" });
	const json doc = json::parse(many.out);
	ASSERT_EQ(doc["boards"].size(), 5u) << many.out;
	const auto rows = [](const json &board) {
		json out = board.at("drivers").at(0).at("probes").at(0).at("reads");
		for (auto &row : out)
			if (row["reason"].is_string()) {
				std::string reason = row["reason"];
				reason = reason.substr(0, reason.find("; expected ok"));
				row["reason"] = reason == "expected ok" ? json() : json(reason);
			}
		return out;
	};
	for (const auto &board : doc["boards"]) {
		const std::string tree = board["tree"];
		const tool_run alone = run_tool({ "check", tree, "--plan", plan, "--json" });
		EXPECT_EQ(json::parse(alone.out), board) << tree;
		if (tree != full && tree != boards + "/good.dts")
			continue;
		args_t probed = { "check", tree };
		probed.insert(probed.end(), from.begin(), from.end());
		const json by_source = json::parse(run_tool(probed).out);
		EXPECT_EQ(rows(board), rows(by_source)) << tree;
		EXPECT_EQ(rows(board).size(), 3u) << tree;
		EXPECT_EQ(board.at("drivers").at(0).at("probes").at(0).at("verdict"),
			  tree == full ? "completes" : "fails")
			<< tree;
	}
}

// Planned reads run on every thread at once, each thread with its own live
// tree and kernel log: many boards give the same document on 8 jobs as on one.
TEST(Matrix, PlannedReadsOnManyThreadsEachSeeTheirOwnBoard)
{
	const scratch_dir dir;
	const std::string plan =
		dir.file("gauge.plan", "u32 match:fixture,gauge fixture,calib-micro-ohms\n"
				       "u32 match:fixture,gauge fixture,design-mah "
				       "default=3000 expect=4000\n");
	args_t args = { "check", "--plan", plan, "--json" };
	// Twelve rounds of three different boards, 36 in all. Neighbours in the list differ, so a read
	// that saw another thread's tree would change the output. Naming a board again does not merge
	// it with the earlier one: the counts below are 12, one for each round.
	for (int i = 0; i < 12; i++)
		for (const char *board : { "/good.dts", "/nested/misspelt.dts", "/disabled.dts" })
			args.push_back(boards + board);
	args_t one = args, eight = args;
	one.insert(one.end(), { "-j", "1" });
	eight.insert(eight.end(), { "-j", "8" });
	const tool_run serial = run_tool(one);
	ASSERT_EQ(serial.status, 1) << serial.err;
	const json doc = json::parse(serial.out);
	EXPECT_EQ(doc["summary"]["completes"], 12);
	EXPECT_EQ(doc["summary"]["fails"], 12);
	// Threads interleave differently from run to run, so a single match could be luck; the run is
	// repeated against the serial output.
	for (int round = 0; round < 3; round++)
		EXPECT_EQ(run_tool(eight).out, serial.out);
}

// The reads each board's probes made, one line a probe: "BOARD FILE NODE
// PROPERTY...", not-reached reads left out.
std::vector<std::string> probe_lines(const json &doc)
{
	std::vector<std::string> lines;
	for (const auto &board : doc["boards"])
		for (const auto &d : board["drivers"])
			for (const auto &p : d["probes"]) {
				std::string line = board["tree"].get<std::string>() + " " +
						   d["file"].get<std::string>() + " " +
						   p["node"].get<std::string>();
				// Reads keep the order of the document, so a line shows the path the probe took. A
				// probe that reached no read still gives a line, ending at its node.
				for (const auto &r : p["reads"])
					if (r["status"] != "not reached")
						line += " " + r["property"].get<std::string>();
				lines.push_back(line);
			}
	return lines;
}

// Drivers are parsed several at once and each thread runs probes on its own
// copy of each parsed unit: many boards over several drivers (match data
// taking the probe down either branch, an MFD cell bound through its parent)
// give on 8 jobs what one job gives.
TEST(Matrix, InterpretedProbesOnManyJobsGiveWhatOneJobGives)
{
	const std::string probe = fixtures + "/probe";
	args_t args = { "check" };
	// Eight rounds of three boards, each checked against the four drivers added below.
	for (int i = 0; i < 8; i++)
		for (const std::string &board :
		     { probe + "/boards.dts", fixtures + "/matrix/jobs.dts", boards + "/good.dts" })
			args.push_back(board);
	args.insert(args.end(), { "--from-I", probe + "/include", "--json" });
	for (const char *file : { "/flow.c", "/cell.c", "/mfd.c", "/required.c" })
		args.insert(args.end(), { "--from", probe + file });
	args_t one = args, eight = args;
	one.insert(one.end(), { "-j", "1" });
	eight.insert(eight.end(), { "-j", "8" });
	const tool_run serial = run_tool(one);
	ASSERT_EQ(serial.status, 1) << serial.err;
	const auto lines = probe_lines(json::parse(serial.out));
	// Exactly 8, one for each time the board is named: fewer means that some copy of the board
	// took another path, more that a probe was reported twice.
	const auto has = [&](const std::string &line) {
		return std::count(lines.begin(), lines.end(), line) == 8;
	};
	// The trailing space separates the driver from the node that follows it in a line of
	// probe_lines().
	const std::string flow = probe + "/flow.c ";
	// The same driver goes both ways within one run: here it reads charger-only and slow, on
	// jobs.dts below it reads fast instead. State left over from one board's probe would show up
	// in the other's line.
	EXPECT_TRUE(has(probe + "/boards.dts " + flow +
			"/bus-a/gauge@10 fixture,a fixture,b fixture,charger-only fixture,slow "
			"fixture,when-status fixture,min-mv"));
	EXPECT_TRUE(has(fixtures + "/matrix/jobs.dts " + flow +
			"/gauge@20 fixture,a fixture,b fixture,fast fixture,when-status "
			"fixture,min-mv"));
	// The node is the one flow.c is probed on above, here with the cell driver's own single read.
	EXPECT_TRUE(
		has(probe + "/boards.dts " + probe + "/cell.c /bus-a/gauge@10 fixture,limit-ma"));
	for (int round = 0; round < 3; round++)
		EXPECT_EQ(run_tool(eight).out, serial.out);
}

TEST(Matrix, ABoardThatCannotBeLoadedIsReportedAndTheOthersStillRun)
{
	// The broken board is named first, so the run has to carry on past it to reach good.dts.
	const tool_run run =
		run_tool({ "check", fixtures + "/matrix/broken.dts", boards + "/good.dts", "--from",
			   driver, "--from-I", fixtures + "/probe/include" });
	// A board that cannot be loaded gives status 2, apart from the 1 of a failing probe.
	EXPECT_EQ(run.status, 2);
	EXPECT_NE(run.out.find(fixtures + "/matrix/broken.dts: not loaded: "), std::string::npos)
		<< run.out;
	EXPECT_NE(run.out.find("completes"), std::string::npos) << run.out;
	// The total includes the board that was not loaded.
	EXPECT_NE(run.out.find("2 boards (1 not loaded)"), std::string::npos) << run.out;
}

TEST(Matrix, ADriverThatCannotBeParsedIsLeftOutAndNamed)
{
	const std::string missing = fixtures + "/matrix/no-such-driver.c";
	const tool_run run = run_tool({ "check", boards + "/good.dts", boards + "/disabled.dts",
					"--from", missing, "--from", driver, "--from-I",
					fixtures + "/probe/include", "--json" });
	EXPECT_EQ(run.status, 2);
	const json doc = json::parse(run.out);
	// One error although two boards were given: a driver that cannot be parsed is reported once,
	// not for each board.
	ASSERT_EQ(doc["errors"].size(), 1u);
	EXPECT_NE(doc["errors"][0].get<std::string>().find(missing), std::string::npos);
	// Only good.dts counts, since disabled.dts does not bind the driver.
	EXPECT_EQ(doc["summary"]["completes"], 1) << "the other driver still ran";
}

TEST(Matrix, JunitAndSarifFiles)
{
	const scratch_dir dir;
	const std::string junit = (dir.path / "m.xml").string();
	const std::string sarif = (dir.path / "m.sarif").string();
	const tool_run run = run_tool(matrix_args({ "--junit", junit, "--sarif", sarif }));
	ASSERT_EQ(run.status, 1) << run.err;
	const std::string xml = slurp(junit);
	// Boards that are not bound are no test cases: 2 tests for four boards.
	EXPECT_NE(xml.find("tests=\"2\" failures=\"1\""), std::string::npos) << xml;
	EXPECT_NE(xml.find("<failure message=\"fails at " + driver + ":19, returns -22\""),
		  std::string::npos)
		<< xml;
	const json log = json::parse(slurp(sarif));
	bool located = false;
	for (const auto &r : log["runs"][0]["results"]) {
		if (r["ruleId"] != "near-miss")
			continue;
		const auto &at = r["locations"];
		// The first location is the read in the driver, the second the misspelt property in the
		// board. The size is tested first because at[1] may be indexed only when it exists.
		located = at.size() == 2 &&
			  at[0]["physicalLocation"]["region"]["startLine"] == 19 &&
			  at[1]["physicalLocation"]["artifactLocation"]["uri"] ==
				  "file://" + boards + "/nested/misspelt.dts" &&
			  at[1]["physicalLocation"]["region"]["startLine"] == 6;
	}
	EXPECT_TRUE(located) << log.dump(1);
	// The folder "none" does not exist and the tool is not expected to create it. The status is 2
	// even though the failing probe alone would give 1.
	const tool_run unwritable =
		run_tool(matrix_args({ "--junit", (dir.path / "none" / "m.xml").string() }));
	EXPECT_EQ(unwritable.status, 2);
	EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos) << unwritable.err;
}

// Run from the fixtures' folder, every path under it is shown relative to
// it, in the table and as SARIF URIs on the WORKDIR base.
TEST(Matrix, PathsUnderTheWorkingFolderAreRelative)
{
	const scratch_dir dir;
	const std::string sarif = (dir.path / "m.sarif").string();
	const tool_run run = run_tool({ "check", "--boards", boards, "--from", driver, "--from-I",
					fixtures + "/probe/include", "--sarif", sarif },
				      tool_io { .cwd = fixtures });
	ASSERT_EQ(run.status, 1) << run.err;
	const auto lines = lines_of(run.out);
	ASSERT_GE(lines.size(), 4u) << run.out;
	EXPECT_EQ(lines[0], "probe/required.c") << run.out;
	EXPECT_TRUE(lines[2].starts_with("  fails at probe/required.c:19 (-22)")) << run.out;
	EXPECT_NE(lines[2].find("  matrix/boards/nested/misspelt.dts  /gauge"), std::string::npos);
	EXPECT_NE(lines[3].find("[matrix/boards/nested/misspelt.dts:6]"), std::string::npos);
	EXPECT_EQ(run.out.find(fixtures), std::string::npos) << "no absolute path\n" << run.out;

	const json log = json::parse(slurp(sarif));
	EXPECT_EQ(log["runs"][0]["originalUriBaseIds"]["WORKDIR"]["uri"],
		  "file://" + fixtures + "/");
	std::size_t located = 0;
	for (const auto &r : log["runs"][0]["results"])
		for (const auto &at : r["locations"]) {
			const auto &where = at["physicalLocation"]["artifactLocation"];
			EXPECT_EQ(where["uriBaseId"], "WORKDIR") << where;
			EXPECT_FALSE(where["uri"].get<std::string>().starts_with("file:")) << where;
			++located;
		}
	EXPECT_GE(located, 3u) << log.dump(1);
}

// `script` gives the tool a terminal; without one (every other test) the
// standard error must hold no progress line.
TEST(Matrix, ProgressLineOnlyOnATerminalAndNotWithQuiet)
{
	std::string command = std::string(TAVIK_TOOL);
	// Single quotes, because the whole command is placed inside double quotes for script's -c
	// below.
	for (const auto &arg : matrix_args({}))
		command += " '" + arg + "'";
	const scratch_dir dir;
	auto under_terminal = [&](const std::string &extra) {
		const std::string out = (dir.path / "typescript").string();
		// With -e script returns the tool's own exit status, and -q leaves out its start and end
		// messages. The inner redirection drops the table, so the typescript holds just what the
		// tool writes to standard error on the terminal; the outer one silences script's copy of
		// it. @extra is appended as it is and must begin with a space.
		const std::string shell = "script -qec \"" + command + extra + " >/dev/null\" " +
					  out + " >/dev/null 2>&1";
		const int status = std::system(shell.c_str());
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
			<< shell; // a probe fails
		return slurp(out);
	};
	const std::string shown = under_terminal("");
	EXPECT_NE(shown.find("4/4 boards"), std::string::npos) << shown;
	EXPECT_NE(shown.find(" left "), std::string::npos) << shown;
	EXPECT_EQ(under_terminal(" --quiet").find("boards,"), std::string::npos);
	const tool_run piped = run_tool(matrix_args({}));
	EXPECT_EQ(piped.err.find("boards,"), std::string::npos) << piped.err;
	// A carriage return would betray a line being redrawn, whatever its wording.
	EXPECT_EQ(piped.err.find('\r'), std::string::npos);
}

} // namespace

namespace {

// The progress line on a pseudo-terminal, as first drawn for the first
// board: a short name whole, a long one cut to its last 47 bytes after
// "...", a control character in a name escaped, never sent to the terminal.
TEST(Matrix, ProgressLineShowsEachBoardNameVisibleAndCut)
{
	const scratch_dir dir;
	const std::string good = slurp(boards + "/good.dts");
	const std::string long_name = std::string(40, 'l') + "-board-with-a-long-name.dts";
	const std::string escape_name = "esc\x1b[2J.dts";
	for (const auto &name : { std::string("a.dts"), long_name, escape_name })
		dir.file(name, good);
	const auto first_line = [&](const std::string &board) {
		const tool_run run =
			run_tool({ "check", "-j", "1", board, "a.dts", "--from", driver, "--from-I",
				   fixtures + "/probe/include" },
				 tool_io { .cwd = dir.path.string(), .stderr_terminal = true });
		EXPECT_EQ(run.status, 0) << run.err;
		EXPECT_NE(run.err.find("\r\x1b[K2/2 boards, "), std::string::npos) << run.err;
		return run.err.substr(0, run.err.find('\r', 1));
	};
	EXPECT_EQ(first_line("a.dts"), "\r\x1b[K0/2 boards, -- left  a.dts");
	EXPECT_EQ(first_line(long_name),
		  "\r\x1b[K0/2 boards, -- left  ..." + long_name.substr(long_name.size() - 47));
	EXPECT_EQ(first_line(escape_name), "\r\x1b[K0/2 boards, -- left  esc\\x1b[2J.dts");
}

} // namespace

namespace {

// An outlier is judged over the boards that bind the driver: 4 of 5 such
// boards set one value, and the fifth is named; with only 4 bound (boards
// the driver does not bind count for nothing) nothing is judged.
TEST(Matrix, OutlierOverTheBoardsThatBindTheDriver)
{
	const scratch_dir dir;
	const std::string good = slurp(boards + "/good.dts");
	const std::string none = slurp(boards + "/no-gauge.dts");
	std::string odd = good;
	odd.replace(odd.find("<4000>"), 6, "<3000>");
	for (const char *name : { "b1.dts", "b2.dts", "b3.dts", "b4.dts" })
		dir.file(name, good);
	dir.file("odd.dts", odd);
	for (const char *name : { "n1.dts", "n2.dts", "n3.dts" })
		dir.file(name, none);
	const auto run = [&](const args_t &names) {
		args_t args = { "check" };
		args.insert(args.end(), names.begin(), names.end());
		args.insert(args.end(),
			    { "--from", driver, "--from-I", fixtures + "/probe/include" });
		return run_tool(args, tool_io { .cwd = dir.path.string() });
	};
	const tool_run five =
		run({ "b1.dts", "b2.dts", "n1.dts", "b3.dts", "odd.dts", "n2.dts", "b4.dts" });
	EXPECT_EQ(five.status, 0) << five.err;
	EXPECT_NE(five.out.find("\nodd.dts:\n    warning outlier: /gauge fixture,design-mah: "
				"'fixture,design-mah' is 3000 here, where 4 of 5 boards binding " +
				driver + " set 4000 [odd.dts:7]\n"),
		  std::string::npos)
		<< five.out;
	EXPECT_NE(five.out.find("findings: 0 errors, 1 warnings, 0 info"), std::string::npos)
		<< five.out;
	const tool_run four =
		run({ "b1.dts", "b2.dts", "n1.dts", "odd.dts", "n2.dts", "n3.dts", "b3.dts" });
	EXPECT_EQ(four.status, 0) << four.err;
	EXPECT_EQ(four.out.find("outlier"), std::string::npos) << four.out;
	EXPECT_NE(four.out.find("4 driver and board pairs bound, 3 not bound"), std::string::npos)
		<< four.out;
}

} // namespace
