// SPDX-License-Identifier: GPL-2.0
//
// A driver's probes run over one board: its registrations, the nodes each
// binds, and for each the interpreted probe.
#pragma once

#include "host/device_tree.h"
#include "tools/driver/driver_scan.h"
#include "tools/driver/translation_unit.h"
#include "tools/probe/bounds.h"
#include "tools/probe/probe_result.h"
#include "tools/probe/registration.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavik::tool::probe {

// A driver's file parsed once, ready to be run over any number of boards.
struct parsed_driver {
	std::string file;
	std::unique_ptr<translation_unit> unit;
	registration reg;
	std::vector<read_row> rows; // every read of the file, for not-reached rows
};

// Parses each of @files (throws tool_error when one cannot be parsed).
std::vector<parsed_driver> parse_drivers(const std::vector<std::string> &files,
					 const scan_options &options);

// As probe_drivers(), with the files parsed already.  Binding reads only
// @tree; the probes of bound drivers run under @interpretation when given,
// as the parsed units cannot be walked by several threads at once.
std::vector<driver_result> probe_parsed(const host::device_tree &tree,
					const std::vector<parsed_driver> &drivers,
					const bounds &limits = {},
					std::mutex *interpretation = nullptr);

// One result per registered driver of each file (one with not_bound set
// for a file that registers none).  Makes @tree live for the duration.
// Throws tool_error when a file cannot be parsed.
std::vector<driver_result> probe_drivers(const host::device_tree &tree,
					 const std::vector<std::string> &files,
					 const scan_options &options, const bounds &limits = {});

} // namespace tavik::tool::probe
