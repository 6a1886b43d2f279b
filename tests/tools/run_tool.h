// SPDX-License-Identifier: GPL-2.0
//
// Runs the tavik command as a separate process and captures what it prints.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct tool_run {
	int status = -1; // exit status; -1 when the process did not exit normally
	int signal = 0;	 // the signal that ended it, if one did
	std::string out;
	std::string err;
};

// Where the tool's process runs; every empty field keeps the default.
struct tool_io {
	std::string tmpdir = {};      // the process's TMPDIR
	std::string stdin_path = {};  // its standard input (default: /dev/null)
	std::string stdout_path = {}; // its standard output (default: captured)
	std::string cwd = {};	      // its working folder
	bool close_stdin = false;     // start it with standard input closed
	// Its standard error a pseudo-terminal (what the terminal shows is
	// captured as err).
	bool stderr_terminal = false;
	// When set: sent once the process has a file in tmpdir, 300 ms later.
	int signal_once_busy = 0;
};

// Runs the tool built by this tree with @args (no shell).
tool_run run_tool(const std::vector<std::string> &args, const tool_io &io);
// The same with @tmpdir, when not empty, as the process's TMPDIR.
tool_run run_tool(const std::vector<std::string> &args, const std::string &tmpdir = "");

// Whether a process's command line mentions @text (cpp and cc1 name the
// temporary file they write).
bool process_mentions(const std::string &text);

// Whether no process mentions @text within two seconds (SIGKILL is sent by
// the time the tool ends; cpp and cc1 may take a moment to go).
bool processes_gone(const std::string &text);

// The lines of @text, without their newlines.
std::vector<std::string> lines_of(const std::string &text);

// A private directory, removed by scope.
struct scratch_dir {
	std::filesystem::path path;
	scratch_dir();
	~scratch_dir();
	scratch_dir(const scratch_dir &) = delete;
	scratch_dir &operator=(const scratch_dir &) = delete;
	// Writes @content to the file @name in the directory; returns its path.
	std::string file(const std::string &name, const std::string &content) const;
};
