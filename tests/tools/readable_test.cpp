// SPDX-License-Identifier: GPL-2.0
//
// The text a person reads, pinned whole where a count or a name in it could
// be wrong while the JSON is right: the matrix's summary line, and a plan's
// two-compatible match over several boards.
#include "run_tool.h"

#include <gtest/gtest.h>

namespace {

const std::string fixtures = TOOLS_FIXTURES;

TEST(Readable, MatrixSummaryLineCountsWhatTheRowsShow)
{
	const tool_run run = run_tool({ "check", "--boards", "matrix/boards", "--from",
					"probe/required.c", "--from-I", "probe/include" },
				      tool_io { .cwd = fixtures });
	ASSERT_EQ(run.status, 1) << run.err;
	const auto lines = lines_of(run.out);
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(),
		  "4 boards (0 not loaded), 2 driver and board pairs bound, 2 not "
		  "bound; probes: 1 complete, 1 fail, 0 depend; findings: 1 errors, 0 "
		  "warnings, 0 info");
}

// The form the example plan uses: each compatible of the list binds, on
// every board given.
TEST(Readable, TwoCompatibleMatchOverSeveralBoards)
{
	const scratch_dir dir;
	const std::string plan = dir.file(
		"two.plan", "u32 match:fixture,other|fixture,gauge fixture,calib-micro-ohms "
			    "expect=ok default=0 tag=t\n");
	const tool_run run = run_tool({ "check", "matrix/boards/good.dts",
					"matrix/boards/nested/misspelt.dts", "--plan", plan },
				      tool_io { .cwd = fixtures });
	ASSERT_EQ(run.status, 1) << run.err;
	const auto lines = lines_of(run.out);
	ASSERT_EQ(lines.size(), 6u) << run.out;
	EXPECT_TRUE(lines[2].starts_with("  fails at " + plan +
					 ":1   0   1     0         1  "
					 "matrix/boards/nested/misspelt.dts"))
		<< run.out;
	EXPECT_TRUE(lines[2].ends_with("  /gauge")) << run.out;
	EXPECT_EQ(lines[4], "  completes cleanly on 1 board (--all lists them)");
	EXPECT_EQ(lines[5], "2 boards (0 not loaded), 2 driver and board pairs bound, 0 not "
			    "bound; probes: 1 complete, 1 fail, 0 depend; findings: 0 errors, 1 "
			    "warnings, 0 info");
}

} // namespace
