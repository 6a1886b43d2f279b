// SPDX-License-Identifier: GPL-2.0
//
// `tavik read TREE READER ...`: runs one reader against a device tree as a
// driver would and shows what the driver sees.
#pragma once

#include "tools/read/parameters.h"
#include "tools/tree/tree_source.h"

#include <CLI/CLI.hpp>

#include <array>
#include <optional>
#include <string>

namespace tavik::tool {

// The module's log mask at load, as --log-level takes it ("0x07").
std::string default_log_level();

// The command line of `tavik read`, as typed: numbers stay text until the
// reader, and with it each argument's C type, is known.
struct read_request {
	std::string tree;
	tree_options tree_opts;
	std::string reader;
	std::optional<std::string> node;
	std::optional<std::string> compatible;
	std::string prop;
	std::string tag = "cli";
	// The text of each of call_parameters, as --NAME gave it.
	std::array<std::optional<std::string>, call_parameters.size()> numbers;
	std::string log_level = default_log_level();
	bool json = false;
};

// Adds the `read` subcommand to @app, filling @request when it is parsed.
CLI::App *add_read_command(CLI::App &app, read_request &request);

// Runs the parsed command and returns its exit status: 0 when the reader's
// result is not negative, 1 when it is.  Throws usage_error or tree_error.
int run_read(const read_request &request);

} // namespace tavik::tool
