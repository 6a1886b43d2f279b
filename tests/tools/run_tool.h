// SPDX-License-Identifier: GPL-2.0
//
// Runs the tavik command as a separate process and captures what it prints.
#pragma once

#include <string>
#include <vector>

struct tool_run {
	int status = -1; // exit status; -1 when the process did not exit normally
	std::string out;
	std::string err;
};

// Runs the tool built by this tree with @args (no shell).  @tmpdir, when not
// empty, becomes the process's TMPDIR.
tool_run run_tool(const std::vector<std::string> &args, const std::string &tmpdir = "");

// The lines of @text, without their newlines.
std::vector<std::string> lines_of(const std::string &text);
