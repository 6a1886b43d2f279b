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
	return run_tool(args, tmpdir);
}

TEST(DriverInput, IndexWhoseSizeCheckWrapsIsNotEvaluated)
{
	const tool_run run = check(dir + "/index.dts", dir + "/index.c");
	ASSERT_EQ(run.status, 0) << run.err;
	const auto lines = lines_of(run.out);
	ASSERT_EQ(lines.size(), 12u) << run.out;
	const std::string c = dir + "/index.c:";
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

} // namespace
