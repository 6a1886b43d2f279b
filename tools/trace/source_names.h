// SPDX-License-Identifier: GPL-2.0
//
// A caller's source lines named as the prediction names them: the debug
// info's file names ("drivers/power/supply/x.c", or the build's absolute
// path) matched to the driver files given to --from and to the other files
// the prediction's rows name, so that a trace's FILE:LINE and a predicted
// row's FILE:LINE compare as equal texts.
#pragma once

#include "tools/trace/debug_info.h"

#include <string>
#include <vector>

namespace tavik::tool::trace {

struct located {
	std::string from;   // "FILE:LINE"; empty when the caller is not resolved
	std::string driver; // the --from file the line is in; empty for another file
	bool known = false; // the line is in a file the prediction names
	std::string why_not;
};

class source_names {
public:
	// @others: files the prediction names besides the drivers.
	source_names(const std::vector<std::string> &drivers,
		     const std::vector<std::string> &others);

	// The innermost frame in a file the prediction names; else the
	// innermost frame, by the debug info's own name.
	located locate(const resolution &r) const;

	// The known file @debug_file is, as the prediction names it, or empty
	// (no match, or two equally good).
	std::string known_file(const std::string &debug_file) const;

private:
	std::vector<std::string> files_, drivers_;
	std::vector<std::vector<std::string>> components_; // of each file's absolute path
};

} // namespace tavik::tool::trace
