// SPDX-License-Identifier: GPL-2.0
//
// The tavik command, run as a process against fixtures/tools.dts: what it
// prints, its exit status, and what it refuses.
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace {

using nlohmann::json;
using args_t = std::vector<std::string>;

// `tavik read <tree> <args>`.
tool_run read_tree(const std::string &tree, const args_t &args, const std::string &tmpdir = "")
{
	// The subcommand and the tree come first, so @args starts with the reader's name, as in {
	// "u32", "--node", ... }.
	args_t argv = { "read", tree };
	argv.insert(argv.end(), args.begin(), args.end());
	return run_tool(argv, tmpdir);
}

// For cases about the reader and its options rather than the source format: it reads the compiled
// blob, so no dts has to be compiled in the run.
tool_run read_dtb(const args_t &args)
{
	return read_tree(TOOLS_DTB, args);
}

// One run with --json. In this table status 0 goes with a result of 0 or a count, and status 1
// with a result of -22: the reader ran and failed. Status 2, a refusal to run, belongs to the
// BadTree and UsageError tests.
struct json_case {
	// Becomes the last part of the test's name through the lambda at INSTANTIATE_TEST_SUITE_P, so
	// it must be unique in its table and hold only letters, digits and underscores.
	const char *name;
	// Starts with the reader's name; "--json" is left out because the test body adds it.
	args_t args;
	int status;
	// JSON text, free to span lines in a raw string since it is parsed before comparing. A failed
	// call still has its buffer listed: u8_array_too_short_keeps_init asks for 4 bytes, fails, and
	// expects the --init value in each place, [9,9,9,9].
	const char *expected;
};

// GoogleTest finds this overload by the type of its argument and uses it to show the parameter in
// its messages. Without it, it would dump the bytes of the struct.
void PrintTo(const json_case &c, std::ostream *os)
{
	*os << c.name;
}

// Needs no setup of its own: each test starts a fresh process, so no state passes from one case to
// the next.
class JsonOutput : public testing::TestWithParam<json_case> {};

// Each case prints one object that must equal the expected one field for
// field: no field missing, none extra.
TEST_P(JsonOutput, MatchesExactly)
{
	const json_case &c = GetParam();
	args_t args = c.args;
	args.push_back("--json");
	const tool_run run = read_dtb(args);
	EXPECT_EQ(run.status, c.status) << run.err;
	// Holds for the failing cases too: a reader's error records are part of the JSON "log" field
	// on standard output, and standard error stays empty.
	EXPECT_EQ(run.err, "");
	// ASSERT rather than EXPECT, so that an empty or many-line output ends the test here with the
	// text shown, before json::parse() is given something it may throw on.
	ASSERT_EQ(lines_of(run.out).size(), 1u) << run.out;
	// Comparing parsed values ignores spacing and the order of fields, but not the order of array
	// elements, so the sequence of log records is checked as well.
	EXPECT_EQ(json::parse(run.out), json::parse(c.expected));
}

// Defined ahead of the tables that use it. The pointer itself is const too, which makes it a
// constant that is ready before the tables are filled at start-up.
const char *const node = "/node";

// clang-format off
const json_case json_cases[] = {
	{ "u32_first_cell", { "u32", "--node", node, "--prop", "cells" }, 0,
	  R"({"call":"tavik_read_u32","result":0,"data":[1],"log":[]})" },
	{ "u32_missing_stores_default_silently",
	  { "u32", "--node", node, "--prop", "missing", "--default", "100", "--init", "7" }, 1,
	  R"({"call":"tavik_read_u32","result":-22,"data":[100],"log":[]})" },
	{ "u32_missing_debug_line",
	  { "u32", "--node", node, "--prop", "missing", "--default", "100", "--log-level", "0x08" }, 1,
	  R"({"call":"tavik_read_u32","result":-22,"data":[100],
	      "log":[{"level":3,"text":"[D/tavik] cli: prop missing read fail, set default 100"}]})" },
	{ "u32_full_range_hex_default",
	  { "u32", "--node", node, "--prop", "missing", "--default", "0xFFFFFFFF" }, 1,
	  R"({"call":"tavik_read_u32","result":-22,"data":[4294967295],"log":[]})" },
	{ "u8_first_byte", { "u8", "--node", node, "--prop", "bytes" }, 0,
	  R"({"call":"tavik_read_u8","result":0,"data":[1],"log":[]})" },
	{ "u8_array_unsigned_bytes", { "u8_array", "--node", node, "--prop", "bytes", "--len", "3" }, 0,
	  R"({"call":"tavik_read_u8_array","result":0,"data":[1,255,127],"log":[]})" },
	{ "u8_array_too_short_keeps_init",
	  { "u8_array", "--node", node, "--prop", "bytes", "--len", "4", "--init", "9" }, 1,
	  R"({"call":"tavik_read_u8_array","result":-22,"data":[9,9,9,9],
	      "log":[{"level":3,"text":"[E/tavik] cli: prop bytes read fail, array len 4"}]})" },
	{ "u8_array_failure_silent_at_mask_0",
	  { "u8_array", "--node", node, "--prop", "bytes", "--len", "4", "--log-level", "0" }, 1,
	  R"({"call":"tavik_read_u8_array","result":-22,"data":[0,0,0,0],"log":[]})" },
	{ "u16_array_halves", { "u16_array", "--node", node, "--prop", "halves", "--len", "2" }, 0,
	  R"({"call":"tavik_read_u16_array","result":0,"data":[4660,65534],"log":[]})" },
	{ "u32_array_all_ones", { "u32_array", "--node", node, "--prop", "big", "--len", "1" }, 0,
	  R"({"call":"tavik_read_u32_array","result":0,"data":[4294967295],"log":[]})" },
	{ "u32_array_len_0", { "u32_array", "--node", node, "--prop", "cells", "--len", "0" }, 0,
	  R"({"call":"tavik_read_u32_array","result":0,"data":[],"log":[]})" },
	{ "string_first", { "string", "--node", node, "--prop", "names" }, 0,
	  R"({"call":"tavik_read_string","result":0,"out":"alpha","log":[]})" },
	{ "string_missing_slot_null", { "string", "--node", node, "--prop", "missing" }, 1,
	  R"({"call":"tavik_read_string","result":-22,"out":null,"log":[]})" },
	{ "string_index_last", { "string_index", "--node", node, "--prop", "names", "--index", "2" }, 0,
	  R"({"call":"tavik_read_string_index","result":0,"out":"gamma","log":[]})" },
	{ "string_index_past_end", { "string_index", "--node", node, "--prop", "names", "--index", "3" }, 1,
	  R"({"call":"tavik_read_string_index","result":-22,"out":null,
	      "log":[{"level":3,"text":"[E/tavik] cli: prop names[3] read fail"}]})" },
	{ "u32_count_no_data_field",
	  { "u32_count", "--node", node, "--prop", "cells", "--row", "3", "--col", "1" }, 0,
	  R"({"call":"tavik_read_u32_count","result":3,"log":[]})" },
	{ "u32_count_partial_cell_logs_host_record_too",
	  { "u32_count", "--node", node, "--prop", "odd", "--row", "3", "--col", "1" }, 1,
	  R"({"call":"tavik_read_u32_count","result":-22,"log":[
	      {"level":3,"text":"OF: size of odd in node /node is not a multiple of 4"},
	      {"level":3,"text":"[E/tavik] cli: prop odd length read fail"}]})" },
	{ "count_strings", { "count_strings", "--node", node, "--prop", "names", "--row", "3", "--col", "1" }, 0,
	  R"({"call":"tavik_read_count_strings","result":3,"log":[]})" },
	{ "str2int_decimal", { "str2int", "--node", node, "--prop", "text" }, 0,
	  R"({"call":"tavik_read_str2int","result":0,"data":[42],"log":[]})" },
	{ "str2int_hex_text", { "str2int", "--node", node, "--prop", "hex-text" }, 0,
	  R"({"call":"tavik_read_str2int","result":0,"data":[31],"log":[]})" },
	{ "str2int_negative_text", { "str2int", "--node", node, "--prop", "neg-text" }, 0,
	  R"({"call":"tavik_read_str2int","result":0,"data":[-5],"log":[]})" },
	{ "str2int_not_a_number_negative_hex_default",
	  { "str2int", "--node", node, "--prop", "bad-text", "--default", "-0x10" }, 1,
	  R"({"call":"tavik_read_str2int","result":-22,"data":[-16],
	      "log":[{"level":3,"text":"[E/tavik] cli: prop bad-text kstrtoint fail, set default -16"}]})" },
	{ "str2int_missing_with_tag",
	  { "str2int", "--node", node, "--prop", "missing", "--tag", "chg", "--default", "-1" }, 1,
	  R"({"call":"tavik_read_str2int","result":-22,"data":[-1],
	      "log":[{"level":3,"text":"[E/tavik] chg: prop missing read fail, set default -1"}]})" },
	{ "string_array_table",
	  { "string_array", "--node", node, "--prop", "table", "--row", "3", "--col", "1", "--init", "-9" }, 0,
	  R"({"call":"tavik_read_string_array","result":3,"data":[10,20,30],"log":[]})" },
	{ "string_array_stops_at_bad_string_int32_min_init",
	  { "string_array", "--node", node, "--prop", "bad-table", "--row", "3", "--col", "1",
	    "--init", "-0x80000000" }, 1,
	  R"({"call":"tavik_read_string_array","result":-22,
	      "data":[10,-2147483648,-2147483648],"log":[]})" },
	// 0x80000001 * 2 wraps to 2: a buffer of two values, and two strings fit.
	{ "string_array_wrapped_shape",
	  { "string_array", "--node", node, "--prop", "pair", "--row", "0x80000001", "--col", "2" }, 0,
	  R"({"call":"tavik_read_string_array","result":2,"data":[1,2],"log":[]})" },
	{ "u32_compatible_first_of_two", { "u32_compatible", "--compatible", "test,twin", "--prop", "id" }, 0,
	  R"({"call":"tavik_read_u32_compatible","result":0,"data":[1],"log":[]})" },
	{ "u32_compatible_no_node_no_fallback",
	  { "u32_compatible", "--compatible", "test,none", "--prop", "id", "--default", "5", "--init", "7" }, 1,
	  R"({"call":"tavik_read_u32_compatible","result":-22,"data":[7],
	      "log":[{"level":3,"text":"[E/tavik] compatible test,none get fail"}]})" },
	{ "string_array_compatible",
	  { "string_array_compatible", "--compatible", "TEST,NODE", "--prop", "table", "--row", "1", "--col", "3" }, 0,
	  R"({"call":"tavik_read_string_array_compatible","result":3,"data":[10,20,30],"log":[]})" },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reader, JsonOutput, testing::ValuesIn(json_cases),
			 [](const auto &info) { return std::string(info.param.name); });

// One run in the default text format. Unlike json_case, @expected is the complete standard output,
// compared character by character.
struct text_case {
	const char *name;
	args_t args;
	int status;
	// Padding, quotes and line ends all count. In "scalar" the option 0x10 has to show up as 16 in
	// the call line, and in "string_not_written" the quote and newline of the tag have to be
	// printed as escapes. A second log record goes on its own line, indented under the first.
	const char *expected;
};

void PrintTo(const text_case &c, std::ostream *os)
{
	*os << c.name;
}

// Separate from JsonOutput although the fields are alike: the parameter type differs, and so does
// the way the output is compared.
class TextOutput : public testing::TestWithParam<text_case> {};

// Covers what the JSON form does not show: the arguments of the call, the error name next to the
// number, as in "-22 (-EINVAL)", and the "(not written)" mark for a string the reader left alone.
TEST_P(TextOutput, ShowsCallResultBufferAndLog)
{
	const text_case &c = GetParam();
	const tool_run run = read_dtb(c.args);
	// On a mismatch the tool's standard error is added to the message, since a status of 2 is
	// explained there and not on standard output.
	EXPECT_EQ(run.status, c.status) << run.err;
	EXPECT_EQ(run.out, c.expected);
}

// clang-format off
const text_case text_cases[] = {
	{ "scalar", { "u32", "--node", node, "--prop", "cells", "--default", "0x10" }, 0,
	  "call:   tavik_read_u32(\"cli\", /node, \"cells\", &data, 16)\n"
	  "result: 0\n"
	  "data:   1\n"
	  "log:    (none)\n" },
	{ "array_failure", { "u32_array", "--node", node, "--prop", "cells", "--len", "4", "--tag", "fg" }, 1,
	  "call:   tavik_read_u32_array(\"fg\", /node, \"cells\", data, 4)\n"
	  "result: -22 (-EINVAL)\n"
	  "data:   [0, 0, 0, 0]\n"
	  "log:    <3>[E/tavik] fg: prop cells read fail, array len 4\n" },
	{ "string_by_compatible", { "string_index_compatible", "--compatible", "test,node", "--prop", "names",
				    "--index", "1" }, 0,
	  "call:   tavik_read_string_index_compatible(\"cli\", \"test,node\", \"names\", 1, &out)\n"
	  "result: 0\n"
	  "out:    \"beta\"\n"
	  "log:    (none)\n" },
	{ "two_log_lines", { "u32_count", "--node", node, "--prop", "odd", "--row", "3", "--col", "1" }, 1,
	  "call:   tavik_read_u32_count(\"cli\", /node, \"odd\", 3, 1)\n"
	  "result: -22 (-EINVAL)\n"
	  "log:    <3>OF: size of odd in node /node is not a multiple of 4\n"
	  "        <3>[E/tavik] cli: prop odd length read fail\n" },
	{ "negative_index", { "string_index", "--node", node, "--prop", "names", "--index", "-1" }, 1,
	  "call:   tavik_read_string_index(\"cli\", /node, \"names\", -1, &out)\n"
	  "result: -22 (-EINVAL)\n"
	  "out:    NULL (not written)\n"
	  "log:    <3>[E/tavik] cli: prop names[-1] read fail\n" },
	{ "string_not_written", { "string", "--node", "/", "--prop", "missing", "--tag", "a\"b\n" }, 1,
	  "call:   tavik_read_string(\"a\\\"b\\n\", /, \"missing\", &out)\n"
	  "result: -22 (-EINVAL)\n"
	  "out:    NULL (not written)\n"
	  "log:    (none)\n" },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Reader, TextOutput, testing::ValuesIn(text_cases),
			 [](const auto &info) { return std::string(info.param.name); });

TEST(Source, DtsGivesTheSameResultAsItsBlobAndLeavesNoTemporaryFile)
{
	// Given to the first run as its TMPDIR, so that whatever it leaves in its temporary folder can
	// be seen, apart from files of other processes.
	const scratch_dir tmp;
	// A read that fails is chosen on purpose or not, it has the same effect: the clean-up is
	// checked on a run that ends with status 1, and the outputs compared hold an error result with
	// a partly filled buffer.
	const args_t args = { "string_array", "--node", node,	 "--prop", "bad-table",
			      "--row",	      "3",	"--col", "1",	   "--json" };
	const tool_run from_dts = read_tree(TOOLS_DTS, args, tmp.path.string());
	// The same arguments on the blob give the reference output, so this test needs no expected
	// text of its own.
	const tool_run from_dtb = read_tree(TOOLS_DTB, args);
	// Checked as well as the equal outputs: two runs that were both refused would print the same
	// empty text and pass the next check.
	EXPECT_EQ(from_dts.status, 1) << from_dts.err;
	EXPECT_EQ(from_dts.out, from_dtb.out);
	EXPECT_TRUE(std::filesystem::is_empty(tmp.path));
}

// One tree that cannot be loaded. The reader options are fixed in the test body, because the run
// is expected to end before they matter.
struct bad_tree_case {
	const char *name;
	// The ending matters: the .dts cases expect dtc to be involved or the source to be missing,
	// the .dtb cases a blob that is opened directly.
	const char *file;
	// nullptr means the file is not created at all, which is how the two "missing" cases are made;
	// an empty string would create an empty file instead.
	const char *content;
	const char *reason; // a part of the message; nullptr: any reason
};

void PrintTo(const bad_tree_case &c, std::ostream *os)
{
	*os << c.name;
}

// The instantiated tests run under the name Tree/BadTree, so the plain TEST(BadTree, ...) further
// down is a suite of its own and takes no parameter.
class BadTree : public testing::TestWithParam<bad_tree_case> {};

// One line on stderr naming the file and the reason, exit status 2, nothing
// on stdout, and no temporary blob left behind.
TEST_P(BadTree, ExitsTwoNamingTheFile)
{
	const bad_tree_case &c = GetParam();
	// Two folders, because the input file would otherwise be found by the check at the end that
	// TMPDIR is empty.
	const scratch_dir files, tmp;
	// Both branches give a full path in the private folder, so a "missing" file is sure to be
	// absent and the message can be compared with the exact path.
	const std::string path =
		c.content ? files.file(c.file, c.content) : (files.path / c.file).string();
	const tool_run run =
		read_tree(path, { "u32", "--node", "/", "--prop", "x" }, tmp.path.string());
	EXPECT_EQ(run.status, 2);
	EXPECT_EQ(run.out, "");
	const auto lines = lines_of(run.err);
	// Must hold before lines[0] is used below; with no line at all that access would be out of
	// bounds.
	ASSERT_EQ(lines.size(), 1u) << run.err;
	const std::string prefix = "tavik read: " + path + ": ";
	// rfind() with position 0 can match only at the start, so this is a "starts with" test: 0 when
	// the prefix leads the line, npos otherwise.
	EXPECT_EQ(lines[0].rfind(prefix, 0), 0u) << lines[0];
	// The prefix alone is not enough; some reason has to follow it, which is the one check on the
	// reason when the case names none.
	EXPECT_GT(lines[0].size(), prefix.size()) << lines[0];
	if (c.reason) {
		// Searched for anywhere in the line, so a case can give the stable part of a message, such
		// as "dtc failed (exit status 1): Error: ", and leave out the details that follow.
		EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
	}
	// For the syntax error this means that a failed dtc run is cleaned up like a successful one.
	EXPECT_TRUE(std::filesystem::is_empty(tmp.path));
}

// clang-format off
const bad_tree_case bad_tree_cases[] = {
	{ "missing_blob", "none.dtb", nullptr, "cannot open" },
	{ "garbage_blob", "junk.dtb", "this is not a device tree blob", nullptr },
	// dtc's own message is part of the line.
	{ "dts_syntax_error", "broken.dts", "/dts-v1/;\n/ {\n\tx = <1;\n};\n",
	  "dtc failed (exit status 1): Error: " },
	{ "missing_dts", "none.dts", nullptr, "cannot open" },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Tree, BadTree, testing::ValuesIn(bad_tree_cases),
			 [](const auto &info) { return std::string(info.param.name); });

// Here the tree itself loads and only the node is absent. That still counts as a refusal, status
// 2, unlike a missing property on an existing node, which the reader reports with status 1.
TEST(BadTree, NoNodeAtPath)
{
	const tool_run run = read_dtb({ "u32", "--node", "/nowhere", "--prop", "x" });
	EXPECT_EQ(run.status, 2);
	// The whole of standard error is compared, so a second line or a reader's log record would
	// fail the test.
	EXPECT_EQ(run.err,
		  std::string("tavik read: ") + TOOLS_DTB + ": no node at path /nowhere\n");
}

// One command line that must be refused. Most limits are tested at the first value outside them:
// 256 for uint8_t, 65536 for uint16_t, 4294967296 for uint32_t, and 2147483648 and -2147483649 for
// int32_t.
struct usage_case {
	const char *name;
	// All cases run against the good blob, so a refusal can only come from the options. Many name
	// a property "x" and still expect the message about the option.
	args_t args;
	// Searched for, not compared whole, so a case may give a single word such as "excludes". Where
	// the message suggests another reader or quotes the bad value, the longer text is given.
	const char *message; // a part of stderr
};

void PrintTo(const usage_case &c, std::ostream *os)
{
	*os << c.name;
}

// The parameter carries no expected output, as standard output has to be empty in every case.
class UsageError : public testing::TestWithParam<usage_case> {};

TEST_P(UsageError, ExitsTwoWithoutRunningTheReader)
{
	const usage_case &c = GetParam();
	const tool_run run = read_dtb(c.args);
	// Tells a refusal from a failed read: if the reader had run and not found the property, the
	// status would be 1, as in the "missing" cases of JsonOutput.
	EXPECT_EQ(run.status, 2);
	// No call line and no JSON object: the result of a reader would be printed here.
	EXPECT_EQ(run.out, "");
	EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

// clang-format off
const usage_case usage_cases[] = {
	{ "unknown_reader", { "u64", "--node", node, "--prop", "x" }, "unknown reader 'u64'" },
	{ "by_node_without_node", { "u32", "--compatible", "test,node", "--prop", "x" },
	  "tavik_read_u32 needs --node (to find the node by compatible string, use u32_compatible "
	  "--compatible)" },
	{ "compatible_without_compatible", { "u32_compatible", "--node", node, "--prop", "x" },
	  "tavik_read_u32_compatible needs --compatible (to read a node by path or alias, use u32 "
	  "--node)" },
	{ "node_and_compatible", { "u32", "--node", node, "--compatible", "a", "--prop", "x" }, "excludes" },
	{ "no_prop", { "u32", "--node", node }, "--prop is required" },
	{ "array_without_len", { "u8_array", "--node", node, "--prop", "x" }, "needs --len" },
	{ "table_without_col", { "string_array", "--node", node, "--prop", "x", "--row", "1" }, "needs --col" },
	{ "unused_len", { "u32", "--node", node, "--prop", "x", "--len", "1" },
	  "--len is not used by tavik_read_u32" },
	{ "unused_init_for_string", { "string", "--node", node, "--prop", "x", "--init", "0" },
	  "--init is not used by tavik_read_string" },
	{ "unused_default_for_count", { "u32_count", "--node", node, "--prop", "x", "--row", "1", "--col", "1",
					"--default", "1" }, "--default is not used" },
	{ "u8_default_above_255", { "u8", "--node", node, "--prop", "x", "--default", "256" },
	  "--default \"256\": out of range for uint8_t (0..255)" },
	{ "u8_init_hex_above_255", { "u8", "--node", node, "--prop", "x", "--init", "0x100" }, "out of range" },
	{ "u32_default_2_pow_32", { "u32", "--node", node, "--prop", "x", "--default", "4294967296" },
	  "out of range for uint32_t" },
	{ "unsigned_default_minus", { "u32", "--node", node, "--prop", "x", "--default", "-1" },
	  "no minus sign" },
	{ "unsigned_minus_zero", { "u16_array", "--node", node, "--prop", "x", "--len", "-0" }, "no minus sign" },
	{ "u16_len_65536", { "u16_array", "--node", node, "--prop", "x", "--len", "65536" },
	  "out of range for uint16_t" },
	{ "index_above_int32", { "string_index", "--node", node, "--prop", "x", "--index", "2147483648" },
	  "out of range for int32_t" },
	{ "index_below_int32", { "string_index", "--node", node, "--prop", "x", "--index", "-2147483649" },
	  "out of range for int32_t" },
	{ "signed_hex_above_int32", { "str2int", "--node", node, "--prop", "x", "--default", "0x80000000" },
	  "out of range for int32_t" },
	{ "plus_sign", { "str2int", "--node", node, "--prop", "x", "--default", "+5" }, "not a number" },
	{ "trailing_junk", { "u32", "--node", node, "--prop", "x", "--default", "12abc" }, "not a number" },
	{ "bare_hex_prefix", { "u32", "--node", node, "--prop", "x", "--default", "0x" }, "not a number" },
	{ "double_minus", { "str2int", "--node", node, "--prop", "x", "--default=--5" }, "not a number" },
	{ "empty_number", { "u32", "--node", node, "--prop", "x", "--default", "" }, "--default \"\": not a number" },
	{ "bad_log_level", { "u32", "--node", node, "--prop", "x", "--log-level", "0xZZ" },
	  "--log-level \"0xZZ\": not a number" },
	{ "array_above_buffer_limit", { "u32_array", "--node", node, "--prop", "x", "--len", "1048577" },
	  "a buffer of 1048577 elements is above the limit of 1048576" },
	{ "table_above_buffer_limit",
	  { "string_array", "--node", node, "--prop", "x", "--row", "1025", "--col", "1024" },
	  "a buffer of 1049600 elements" },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Read, UsageError, testing::ValuesIn(usage_cases),
			 [](const auto &info) { return std::string(info.param.name); });

// The largest buffers the tool accepts are run: the reader fails on the short
// property (1), it is not refused (2).  row * col = 2^32 wraps to a buffer of 0.
TEST(BufferLimit, LargestBuffersAreAccepted)
{
	// The first two cases sit exactly on the limit of 1048576 elements, the second as 1024 * 1024;
	// usage_cases holds the values just above it, 1048577 and 1025 * 1024 = 1049600. In the third,
	// 0x10000 * 0x10000 = 2^32 is 0 in 32 bits, so the limit applies to the wrapped product.
	struct {
		args_t args;
		// The buffer's length as seen in the "data" array of the output, which is printed in full
		// although the read fails.
		std::size_t elements;
	} const cases[] = {
		{ { "u32_array", "--node", node, "--prop", "cells", "--len", "1048576" }, 1048576 },
		{ { "string_array", "--node", node, "--prop", "table", "--row", "1024", "--col",
		    "1024" },
		  1048576 },
		{ { "string_array", "--node", node, "--prop", "table", "--row", "0x10000", "--col",
		    "0x10000" },
		  0 },
	};
	for (const auto &c : cases) {
		// A copy, since the table is const and "--json" has to be added.
		auto args = c.args;
		args.push_back("--json");
		const tool_run run = read_dtb(args);
		// Adds the case's arguments to any failure below, which would otherwise not tell which
		// turn of the loop it came from.
		SCOPED_TRACE(testing::PrintToString(c.args));
		// Stops at the first case that is refused: standard output would then be empty, and
		// parsing it on the next line would throw.
		ASSERT_EQ(run.status, 1) << run.err;
		EXPECT_EQ(json::parse(run.out)["data"].size(), c.elements);
	}
}

// Works on the help text alone and reads no tree, so it calls run_tool() directly instead of going
// through read_tree().
TEST(Help, ListsEveryReaderWithItsOptions)
{
	const tool_run run = run_tool({ "read", "--help" });
	EXPECT_EQ(run.status, 0);
	for (const char *reader :
	     { "u8", "u32", "u8_array", "u16_array", "u32_array", "string", "string_index",
	       "u32_count", "count_strings", "str2int", "string_array" })
		EXPECT_NE(run.out.find(std::string("\n  ") + reader + "[_compatible] "),
			  std::string::npos)
			<< reader;
	// Pins the option types and the column they start in: the name takes 21 characters and 7
	// spaces follow, so the options begin after 28. Square brackets mark --init as optional, while
	// --len has none.
	EXPECT_NE(run.out.find("u8_array[_compatible]       --len uint16_t [--init uint8_t]"),
		  std::string::npos);
	// The same column with a longer name, 25 characters and 3 spaces. Both --row and --col are
	// shown without brackets, in line with the "needs --col" case above.
	EXPECT_NE(run.out.find("string_array[_compatible]   --row uint32_t --col uint32_t"),
		  std::string::npos);
}

TEST(Help, NoCommandIsAUsageError)
{
	// An empty list leaves the program name as the only argument. That ends with 2, like other
	// usage errors, while asking for help is a success.
	EXPECT_EQ(run_tool({}).status, 2);
	EXPECT_EQ(run_tool({ "--help" }).status, 0);
}

} // namespace
