// SPDX-License-Identifier: GPL-2.0
//
// `tavik schema DRIVER.c...`: the devicetree binding a driver's probe
// implies, in the dt-schema format; with --against BINDING.yaml, the drift
// between the driver and that binding instead.
#pragma once

#include "tools/driver/scan_options.h"
#include "tools/tree/tree_source.h"

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tavik::tool {

struct schema_request {
	std::vector<std::string> drivers;
	scan_options scan;
	std::string output;
	std::string example;
	tree_options example_opts;
	std::string against;
	bool json = false;
	std::vector<std::string> maintainers;
	std::string title;
};

CLI::App *add_schema_command(CLI::App &app, schema_request &request);

// Writes the binding (exit 0), or prints the drift (exit 1 when there is
// any difference, 0 when none).  Throws tool_error (exit 2) for a driver
// that cannot be parsed or has no match table, or a binding that cannot be
// read.
int run_schema(const schema_request &request);

} // namespace tavik::tool
