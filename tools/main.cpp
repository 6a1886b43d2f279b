// SPDX-License-Identifier: GPL-2.0
//
// tavik: runs tavik's device-tree readers on the host, over the host device
// tree, so that a board's tree can be checked the way its drivers read it.
#include "tools/check/check_command.h"
#include "tools/driver/plan_command.h"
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
	CLI::App *read = tavik::tool::add_read_command(app, request);
	tavik::tool::check_request check_request;
	CLI::App *check = tavik::tool::add_check_command(app, check_request);
	tavik::tool::plan_request plan_request;
	tavik::tool::add_plan_command(app, plan_request);

	try {
		app.parse(argc, argv);
	} catch (const CLI::ParseError &e) {
		// --help is a ParseError of exit code 0; every real one is a usage error.
		return app.exit(e) == 0 ? 0 : exit_usage;
	}
	const CLI::App *command = app.get_subcommands().front();
	try {
		if (command == read)
			return tavik::tool::run_read(request);
		if (command == check)
			return tavik::tool::run_check(check_request);
		return tavik::tool::run_plan_command(plan_request);
	} catch (const tavik::tool::tool_error &e) {
		std::cerr << "tavik " << command->get_name() << ": " << e.what() << '\n';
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
