// SPDX-License-Identifier: GPL-2.0
//
// `tavik check --from DRIVER.c` with no tree: each probe runs on a stand-in
// node per compatible of its match table (as `tavik schema` builds it),
// once with every property the probe reads, then once with each property
// it can do without left out.  What the probe does with an output whose
// read failed is then found where no board reaches it: an unset finding
// with the driver's line.
#pragma once

#include "tools/check/check_command.h"
#include "tools/matrix/finding.h"

#include <ostream>
#include <string>
#include <vector>

namespace tavik::tool {

struct boardless_finding {
	std::string compatible;
	std::string left_out; // "node property" left out of the run, or "" for the full one
	matrix::finding found;
};

struct boardless_result {
	std::vector<boardless_finding> findings; // once per compatible, read and kind
	std::vector<std::string> notes;		 // where a run had to stop, and why
	std::size_t compatibles = 0, runs = 0;
};

// Throws tool_error when a file cannot be parsed or registers no driver.
boardless_result check_without_board(const std::vector<std::string> &files,
				     const scan_options &options);

// The table (or the JSON document) of @result; the exit status as
// --fail-on asks.
int print_boardless(std::ostream &out, const boardless_result &result,
		    const check_request &request);

} // namespace tavik::tool
