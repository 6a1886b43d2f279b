// SPDX-License-Identifier: GPL-2.0
//
// A caller's source lines named as the prediction names them: the debug
// info's file names ("drivers/power/supply/x.c", or the build's absolute
// path) matched to the driver files given to --from, so that a trace's
// FILE:LINE and a predicted row's FILE:LINE compare as equal texts.
#pragma once

#include "tools/trace/debug_info.h"

#include <string>
#include <vector>

namespace tavik::tool::trace {

struct located {
	std::string from;   // "FILE:LINE"; empty when the caller is not resolved
	std::string driver; // the --from file the line is in; empty for another file
	std::string why_not;
};

class source_names {
public:
	explicit source_names(const std::vector<std::string> &drivers);

	// The innermost frame in a given driver; else the innermost frame, by
	// the debug info's own name.
	located locate(const resolution &r) const;

	// The --from file @debug_file names, or empty (no match, or two equally good).
	std::string driver_of(const std::string &debug_file) const;

private:
	std::vector<std::string> drivers_;
	std::vector<std::vector<std::string>> components_; // of each driver's absolute path
};

} // namespace tavik::tool::trace
