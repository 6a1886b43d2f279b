// SPDX-License-Identifier: GPL-2.0
//
// `tavik plan DRIVER.c...`: prints the plan of a driver's reads as the
// interpreter finds them on every path of its probes, ready for `tavik
// check --plan`.
#pragma once

#include "tools/driver/scan_options.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tavik::tool {

struct plan_request {
	std::vector<std::string> drivers;
	scan_options scan;
};

CLI::App *add_plan_command(CLI::App &app, plan_request &request);

// Prints the plan; returns 0.  Throws tool_error for a file that cannot be
// parsed, or files that register no driver.
int run_plan_command(const plan_request &request);

} // namespace tavik::tool
