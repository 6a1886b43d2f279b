// SPDX-License-Identifier: GPL-2.0
//
// `tavik check TREE (--plan FILE | --from DRIVER.c...)`: runs a whole
// driver's reads against a board's tree and shows which succeed, which fall
// back to their default and which fail.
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
	unsigned jobs = 0; // 0: the number of CPUs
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
