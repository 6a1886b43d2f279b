// SPDX-License-Identifier: GPL-2.0
//
// A driver's plan from its probes as the interpreter runs them without a
// board: on a stand-in node per compatible of its match table (as `tavik
// schema` runs them), first with only what the probe cannot do without,
// then with every property it reads given a value, so that the reads on
// each path are made.  Every read the runs make is a plan line where the
// plan format holds it, else a comment saying why not; the reads of the
// file no run reaches are comments too.
#pragma once

#include "tools/driver/scan_options.h"
#include "tools/plan/plan.h"

#include <string>
#include <vector>

namespace tavik::tool {

struct driver_plan {
	std::string file; // as given
	std::vector<plan_read> reads;
	// Where the runs stopped short ("exploration stopped: ..."), or what
	// they could not run.
	std::vector<std::string> notes;
};

// One plan per file, in the order given.  Throws tool_error when a file
// cannot be parsed, or when the files register no driver with a
// compatible.
std::vector<driver_plan> plan_drivers(const std::vector<std::string> &files,
				      const scan_options &options);

} // namespace tavik::tool
