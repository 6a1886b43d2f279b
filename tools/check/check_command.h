// SPDX-License-Identifier: GPL-2.0
//
// `tavik check [TREE...] (--plan FILE | --from DRIVER.c...)`: runs a plan's
// reads or drivers' probes against one board, many boards (the matrix) or,
// with no tree, stand-in nodes; with --trace, compares the prediction with a
// trace the kernel took on the board.
#pragma once

#include "tools/driver/scan_options.h"
#include "tools/matrix/matrix_summary.h"
#include "tools/tree/tree_source.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tavik::tool {

struct check_request {
	std::vector<std::string> trees;
	tree_options tree_opts;
	std::string plan;
	std::vector<std::string> drivers;
	scan_options scan;
	bool json = false;
	bool wide = false;
	bool strict = false;
	// Many boards at once: the matrix.
	std::vector<std::string> board_dirs;
	unsigned jobs = 0; // 0: the CPUs (the run bounds the jobs it uses)
	bool quiet = false, all = false, unread = false;
	std::string junit, sarif;
	matrix::fail_on fail_on = matrix::fail_on::error;
	// The prediction compared with a trace of tavik_trace.ko.
	std::string trace;
	std::vector<std::string> debug_info;
};

CLI::App *add_check_command(CLI::App &app, check_request &request);

// The exit status as `tavik check --help` gives it.  Throws tool_error
// (exit status 2) for a bad plan, tree or driver.
int run_check(const check_request &request);

} // namespace tavik::tool
