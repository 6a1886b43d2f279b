// SPDX-License-Identifier: GPL-2.0
//
// tavik: runs tavik's device-tree readers on the host, over the host device
// tree, so that a board's tree can be checked the way its drivers read it.
#include "tools/check/check_command.h"
#include "tools/common/deep_stack.h"
#include "tools/common/errors.h"
#include "tools/common/text.h"
#include "tools/plan/plan_command.h"
#include "tools/read/read_command.h"
#include "tools/schema/schema_command.h"
#include "tools/tree/cleanup.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <new>
#include <unistd.h>

namespace {

constexpr int exit_usage = 2;

// A failure's message as one line of bounded length: it may quote names and
// values of any size and any bytes from the input.
std::string message_line(const std::exception &e)
{
	constexpr std::size_t max_message_bytes = 2000;
	return tavik::tool::visible_cut(e.what(), max_message_bytes);
}

// "tavik read" while the read subcommand is being parsed or run.
std::string command_in_use(const CLI::App &app)
{
	std::string name = "tavik";
	for (const CLI::App *sub : app.get_subcommands())
		name += " " + sub->get_name();
	return name;
}

// A parser error in the tool's one-line form, with where to look next.
int usage_failure(const CLI::App &app, const CLI::ParseError &e)
{
	const std::string command = command_in_use(app);
	const auto extra = app.remaining();
	if (app.get_subcommands().empty() && !extra.empty())
		std::cerr << command << ": unknown command or option '"
			  << tavik::tool::visible_cut(extra.front()) << "' (see tavik --help)\n";
	else
		std::cerr << command << ": " << message_line(e) << " (see " << command
			  << " --help)\n";
	return exit_usage;
}

// Everything written to stdout must have reached it: a full disk or a closed
// pipe is a failure, not a silent success.  The failed write is the last call
// that set errno.
int checked_stdout(int status)
{
	std::cout.flush();
	if (std::cout)
		return status;
	const int err = errno;
	std::cerr << tavik::tool::command_name() << ": cannot write to standard output"
		  << (err ? std::string(" (") + std::strerror(err) + ")" : std::string()) << '\n';
	return exit_usage;
}

int run(int argc, char **argv)
{
	CLI::App app { "Run tavik's device-tree readers on the host.", "tavik" };
	app.require_subcommand(1);
	app.set_version_flag("--version", "tavik " TAVIK_VERSION);
	app.footer("Run 'tavik read --help' for the readers and the options each one takes.");
	tavik::tool::read_request request;
	CLI::App *read = tavik::tool::add_read_command(app, request);
	tavik::tool::check_request check_request;
	CLI::App *check = tavik::tool::add_check_command(app, check_request);
	tavik::tool::plan_request plan_request;
	CLI::App *plan = tavik::tool::add_plan_command(app, plan_request);
	tavik::tool::schema_request schema_request;
	tavik::tool::add_schema_command(app, schema_request);

	try {
		app.parse(argc, argv);
	} catch (const CLI::Success &e) {
		// --help and --version: printed on stdout, exit status 0.
		tavik::tool::set_command_name(command_in_use(app));
		return app.exit(e);
	} catch (const CLI::ParseError &e) {
		return usage_failure(app, e);
	}
	tavik::tool::set_command_name(command_in_use(app));
	const CLI::App *command = app.get_subcommands().front();
	try {
		if (command == read)
			return tavik::tool::run_read(request);
		if (command == check)
			return tavik::tool::run_check(check_request);
		if (command == plan)
			return tavik::tool::run_plan_command(plan_request);
		return tavik::tool::run_schema(schema_request);
	} catch (const tavik::tool::tool_error &e) {
		std::cerr << tavik::tool::command_name() << ": " << message_line(e) << '\n';
		return exit_usage;
	}
}

// Standard input, output and error open, on /dev/null when the caller closed
// them: otherwise the next file the tool opens would take their place.
void open_standard_streams()
{
	for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
		if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
			const int null =
				::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
			if (null >= 0 && null != fd) {
				::dup2(null, fd);
				::close(null);
			}
		}
}

} // namespace

int main(int argc, char **argv)
{
	open_standard_streams();
	tavik::tool::install_cleanup_on_signals();
	try {
		// The last failed write to stdout set errno on the thread that wrote.
		return tavik::tool::run_on_deep_stack([&] {
			tavik::tool::use_signal_stack();
			return checked_stdout(run(argc, argv));
		});
	} catch (const std::bad_alloc &) {
		std::cerr << tavik::tool::command_name()
			  << ": out of memory (the input needs more than this machine gives)\n";
		return exit_usage;
	} catch (const std::exception &e) {
		std::cerr << tavik::tool::command_name() << ": " << message_line(e) << '\n';
		return exit_usage;
	}
}
