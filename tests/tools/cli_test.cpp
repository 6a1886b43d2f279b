// SPDX-License-Identifier: GPL-2.0
//
// The tavik command line itself: parser errors in the tool's one-line form,
// --version, the help's examples, and output that cannot be written.
#include "run_tool.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using args_t = std::vector<std::string>;

TEST(CommandLine, ParserErrorsAreOneLineNamingTheSubcommand)
{
	// Each row pairs the arguments with the exact line expected on stderr. Once a subcommand is
	// recognised, the message starts with its name and points to its own help. A misspelt one such
	// as "raed", or no arguments, gets the top-level "tavik:" prefix and "tavik --help".
	struct {
		args_t args;
		const char *line;
	} const cases[] = {
		{ { "read", TOOLS_DTB, "u32", "--node", "/node" },
		  "tavik read: --prop is required (see tavik read --help)" },
		{ { "read", TOOLS_DTB, "u32", "--prop", "x", "--bogus" },
		  "tavik read: The following argument was not expected: --bogus (see tavik read "
		  "--help)" },
		{ { "read", TOOLS_DTB, "u32", "--prop", "x", "--node" },
		  "tavik read: --node: 1 required PATH missing (see tavik read --help)" },
		{ { "--bogus" }, "tavik: unknown command or option '--bogus' (see tavik --help)" },
		{ { "raed", TOOLS_DTB },
		  "tavik: unknown command or option 'raed' (see tavik --help)" },
		{ {}, "tavik: A subcommand is required (see tavik --help)" },
	};
	for (const auto &c : cases) {
		const tool_run run = run_tool(c.args);
		EXPECT_EQ(run.status, 2);
		EXPECT_EQ(run.out, "");
		EXPECT_EQ(run.err, std::string(c.line) + "\n");
	}
}

TEST(CommandLine, Version)
{
	const tool_run run = run_tool({ "--version" });
	EXPECT_EQ(run.status, 0);
	// regex_match must cover the whole output, so "tavik 1.2.3\n" passes while an extra line or a
	// missing newline fails.
	EXPECT_TRUE(std::regex_match(run.out, std::regex("tavik [0-9]+\\.[0-9]+\\.[0-9]+\n")))
		<< run.out;
}

// A full disk is a failure with one line, not a silent success.
TEST(CommandLine, FailedWriteToStandardOutput)
{
	// Opening /dev/full succeeds but writes to it fail with ENOSPC, so the error appears only when
	// output is really written out.
	const tool_io full { .stdout_path = "/dev/full" };
	struct {
		args_t args;
		const char *line;
	} const cases[] = {
		{ { "read", TOOLS_DTB, "u32", "--node", "/node", "--prop", "cells" },
		  "tavik read: cannot write to standard output (No space left on device)" },
		{ { "read", TOOLS_DTB, "u32", "--node", "/node", "--prop", "cells", "--json" },
		  "tavik read: cannot write to standard output (No space left on device)" },
		{ { "read", "--help" },
		  "tavik read: cannot write to standard output (No space left on device)" },
		{ { "--version" },
		  "tavik: cannot write to standard output (No space left on device)" },
	};
	for (const auto &c : cases) {
		const tool_run run = run_tool(c.args, full);
		EXPECT_EQ(run.status, 2);
		EXPECT_EQ(run.err, std::string(c.line) + "\n");
	}
}

// The help's examples, joined across their "\" continuations; those that
// name a kernel tree (<linux>) are left out.
std::vector<args_t> help_examples(const std::string &help)
{
	std::vector<args_t> examples;
	std::string command;
	// A trailing backslash is cut and no newline added, so the next line continues the same
	// command: "tavik read x \" and "--json" become "tavik read x --json". If the help has no
	// "Examples", substr throws, which fails the test.
	for (const std::string &line : lines_of(help.substr(help.find("Examples"))))
		command += line.ends_with("\\") ? line.substr(0, line.size() - 1) : line + "\n";
	for (const std::string &line : lines_of(command)) {
		std::istringstream words(line);
		// Words are split at whitespace alone and quotes stay in them, so an example here cannot
		// rely on shell quoting.
		args_t args { std::istream_iterator<std::string>(words), {} };
		// The leading "tavik" is removed because run_tool takes just the arguments; a line holding
		// nothing else is no example.
		if (args.size() > 1 && args[0] == "tavik" && line.find('<') == std::string::npos)
			examples.emplace_back(args.begin() + 1, args.end());
	}
	return examples;
}

TEST(Help, ExamplesRunAsShownFromTheSourceFolder)
{
	for (const char *command : { "read", "check", "plan" }) {
		const auto examples = help_examples(run_tool({ command, "--help" }).out);
		// Without this check, a help whose examples were not found would pass with nothing run.
		ASSERT_FALSE(examples.empty()) << command;
		for (const auto &args : examples) {
			// Relative paths in the examples resolve against the source folder, hence the working
			// directory.
			const tool_run run = run_tool(args, tool_io { .cwd = TAVIK_SOURCE_DIR });
			EXPECT_EQ(run.status, 0) << testing::PrintToString(args) << ": " << run.err;
		}
	}
}

} // namespace
