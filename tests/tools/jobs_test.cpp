// SPDX-License-Identifier: GPL-2.0
//
// `tavik check -j N`: far more jobs than boards, than the table of what a
// signal must clean up, or than the open-file limit allows, lose no board;
// a value that is not a number of jobs is one line.
#include "run_tool.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

using args_t = std::vector<std::string>;

const std::string fixtures = TOOLS_FIXTURES;

// @count copies of the matrix fixture's good board.
struct many_boards {
	scratch_dir dir;
	explicit many_boards(int count)
	{
		std::ifstream in(fixtures + "/matrix/boards/good.dts");
		std::ostringstream text;
		text << in.rdbuf();
		for (int i = 0; i < count; i++)
			dir.file("b" + std::to_string(i) + ".dts", text.str());
	}
	args_t args(const std::string &jobs) const
	{
		return { "check",
			 "--boards",
			 dir.path.string(),
			 "--from",
			 fixtures + "/probe/required.c",
			 "--from-I",
			 fixtures + "/probe/include",
			 "--json",
			 "-j",
			 jobs };
	}
};

void expect_every_board_checked(const std::string &out, int boards)
{
	const auto doc = nlohmann::json::parse(out);
	EXPECT_EQ(doc["summary"]["boards"], boards);
	EXPECT_EQ(doc["summary"]["not_loaded"], 0);
	EXPECT_EQ(doc["summary"]["completes"], boards);
}

TEST(Jobs, MoreJobsThanTheRunCanUseLoseNoBoard)
{
	const many_boards boards(100);
	for (const std::string jobs : { "64", "100000" }) {
		const tool_run run = run_tool(boards.args(jobs));
		ASSERT_EQ(run.status, 0) << "-j " << jobs << ": " << run.err;
		expect_every_board_checked(run.out, 100);
	}
}

// With 128 open files, 64 jobs' children would run out of descriptors.
TEST(Jobs, BoundedByTheOpenFileLimit)
{
	const many_boards boards(100);
	std::string command = "ulimit -n 128 && exec '" + std::string(TAVIK_TOOL) + "'";
	for (const auto &arg : boards.args("64"))
		command += " '" + arg + "'";
	const std::string out = (boards.dir.path / "out.json").string();
	const int status = std::system(("sh -c \"" + command + "\" >" + out + " 2>&1").c_str());
	std::ifstream in(out);
	std::ostringstream text;
	text << in.rdbuf();
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
	expect_every_board_checked(text.str(), 100);
}

// SIGTERM or SIGINT while one board's cpp waits on a FIFO and the driver's
// parsed unit is saved: the tool ends by the signal, no child runs on and
// no temporary file or parse folder stays.
TEST(Jobs, SignalDuringAMatrixLeavesNoFileAndNoChild)
{
	for (const int sig : { SIGTERM, SIGINT }) {
		const many_boards boards(20);
		const scratch_dir tmp;
		const std::string fifo = (boards.dir.path / "fifo").string();
		ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
		boards.dir.file("blocked.dts", "/dts-v1/;\n#include \"" + fifo + "\"\n/ { };\n");
		const tool_run run =
			run_tool(boards.args("4"),
				 tool_io { .tmpdir = tmp.path.string(), .signal_once_busy = sig });
		EXPECT_EQ(run.signal, sig) << run.status << ": " << run.err;
		std::string left;
		for (const auto &entry : std::filesystem::recursive_directory_iterator(tmp.path))
			left += " " + entry.path().filename().string();
		EXPECT_EQ(left, "") << "temporary files were left";
		EXPECT_TRUE(processes_gone(tmp.path.string())) << "cpp or cc1 still runs";
	}
}

TEST(Jobs, NotANumberOfJobsIsOneLine)
{
	for (const std::string jobs : { "0", "-1", "abc", "", "2x", "000" }) {
		const tool_run run = run_tool({ "check", TOOLS_DTS, "-j", jobs });
		EXPECT_EQ(run.status, 2) << jobs;
		EXPECT_EQ(run.err,
			  "tavik check: -j: a number of jobs from 1 (see tavik check --help)\n")
			<< jobs;
	}
}

} // namespace
