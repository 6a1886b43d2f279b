// SPDX-License-Identifier: GPL-2.0
//
// Drivers made to break `tavik check`: reads the kernel itself would make
// out of bounds, nesting deeper than a walk can take, C that does not parse,
// a file that registers no driver.  Each ends with its exit status and
// what a person reads, and leaves no temporary file.
#include "run_tool.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using args_t = std::vector<std::string>;

const std::string dir = std::string(TOOLS_FIXTURES) + "/driver_input";
const std::string include = std::string(TOOLS_FIXTURES) + "/probe/include";

tool_run check(const std::string &board, const std::string &driver, const args_t &extra = {},
	       const std::string &tmpdir = "")
{
	args_t args = { "check", board, "--from", driver, "--from-I", include };
	args.insert(args.end(), extra.begin(), extra.end());
	return run_tool(args, tool_io { .tmpdir = tmpdir, .cwd = dir });
}

TEST(DriverInput, IndexWhoseSizeCheckWrapsIsNotEvaluated)
{
	const tool_run run = check("index.dts", "index.c");
	ASSERT_EQ(run.status, 0) << run.err;
	const auto lines = lines_of(run.out);
	ASSERT_EQ(lines.size(), 12u) << run.out;
	const std::string c = "index.c:";
	const std::string call = "  of_property_read_u32_index  /index  fixture,cells  ";
	const std::string why = " past the property's 8 bytes: its size check of (index + 1) * ";
	EXPECT_EQ(lines[3], "    " + c + "13" + call + "ok             2");
	EXPECT_EQ(lines[4], "    " + c + "14" + call + "not evaluated");
	EXPECT_EQ(lines[5],
		  "      the kernel reads element 1073741824" + why + "4 wraps in 32 bits");
	EXPECT_EQ(lines[7],
		  "      the kernel reads element 4294967295" + why + "4 wraps in 32 bits");
	EXPECT_EQ(lines[8], "    " + c + "16" + call + "fallback       0") << "-EOVERFLOW";
	EXPECT_EQ(lines[10],
		  "      the kernel reads element 536870912" + why + "8 wraps in 32 bits");
}

// A driver that registers @probe_body's probe for fixture,index, after
// @before.
std::string driver_text(const std::string &before, const std::string &probe_body)
{
	return "#include <linux/probe_fixture.h>\n" + before +
	       "static int d_probe(struct platform_device *pdev)\n{\n" + probe_body +
	       "}\n"
	       "static const struct of_device_id d_match[] = {\n"
	       "\t{ .compatible = \"fixture,index\" },\n\t{},\n};\n"
	       "static struct platform_driver d_driver = {\n\t.probe = d_probe,\n"
	       "\t.driver = { .name = \"d\", .of_match_table = d_match },\n};\n";
}

// What is not a driver the tool can check ends the run with one line and
// exit 2; a missing header stays a note and the probe runs.
TEST(DriverInput, WhatCannotBeCheckedIsOneLine)
{
	const std::string read = "\tu32 v;\n\treturn of_property_read_u32(pdev->dev.of_node, "
				 "\"fixture,cells\", &v);\n";
	const std::string nested = "static int n(void) { return " + std::string(300, '(') + "1" +
				   std::string(300, ')') + "; }\n";
	const struct {
		std::string text;
		int status;
		std::string err; // after "tavik check: FILE"
	} cases[] = {
		{ driver_text("", "\treturn 1 +;\n"), 2, ":4:12: expected expression\n" },
		{ driver_text(nested, read), 2,
		  ":2:285: bracket nesting level exceeded maximum of 256\n" },
		{ "#include <linux/probe_fixture.h>\nint helper(struct device_node *np)\n{\n"
		  "\tu32 v;\n\treturn of_property_read_u32(np, \"fixture,cells\", &v);\n}\n",
		  2,
		  ": registers no platform, i2c or spi driver and no other --from file calls "
		  "into it: nothing of it was checked\n" },
		{
			"#include <linux/missing.h>\n" + driver_text("", read),
			0,
			"",
		},
	};
	for (const auto &c : cases) {
		const scratch_dir scratch;
		const std::string driver = scratch.file("d.c", c.text);
		const tool_run run = check("index.dts", driver);
		EXPECT_EQ(run.status, c.status) << c.text << run.out;
		if (c.status == 2) {
			EXPECT_EQ(run.err, "tavik check: " + driver + c.err);
			EXPECT_EQ(run.out, "");
		} else {
			EXPECT_EQ(run.err,
				  "tavik check: note: " + driver +
					  ": read without linux/missing.h (not found; give "
					  "the build's include folders)\n");
			EXPECT_NE(run.out.find("fixture,cells  ok      1"), std::string::npos)
				<< run.out;
		}
	}
}

// A function of @count initialisations, each naming the one before: libclang
// recurses through the chain when it loads the saved unit.
std::string chained_driver(const scratch_dir &scratch, int count)
{
	std::string body = "\tint x0 = 0;\n";
	for (int i = 1; i <= count; i++)
		body += "\tint x" + std::to_string(i) + " = x" + std::to_string(i - 1) + ";\n";
	return scratch.file(
		"chain.c",
		"#include <linux/probe_fixture.h>\n"
		"static int chain_probe(struct platform_device *pdev)\n{\n" +
			body +
			"\treturn of_property_read_u32_index(pdev->dev.of_node, "
			"\"fixture,cells\", x" +
			std::to_string(count) +
			", &x0);\n}\n"
			"static const struct of_device_id chain_match[] = {\n"
			"\t{ .compatible = \"fixture,index\" },\n\t{},\n};\n"
			"static struct platform_driver chain_driver = {\n"
			"\t.probe = chain_probe,\n"
			"\t.driver = { .name = \"chain\", .of_match_table = chain_match },\n};\n");
}

TEST(DriverInput, ThousandsOfChainedInitialisationsAreWalked)
{
	const scratch_dir scratch, tmp;
	const std::string driver = chained_driver(scratch, 20000);
	const tool_run run = check("index.dts", driver, {}, tmp.path.string());
	ASSERT_EQ(run.status, 0) << run.err;
	const auto lines = lines_of(run.out);
	ASSERT_EQ(lines.size(), 5u) << run.out;
	EXPECT_EQ(lines[3],
		  "    " + driver +
			  ":20005  of_property_read_u32_index  /index  fixture,cells  ok      1")
		<< "x20000 is x0's 0";
	EXPECT_TRUE(std::filesystem::is_empty(tmp.path));
}

} // namespace
