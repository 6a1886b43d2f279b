// SPDX-License-Identifier: GPL-2.0
//
// `tavik check --from DRIVER.c --trace FILE --debug-info OBJECT`: the
// fixture charger (fixtures/trace/charger.c), compiled with debug info at
// build time, on fixtures/trace/board.dts, with traces written here as
// tavik_trace.ko writes them, their callers taken from the object's own
// relocations.
#include "call_sites.h"
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace {

using nlohmann::json;
using lines_t = std::vector<std::string>;

const std::string dir = std::string(TOOLS_FIXTURES) + "/trace";
const std::string driver = dir + "/charger.c";
const std::string board = dir + "/board.dts";
const std::string object = TRACE_FIXTURE_OBJECT;
const std::string node = "/i2c@1000/charger@6a";

// The object the traces' callers are taken from.
std::string traced_object = object;

// The caller of the @n-th call to @callee in the fixture's code.
std::string caller(const std::string &callee, std::size_t n = 0)
{
	static std::map<std::string, std::map<std::string, std::vector<std::string>>> objects;
	if (!objects.contains(traced_object))
		objects[traced_object] = call_sites(traced_object, "fixture_charger");
	const auto &sites = objects[traced_object];
	const auto it = sites.find(callee);
	if (it == sites.end() || n >= it->second.size())
		throw std::runtime_error("the fixture makes no call " + std::to_string(n) + " to " +
					 callee);
	return it->second[n];
}

std::string event(const std::string &name, const std::string &fields)
{
	return "     kworker/0:1-42      [001] .....     1.000001: " + name + ": v=1 " + fields;
}

std::string read(const std::string &fn, const std::string &from, const std::string &at,
		 const std::string &prop, const std::string &ret, const std::string &value)
{
	return event("tavik_read", "fn=" + fn + " caller=\"" + from + "\" node=\"" + at +
					   "\" prop=" + prop + " ret=" + ret + " value=" + value);
}

// What the kernel records for the charger's probe on board.dts.
lines_t agreeing_trace()
{
	const std::string u32 = "of_property_read_variable_u32_array";
	return {
		"# tracer: nop",
		"#",
		"           <...>-1       [000] .....     0.100000: tavik_start: v=1 "
		"release=\"6.1.0-fixture\" machine=\"aarch64\" root=\"/\" model=\"Fixture phone\"",
		event("tavik_probe_begin",
		      "dev=\"0-006a\" drv=\"fixture-charger\" node=\"" + node + "\""),
		read(u32, caller("of_property_read_u32"), node, "\"fixture,charge-current\"", "0",
		     "{1500000}"),
		read("of_find_property", caller("of_property_read_bool"), node, "\"fixture,fast\"",
		     "-", "0"),
		read("of_property_read_string", caller("of_property_read_string"), node,
		     "\"label\"", "0", "\"main\\t1\""),
		// Inlined from of_inline.h: resolved to the driver's line.
		read("of_property_count_elems_of_size", caller("of_property_count_elems_of_size"),
		     node, "\"fixture,cells\"", "2", "2"),
		read(u32, caller("of_property_read_u32_array"), node, "\"fixture,cells\"", "2",
		     "{3,4}"),
		read("of_get_child_by_name", caller("of_get_child_by_name"), node, "\"cell\"", "0",
		     "\"" + node + "/cell\""),
		read(u32, caller("of_property_read_u32", 1), node + "/cell",
		     "\"fixture,millivolt\"", "0", "{4200}"),
		read("__of_parse_phandle_with_args", caller("of_parse_phandle"), node,
		     "\"monitored-battery\"", "0", "\"/battery\""),
		event("tavik_probe",
		      "dev=\"0-006a\" drv=\"fixture-charger\" node=\"" + node + "\" ret=0"),
	};
}

constexpr std::size_t label_line = 6; // index in agreeing_trace()
constexpr std::size_t phandle_line = 11;
constexpr std::size_t probe_line = 12;

struct trace_run {
	int status = -1;
	json doc;
	std::string out, err;
};

trace_run check(const scratch_dir &scratch, const lines_t &trace, bool json_out = true,
		const std::string &tree = board, const std::string &ending = "\n",
		const std::string &debug_info = object)
{
	std::string text;
	for (const auto &l : trace)
		text += l + "\n";
	if (!text.empty())
		text.replace(text.size() - 1, 1, ending);
	std::vector<std::string> args = {
		"check",	tree,
		"--from",	driver,
		"--from-I",	std::string(TOOLS_FIXTURES) + "/probe/include",
		"--trace",	scratch.file("probe.trace", text),
		"--debug-info", debug_info
	};
	if (json_out)
		args.push_back("--json");
	const tool_run run = run_tool(args);
	trace_run out { run.status, json(), run.out, run.err };
	if (json_out && run.status != 2 && !run.out.empty())
		out.doc = json::parse(run.out);
	return out;
}

std::string file_text(const std::string &path)
{
	std::ifstream in(path);
	return { std::istreambuf_iterator<char>(in), {} };
}

// The line of the fixture driver that holds @text, as the source has it.
std::string line_of(const std::string &text)
{
	const lines_t source = lines_of(file_text(driver));
	const auto it = std::find_if(source.begin(), source.end(), [&text](const std::string &l) {
		return l.find(text) != std::string::npos;
	});
	return it == source.end() ? "none" : std::to_string(it - source.begin() + 1);
}

const json &probe0(const trace_run &run)
{
	return run.doc["drivers"][0]["probes"][0];
}

// "PROPERTY OUTCOME[ FIELD KERNEL TOOL]" per predicted read.
lines_t outcomes(const trace_run &run)
{
	lines_t out;
	for (const auto &r : probe0(run)["reads"]) {
		const json &t = r["trace"];
		std::string line =
			r["property"].get<std::string>() + " " + t["outcome"].get<std::string>();
		if (!t["field"].is_null())
			line += " " + t["field"].get<std::string>() + " " +
				t["kernel"].get<std::string>() + " " + t["tool"].get<std::string>();
		out.push_back(line);
	}
	return out;
}

const lines_t all_agree = {
	"fixture,charge-current agrees", "fixture,fast agrees",	 "label agrees",
	"fixture,cells agrees",		 "fixture,cells agrees", "fixture,millivolt agrees",
	"monitored-battery agrees"
};

// Callers resolve through the object's DWARF to the lines the prediction
// names, so every row and the verdict agree; the child lookup, which the
// check follows without a row of its own, is shown as not compared.
TEST(Trace, AgreeingTraceAgreesOnEveryRowAndTheVerdict)
{
	const scratch_dir scratch;
	const trace_run run = check(scratch, agreeing_trace());
	ASSERT_EQ(run.status, 0) << run.err << run.out;
	EXPECT_EQ(outcomes(run), all_agree);
	EXPECT_EQ(probe0(run)["trace"]["outcome"], "agrees");
	EXPECT_EQ(probe0(run)["trace"]["kernel"], 0);
	ASSERT_EQ(probe0(run)["unpredicted"].size(), 1U);
	EXPECT_EQ(probe0(run)["unpredicted"][0]["fn"], "of_get_child_by_name");
	EXPECT_EQ(probe0(run)["unpredicted"][0]["from"],
		  driver + ":" + line_of("of_get_child_by_name("));
	EXPECT_EQ(probe0(run)["unpredicted"][0]["trace"]["outcome"], "not compared");
	EXPECT_EQ(run.doc["trace"]["exit"], 0);

	const trace_run table = check(scratch, agreeing_trace(), false);
	EXPECT_EQ(table.status, 0);
	EXPECT_NE(table.out.find(driver + ":" + line_of("of_property_read_u32_array(") + "  " +
				 node + "       fixture,cells           agrees"),
		  std::string::npos)
		<< table.out;
	EXPECT_NE(table.out.find("trace: rows: 7 agree, 0 differ, 0 predicted but not run, 0 run "
				 "but not predicted, 1 not compared; verdicts: 1 agree"),
		  std::string::npos)
		<< table.out;
}

// The driver built into the kernel: callers without a module resolve in
// vmlinux, whose banner gives its release.
TEST(Trace, BuiltInDriverResolvesThroughVmlinux)
{
	const scratch_dir scratch;
	lines_t trace = agreeing_trace();
	for (auto &line : trace) {
		const std::string module = " [fixture_charger]";
		if (const auto at = line.find(module); at != std::string::npos)
			line.erase(at, module.size());
	}
	const trace_run run = check(scratch, trace, true, board, "\n", TRACE_FIXTURE_VMLINUX);
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(outcomes(run), all_agree);

	trace[2].replace(trace[2].find("6.1.0-fixture"), 13, "6.1.0-other");
	const trace_run other = check(scratch, trace, false, board, "\n", TRACE_FIXTURE_VMLINUX);
	EXPECT_EQ(other.status, 2);
	EXPECT_NE(other.err.find("the trace is of the kernel 6.1.0-other, " +
				 std::string(TRACE_FIXTURE_VMLINUX) + " is for 6.1.0-fixture"),
		  std::string::npos)
		<< other.err;
}

// Built without optimisation, the inline wrapper is a function of its own:
// the count's caller is that wrapper, in a header whose line says nothing of
// the driver's; the record is the row's by its node and property.
TEST(Trace, WrapperOutOfLineIsMatchedByNodeAndProperty)
{
	traced_object = TRACE_FIXTURE_O0;
	const lines_t trace = agreeing_trace();
	traced_object = object;
	EXPECT_NE(trace[7].find("caller=\"of_property_count_u32_elems+"), std::string::npos)
		<< trace[7];
	const scratch_dir scratch;
	const trace_run run = check(scratch, trace, true, board, "\n", TRACE_FIXTURE_O0);
	EXPECT_EQ(run.status, 0) << run.err;
	EXPECT_EQ(outcomes(run), all_agree);
	EXPECT_EQ(probe0(run)["reads"][3]["trace"]["line"], 8);

	// A read in a file the prediction does not name that holds part of a
	// row's value (a core function reading a list element by element) is
	// no value difference: it is not compared.
	lines_t parts = trace;
	const std::string wrapper = parts[7].substr(parts[7].find("caller="));
	parts[8] = read("of_property_read_variable_u32_array",
			wrapper.substr(8, wrapper.find('"', 8) - 8), node, "\"fixture,cells\"", "1",
			"{3}");
	const trace_run part = check(scratch, parts, true, board, "\n", TRACE_FIXTURE_O0);
	EXPECT_EQ(part.status, 0) << part.err;
	EXPECT_EQ(outcomes(part)[4], "fixture,cells not compared");
}

// A property changed in the tree, against the same trace: that row differs,
// with the kernel's value and the tool's, and the exit status is 1.
TEST(Trace, PropertyChangedInTheTreeDiffersOnThatRow)
{
	const scratch_dir scratch;
	std::string tree = file_text(board);
	tree.replace(tree.find("<3 4>"), 5, "<3 5>");
	const trace_run run =
		check(scratch, agreeing_trace(), true, scratch.file("board.dts", tree));
	EXPECT_EQ(run.status, 1) << run.err;
	lines_t expected = all_agree;
	expected[4] = "fixture,cells differs value <3 4> <3 5>";
	EXPECT_EQ(outcomes(run), expected);
	EXPECT_EQ(probe0(run)["trace"]["outcome"], "agrees");
}

// The node disabled: the check binds nothing, which agrees with a trace
// holding no probe of the driver; a trace that holds one is run but not
// predicted.
TEST(Trace, DriverBindingNothingIsCompared)
{
	const scratch_dir scratch;
	std::string tree = file_text(board);
	tree.replace(tree.find("reg = <0x6a>;"), 13, "reg = <0x6a>; status = \"disabled\";");
	const std::string disabled = scratch.file("disabled.dts", tree);
	lines_t trace = agreeing_trace();
	const trace_run probed = check(scratch, trace, true, disabled);
	EXPECT_EQ(probed.status, 1) << probed.err;
	EXPECT_EQ(probed.doc["drivers"][0]["trace"]["outcome"], "run but not predicted");
	ASSERT_EQ(probed.doc["trace"]["unpredicted_probes"].size(), 1U);
	EXPECT_EQ(probed.doc["trace"]["unpredicted_probes"][0]["trace"]["kernel"], 0);

	trace.erase(trace.begin() + 3, trace.end());
	const trace_run none = check(scratch, trace, true, disabled);
	EXPECT_EQ(none.status, 0) << none.err;
	EXPECT_EQ(none.doc["drivers"][0]["trace"]["outcome"], "agrees");
}

struct trace_change {
	const char *name;
	std::function<void(lines_t &)> change;
	lines_t rows; // outcomes() after the change
	const char *verdict;
	int status = 1;
};

lines_t with(std::size_t i, const std::string &row)
{
	lines_t rows = all_agree;
	rows[i] = row;
	return rows;
}

// Each kind of disagreement the kernel's trace can show, each exit 1.
TEST(Trace, EachKindOfDifferenceIsReportedWithItsField)
{
	const std::vector<trace_change> changes = {
		{ "a string read the kernel failed",
		  [](lines_t &t) {
			  t[label_line] =
				  read("of_property_read_string", caller("of_property_read_string"),
				       node, "\"label\"", "-22", "-");
		  },
		  with(2, "label differs result -22 0"), "agrees" },
		{ "another value",
		  [](lines_t &t) {
			  t[label_line] =
				  read("of_property_read_string", caller("of_property_read_string"),
				       node, "\"label\"", "0", "\"main\"");
		  },
		  with(2, "label differs value \"main\" \"main\\t1\""), "agrees" },
		{ "a presence the kernel found",
		  [](lines_t &t) {
			  t[label_line - 1] =
				  read("of_find_property", caller("of_property_read_bool"), node,
				       "\"fixture,fast\"", "0", "1");
		  },
		  with(1, "fixture,fast differs value found none"), "agrees" },
		{ "a phandle the kernel did not find",
		  [](lines_t &t) {
			  t[phandle_line] =
				  read("__of_parse_phandle_with_args", caller("of_parse_phandle"),
				       node, "\"monitored-battery\"", "-2", "-");
		  },
		  with(6, "monitored-battery differs status failed (-2) ok"), "agrees" },
		{ "a read the kernel never made",
		  [](lines_t &t) { t.erase(t.begin() + label_line); },
		  with(2, "label predicted but not run"), "agrees" },
		{ "a probe returning an error",
		  [](lines_t &t) {
			  t[probe_line] =
				  event("tavik_probe", "dev=\"0-006a\" drv=\"fixture-charger\" "
						       "node=\"" +
							       node + "\" ret=-5");
		  },
		  all_agree, "differs" },
		{ "a value the record does not show",
		  [](lines_t &t) {
			  t[label_line] =
				  read("of_property_read_string", caller("of_property_read_string"),
				       node, "\"label\"", "0", "?");
		  },
		  with(2, "label not compared"), "agrees", 0 },
	};
	for (const auto &c : changes) {
		SCOPED_TRACE(c.name);
		const scratch_dir scratch;
		lines_t trace = agreeing_trace();
		c.change(trace);
		const trace_run run = check(scratch, trace);
		EXPECT_EQ(outcomes(run), c.rows);
		EXPECT_EQ(probe0(run)["trace"]["outcome"], c.verdict);
		EXPECT_EQ(run.status, c.status) << run.err;
	}
}

// A read at a line the prediction has no row for, and reads whose caller
// cannot be resolved (no debug info given for its module, no symbol): the
// first is run but not predicted, the others not compared; each makes the
// exit status 1.
TEST(Trace, UnpredictedAndUnresolvedReadsFail)
{
	const scratch_dir scratch;
	lines_t trace = agreeing_trace();
	trace.insert(trace.begin() + probe_line,
		     read("of_property_read_variable_u32_array", caller("of_node_put"), node,
			  "\"fixture,extra\"", "-22", "-"));
	trace.insert(trace.begin() + probe_line, read("of_property_read_variable_u32_array",
						      "helper_probe+0x10/0x40 [other_module]", node,
						      "\"fixture,other\"", "0", "{1}"));
	trace.insert(trace.begin() + probe_line,
		     read("of_property_read_variable_u32_array", "0xffffffc0081f3af0", node,
			  "\"fixture,bare\"", "0", "{1}"));
	const trace_run run = check(scratch, trace);
	EXPECT_EQ(run.status, 1) << run.err;
	EXPECT_EQ(outcomes(run), all_agree);
	lines_t unpredicted;
	for (const auto &r : probe0(run)["unpredicted"])
		unpredicted.push_back(r["property"].get<std::string>() + " " +
				      r["trace"]["outcome"].get<std::string>());
	EXPECT_EQ(unpredicted, (lines_t { "cell not compared", "fixture,bare not compared",
					  "fixture,other not compared",
					  "fixture,extra run but not predicted" }));
	EXPECT_EQ(probe0(run)["unpredicted"][2]["trace"]["reason"],
		  "the caller helper_probe+0x10/0x40 [other_module] is not resolved: no debug "
		  "info given for the module other_module");
}

std::string probe_event(const std::string &name, const std::string &dev, const std::string &at,
			const std::string &ret = "")
{
	return event(name, "dev=\"" + dev + "\" drv=\"fixture-charger\" node=\"" + at + "\"" +
				   (ret.empty() ? "" : " ret=" + ret));
}

struct probe_case {
	const char *name;
	std::function<void(lines_t &)> change;
	std::function<void(const trace_run &)> expect;
	int status;
};

// Probes are matched by node: the last probe of the node is compared (a
// deferred one before it is named), a probe of another driver is counted
// apart, a probe that never ran leaves every row predicted but not run, and
// a read of the driver outside any probe is run but not predicted.
TEST(Trace, ProbesAreMatchedByTheirNode)
{
	const std::vector<probe_case> cases = {
		{ "a deferred probe first",
		  [](lines_t &t) {
			  t.insert(t.begin() + 3,
				   { probe_event("tavik_probe_begin", "0-006a", node),
				     probe_event("tavik_probe", "0-006a", node, "-517") });
		  },
		  [](const trace_run &run) {
			  EXPECT_EQ(probe0(run)["trace"]["earlier"], json::array({ -517 }));
			  EXPECT_EQ(outcomes(run), all_agree);
		  },
		  0 },
		{ "another driver's probe",
		  [](lines_t &t) {
			  t.insert(t.begin() + 3,
				   { probe_event("tavik_probe_begin", "1000.i2c", "/i2c@1000"),
				     read("of_property_read_variable_u32_array",
					  "bus_probe+0x20/0x80 [fixture_bus]", "/i2c@1000",
					  "\"clock-frequency\"", "-22", "-"),
				     probe_event("tavik_probe", "1000.i2c", "/i2c@1000", "0") });
		  },
		  [](const trace_run &run) {
			  EXPECT_EQ(run.doc["trace"]["other_probes"], 1);
			  EXPECT_EQ(outcomes(run), all_agree);
		  },
		  0 },
		{ "the probe never ran", [](lines_t &t) { t.erase(t.begin() + 3, t.end()); },
		  [](const trace_run &run) {
			  EXPECT_EQ(probe0(run)["trace"]["outcome"], "predicted but not run");
			  EXPECT_EQ(probe0(run)["reads"][0]["trace"]["outcome"],
				    "predicted but not run");
		  },
		  1 },
		{ "a read outside any probe",
		  [](lines_t &t) {
			  t.insert(t.begin() + 3, read("of_property_read_string",
						       caller("of_property_read_string"), node,
						       "\"label\"", "0", "\"main\""));
		  },
		  [](const trace_run &run) {
			  EXPECT_EQ(outcomes(run), all_agree);
			  ASSERT_EQ(run.doc["trace"]["outside"].size(), 1U);
			  EXPECT_EQ(run.doc["trace"]["outside"][0]["trace"]["outcome"],
				    "run but not predicted");
		  },
		  1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const scratch_dir scratch;
		lines_t trace = agreeing_trace();
		c.change(trace);
		const trace_run run = check(scratch, trace);
		EXPECT_EQ(run.status, c.status) << run.err;
		if (!run.doc.is_null())
			c.expect(run);
	}
}

struct bad_trace {
	const char *name;
	std::function<void(lines_t &)> change;
	std::string message; // after "tavik check: TRACE:"
	std::string ending = "\n";
};

// A trace that is cut, from another kernel or board, or malformed: one line
// naming the first bad record, exit 2, and no comparison printed.
TEST(Trace, BadTracesAreOneLineNamingTheFirstBadRecord)
{
	const auto replace = [](std::size_t i, const std::string &from, const std::string &to) {
		return [=](lines_t &t) { t[i].replace(t[i].find(from), from.size(), to); };
	};
	const std::vector<bad_trace> cases = {
		{ "no tavik_start before the first read",
		  [](lines_t &t) { t.erase(t.begin() + 2, t.begin() + 4); },
		  "3: a read before any tavik_start: the trace is cut at its head" },
		{ "no tavik_start before the first probe",
		  [](lines_t &t) { t.erase(t.begin() + 2); },
		  "3: a probe before any tavik_start: the trace is cut at its head" },
		{ "a probe never returned", [](lines_t &t) { t.pop_back(); },
		  "4: the probe of 0-006a by fixture-charger begun here never returns: the trace "
		  "is "
		  "cut" },
		{ "a cut last line", [](lines_t &t) { t.back().resize(t.back().size() - 3); },
		  "13: the last line is cut: it has no newline at its end", "" },
		{ "another kernel", replace(2, "6.1.0-fixture", "6.1.0-28-arm64"),
		  "3: the trace is of the kernel 6.1.0-28-arm64, " + object +
			  " is for 6.1.0-fixture" },
		{ "another board's model", replace(2, "Fixture phone", "Acme phone"),
		  "3: the trace's model \"Acme phone\" is not the tree's \"Fixture phone\": the "
		  "trace is of another board" },
		{ "a node the tree lacks", replace(10, "/cell\" prop", "/cell2\" prop"),
		  "11: the node /i2c@1000/charger@6a/cell2 is not in the tree: the trace is of "
		  "another board" },
		{ "another system's event", replace(5, "tavik_read:", "sched_switch:"),
		  "6: an event of another system: sched_switch (the trace must hold the tavik "
		  "events only)" },
		{ "an unknown field", [](lines_t &t) { t[5] += " extra=1"; },
		  "6: tavik_read: an unknown field extra" },
		{ "a missing field", replace(5, " ret=- value=0", ""),
		  "6: tavik_read: the field ret is missing" },
		{ "fields out of order",
		  replace(3, "dev=\"0-006a\" drv=\"fixture-charger\"",
			  "drv=\"fixture-charger\" dev=\"0-006a\""),
		  "4: tavik_probe_begin: drv where the field dev belongs" },
		{ "a bad escape", replace(6, "\\t1", "\\q1"),
		  "7: tavik_read: a text holds an unknown escape at column" },
		{ "a caller not as %pS prints it", replace(4, "+0x", "@0x"),
		  "5: tavik_read: the caller" },
		{ "a return without its begin", [](lines_t &t) { t.erase(t.begin() + 3); },
		  "12: the probe of 0-006a by fixture-charger returns without its "
		  "tavik_probe_begin in this task" },
		{ "another format version", replace(4, "v=1", "v=2"),
		  "5: tavik_read: format version v=1 expected" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const scratch_dir scratch;
		lines_t trace = agreeing_trace();
		c.change(trace);
		const trace_run run = check(scratch, trace, false, board, c.ending);
		EXPECT_EQ(run.status, 2);
		EXPECT_EQ(run.out, "");
		const std::string prefix =
			"tavik check: " + (scratch.path / "probe.trace").string() + ":";
		EXPECT_EQ(run.err.substr(0, prefix.size() + c.message.size()), prefix + c.message)
			<< run.err;
		EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
	}
}

TEST(Trace, NeedsDebugInfoAndOneBoard)
{
	const scratch_dir scratch;
	const std::string trace = scratch.file("probe.trace", "");
	const tool_run no_debug = run_tool({ "check", board, "--from", driver, "--trace", trace });
	EXPECT_EQ(no_debug.status, 2);
	EXPECT_NE(no_debug.err.find("--trace needs --debug-info FILE"), std::string::npos)
		<< no_debug.err;
	const tool_run not_elf = run_tool(
		{ "check", board, "--from", driver, "--trace", trace, "--debug-info", board });
	EXPECT_EQ(not_elf.status, 2);
}

} // namespace

namespace {

// A trace or a debug-info file that is a FIFO no one writes is refused at
// once, as every input is, not waited for.
TEST(Trace, FifosAreNotWaitedFor)
{
	const scratch_dir scratch;
	const std::string fifo = (scratch.path / "fifo").string();
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	std::string text;
	for (const auto &l : agreeing_trace())
		text += l + "\n";
	const std::string trace = scratch.file("probe.trace", text);
	const std::string include = std::string(TOOLS_FIXTURES) + "/probe/include";
	for (const auto &[trace_file, debug_info] :
	     { std::pair { fifo, object }, std::pair { trace, fifo } }) {
		const tool_run run =
			run_tool({ "check", board, "--from", driver, "--from-I", include, "--trace",
				   trace_file, "--debug-info", debug_info });
		EXPECT_EQ(run.status, 2) << run.err;
		EXPECT_EQ(run.err, "tavik check: " + fifo + ": not a regular file\n");
	}
}

} // namespace

namespace {

// A board's string and a trace's model holding bytes that are not UTF-8
// give the JSON document as every document does: U+FFFD in the value, the
// raw bytes beside, and the trace's disagreement on the value.
TEST(Trace, JsonOfABoardWithBytesThatAreNotUtf8)
{
	const scratch_dir scratch;
	std::ifstream in(board);
	std::string text { std::istreambuf_iterator<char>(in), {} };
	text.replace(text.find("\"main\\t1\""), 9, "\"m\\xff\"");
	text.replace(text.find("\"Fixture phone\""), 15, "\"Fixture \\xfe\"");
	const std::string odd_board = scratch.file("board.dts", text);
	lines_t trace = agreeing_trace();
	const std::size_t model = trace[2].find("Fixture phone");
	ASSERT_NE(model, std::string::npos);
	trace[2].replace(model, 13, "Fixture \xfe");
	const trace_run run = check(scratch, trace, true, odd_board);
	ASSERT_NE(run.status, 2) << run.err;
	ASSERT_TRUE(run.doc.is_object()) << run.out;
	const json *label = nullptr;
	for (const auto &row : probe0(run)["reads"])
		if (row["property"] == "label")
			label = &row;
	ASSERT_NE(label, nullptr) << run.out;
	EXPECT_EQ((*label)["value"], "m\xef\xbf\xbd") << label->dump();
	EXPECT_EQ((*label)["value_bytes"], "6dff") << label->dump();
	EXPECT_EQ((*label)["trace"]["outcome"], "differs") << label->dump();
	EXPECT_EQ(run.doc["trace"]["model"], "Fixture \xef\xbf\xbd");
	EXPECT_EQ(run.doc["trace"]["model_bytes"], "4669787475726520fe");
}

} // namespace
