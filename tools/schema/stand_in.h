// SPDX-License-Identifier: GPL-2.0
//
// Running a driver's probe without a board: for each compatible of its
// match table, a tree holding one node of that compatible below a parent
// node (which an MFD cell reads as its parent device's), and nothing else.
// Where the probe fails on a missing property, the property is added with a
// value of the reader's type and the probe runs again, so that every
// property the probe cannot do without is found, each in the run that
// failed for it.
#pragma once

#include "tools/probe/analyse.h"
#include "tools/probe/probe_result.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavik::tool::schema {

struct stand_in_runs {
	std::vector<probe::driver_result> results; // every run, of every compatible
	// Per compatible, the properties added (name -> device-tree source
	// text of the value) for its last run: values the probe accepted.
	std::map<std::string, std::map<std::string, std::string>> values;
	std::vector<std::string> compatibles; // the match table, in its order
	std::vector<std::string> notes;	      // where the runs had to stop, and why
};

// Every run interprets the same parsed @drivers.  With @every_read_passes,
// up to that many runs a compatible follow with every property the probe
// read given a value, and a child of any name (stand_in_any_child), so that
// the reads behind optional properties and in the node's children are made
// too.  Throws tool_error when they register no driver with a compatible.
stand_in_runs run_without_board(const std::vector<probe::parsed_driver> &drivers,
				int every_read_passes = 0);

// The node a stand-in tree binds, and the node above it.
constexpr const char *stand_in_node = "/parent/device";
constexpr const char *stand_in_parent = "/parent";
// A child of the stand-in node that no driver looks up by name: the one
// a probe walking its children finds.
constexpr const char *stand_in_any_child = "/parent/device/any-child";
// The node a stand-in phandle points at.
constexpr const char *stand_in_target = "/target";

// A value of the reader's type, as device-tree source ("" for an empty
// property); none for a read whose value no stand-in can give.
std::optional<std::string> stand_in_value(const probe::read_type &t, std::int64_t value,
					  std::size_t cells = 1);

} // namespace tavik::tool::schema
