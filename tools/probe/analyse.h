// SPDX-License-Identifier: GPL-2.0
//
// A driver's probes run over one board: its registrations, the nodes each
// binds, and for each the interpreted probe.
#pragma once

#include "host/device_tree.h"
#include "tools/driver/driver_scan.h"
#include "tools/probe/bounds.h"
#include "tools/probe/probe_result.h"

#include <string>
#include <vector>

namespace tavik::tool::probe {

// One result per registered driver of each file (one with not_bound set
// for a file that registers none).  Makes @tree live for the duration.
// Throws tool_error when a file cannot be parsed.
std::vector<driver_result> probe_drivers(const host::device_tree &tree,
					 const std::vector<std::string> &files,
					 const scan_options &options, const bounds &limits = {});

} // namespace tavik::tool::probe
