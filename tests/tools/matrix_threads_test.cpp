// SPDX-License-Identifier: GPL-2.0
//
// The matrix of interpreted probes on more threads than boards of one kind:
// under ThreadSanitizer (build-tsan/, `make test-tsan`) a data race between
// the board threads ends the tool with TSan's exit status.  Plainly it
// checks that eight jobs give what one job gives.
#include "run_tool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const std::string fixtures = TOOLS_FIXTURES;

TEST(concurrency, MatrixOfProbesOnEightThreads)
{
	// A race is an error: the first one ends the run with exit status 66.
	// Races inside libLLVM (not instrumented) are suppressed (tsan.supp).
	// The parse children are forked from a threaded process and run libclang,
	// which starts threads of its own.
	const std::string options = std::string("halt_on_error=1:exitcode=66:die_after_fork=0:"
						"suppressions=") +
				    TSAN_SUPPRESSIONS;
	::setenv("TSAN_OPTIONS", options.c_str(), 1);
	const scratch_dir dir;
	std::ifstream in(fixtures + "/probe/boards.dts");
	std::ostringstream text;
	text << in.rdbuf();
	for (int i = 0; i < 24; i++)
		dir.file("b" + std::to_string(i) + ".dts", text.str());
	auto run = [&](const std::string &jobs) {
		return run_tool({ "check", "--boards", dir.path.string(), "--from",
				  fixtures + "/probe/required.c", "--from",
				  fixtures + "/probe/supply.c", "--from-I",
				  fixtures + "/probe/include", "--json", "-j", jobs });
	};
	const tool_run eight = run("8");
	ASSERT_NE(eight.status, 66) << eight.err;
	ASSERT_LE(eight.status, 1) << eight.err;
	EXPECT_EQ(eight.err.find("ThreadSanitizer"), std::string::npos) << eight.err;
	EXPECT_EQ(eight.out, run("1").out);
}

} // namespace
