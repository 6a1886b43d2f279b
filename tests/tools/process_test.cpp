// SPDX-License-Identifier: GPL-2.0
//
// The child processes behind cpp and dtc: a reader that throws still ends
// and reaps the child, a step of starting it that fails is reported, and
// the limits say which one ended it.
#include "tools/tree/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>

namespace {

using tavik::tool::process_setup;
using tavik::tool::run_process;

TEST(Process, ThrowingReaderStillEndsAndReapsTheChild)
{
	pid_t child = 0;
	process_setup setup;
	setup.on_error_output = [&](std::string_view text) {
		child = std::stoi(std::string(text));
		throw std::runtime_error("reader failed");
	};
	EXPECT_THROW(run_process({ "sh", "-c", "echo $$ >&2; exec sleep 60" }, setup),
		     std::runtime_error);
	ASSERT_GT(child, 0);
	// Reaped: neither running nor a zombie of this process.
	EXPECT_EQ(kill(child, 0), -1);
	EXPECT_EQ(errno, ESRCH);
	EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);
}

// exec of a folder: the child reports the step on its
// pipe, and run_process throws instead of returning an exit status.
TEST(Process, FailingStartIsReported)
{
	try {
		run_process({ "/" });
		FAIL() << "no error";
	} catch (const std::system_error &e) {
		EXPECT_EQ(e.code().value(), EACCES);
		EXPECT_EQ(std::string(e.what()).rfind("cannot start it for /", 0), 0u) << e.what();
	}
	EXPECT_THROW(run_process({ "no-such-program-here" }), std::system_error);
}

TEST(Process, LimitsAreNamed)
{
	process_setup setup;
	setup.limits.cpu_seconds = 1;
	auto run = run_process({ "sh", "-c", "while :; do :; done" }, setup);
	EXPECT_EQ(run.limit_hit, "CPU-time limit (1 s)");
	setup.limits.wall_seconds = 1;
	run = run_process({ "sleep", "30" }, setup);
	EXPECT_EQ(run.limit_hit, "wall-clock limit (1 s)");
	EXPECT_EQ(describe_status("sleep", run), "sleep stopped at its wall-clock limit (1 s)");
	// Also one that closed its standard error first.
	run = run_process({ "sh", "-c", "exec 2>&-; sleep 30" }, setup);
	EXPECT_EQ(run.limit_hit, "wall-clock limit (1 s)");
	// Standard error past its limit is read to the end and cut.
	setup = {};
	setup.error_bytes = 10;
	run = run_process({ "sh", "-c", "head -c 1000000 /dev/zero | tr '\\0' x >&2" }, setup);
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.error_output, "xxxxxxxxxx");
	EXPECT_TRUE(run.error_output_cut);
}

// A file that cannot be read, or holds more than asked, is an error, never
// an empty content.
TEST(Process, ReadWholeFileRefusesRatherThanReturnsEmpty)
{
	using tavik::tool::read_whole_file;
	EXPECT_THROW(read_whole_file("/no/such/file", 100), std::system_error);
	EXPECT_THROW(read_whole_file("/", 100), std::system_error); // EISDIR
	EXPECT_THROW(read_whole_file("/dev/zero", 100), std::length_error);
	EXPECT_EQ(read_whole_file("/dev/null", 100).size(), 0u);
}

TEST(Process, InputReachesTheChild)
{
	const std::string input(1 << 20, 'y'); // more than a socket buffer holds
	process_setup setup { .input = &input };
	const auto run = run_process({ "sh", "-c", "wc -c >&2" }, setup);
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.error_output, "1048576\n");
}

} // namespace
