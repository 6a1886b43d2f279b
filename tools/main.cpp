// SPDX-License-Identifier: GPL-2.0
//
// tavik: runs tavik's device-tree readers on the host, over the host device
// tree, so that a board's tree can be checked the way its drivers read it.
#include "tools/errors.h"
#include "tools/read_command.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {

constexpr int exit_usage = 2;

int run(int argc, char **argv)
{
	CLI::App app { "Run tavik's device-tree readers on the host.", "tavik" };
	app.require_subcommand(1);
	app.footer("Run 'tavik read --help' for the readers and the options each one takes.");
	tavik::tool::read_request request;
	tavik::tool::add_read_command(app, request);

	try {
		app.parse(argc, argv);
	} catch (const CLI::ParseError &e) {
		// --help is a ParseError of exit code 0; every real one is a usage error.
		return app.exit(e) == 0 ? 0 : exit_usage;
	}
	try {
		return tavik::tool::run_read(request);
	} catch (const tavik::tool::tool_error &e) {
		std::cerr << "tavik read: " << e.what() << '\n';
		return exit_usage;
	}
}

} // namespace

int main(int argc, char **argv)
{
	try {
		return run(argc, argv);
	} catch (const std::exception &e) {
		std::cerr << "tavik: " << e.what() << '\n';
		return exit_usage;
	}
}
