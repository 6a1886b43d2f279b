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
#include <optional>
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

// A file parsed as parse_drivers() does, or why it cannot be.
struct parse_outcome {
	std::optional<parsed_driver> driver;
	std::string error; // the tool_error's message, when no driver
};

// Parses each of @files, up to @jobs at once; one outcome per file, in
// order.  The parses run in their limited children first, then their units
// are loaded, so that no child is forked while this process is inside
// libclang.
std::vector<parse_outcome> parse_each(const std::vector<std::string> &files,
				      const scan_options &options, unsigned jobs);

// One thread's own copy of each of a run's parsed drivers, each loaded from
// its saved parse the first time the thread runs one of its probes: a
// libclang unit is walked by one thread at a time, so threads that run
// probes at once each walk their own.
class driver_copies {
public:
	explicit driver_copies(const std::vector<parsed_driver> &shared);
	// The copy of @shared, which is one of the run's drivers.  Throws
	// tool_error when it cannot be loaded, or when its registrations are not
	// those of @shared.
	const parsed_driver &copy_of(const parsed_driver &shared);

private:
	const std::vector<parsed_driver> &shared_;
	std::vector<std::unique_ptr<parsed_driver>> copies_;
};

// As probe_drivers(), with the files parsed already.  Binding reads only
// @tree.  The probes of bound drivers run on the units of @copies when
// given (this thread's own), else on the shared units, under
// @interpretation when given.
std::vector<driver_result> probe_parsed(const host::device_tree &tree,
					const std::vector<parsed_driver> &drivers,
					const bounds &limits = {},
					std::mutex *interpretation = nullptr,
					driver_copies *copies = nullptr);

// One result per registered driver of each file (one with not_bound set
// for a file that registers none).  Makes @tree live for the duration.
// Throws tool_error when a file cannot be parsed.
std::vector<driver_result> probe_drivers(const host::device_tree &tree,
					 const std::vector<std::string> &files,
					 const scan_options &options, const bounds &limits = {});

} // namespace tavik::tool::probe
