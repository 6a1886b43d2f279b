// SPDX-License-Identifier: GPL-2.0
#include "tools/check/check_command.h"

#include "tools/check/check_run.h"
#include "tools/check/matrix_check.h"
#include "tools/check/report.h"
#include "tools/common/errors.h"
#include "tools/probe/analyse.h"
#include "tools/probe/probe_report.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace tavik::tool {

namespace {

// -j's value: a whole number from 1 (a larger one than the run can use is
// bounded later, not refused).
unsigned jobs_of(const std::string &text)
{
	const bool digits =
		!text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
	const std::size_t first = digits ? text.find_first_not_of('0') : std::string::npos;
	const bool huge = first != std::string::npos && text.size() - first > 9;
	const unsigned long jobs = huge				? UINT_MAX
				   : first != std::string::npos ? std::stoul(text)
								: 0;
	if (jobs == 0)
		throw CLI::ValidationError("-j", "a number of jobs from 1");
	return unsigned(jobs);
}

constexpr const char *check_footer =
	R"(--from DRIVER.c runs each probe the file registers (the of_device_id table of
its platform_driver, i2c_driver or spi_driver) over the tree: on every node it
binds as the driver core binds (compatible matched ignoring case, the node and
its parents available), statements in order, the file's functions followed,
the kernel's device-tree API and tavik's readers called with what the board
holds. A condition the board cannot decide is explored on both sides (within
bounds, said when hit). Per bound node: the verdict (completes, fails at
FILE:LINE returning N, depends on a condition), then one row per read: FROM,
CALL, NODE, PROPERTY, STATUS (ok, fallback, failed, not reached, not
evaluated) and VALUE. --json prints {"tree", "drivers": [{"file",
"compatibles", "not_bound", "probes": [{"node", "verdict", "at", "returns",
"reads": [ROW]}]}], "summary"}, ROW = {"from", "call", "node", "property",
"status", "value", "result", "log", "condition", "reason"}.

--plan FILE runs a plan, one read per line in the argument order of the C call:

  READER NODE|COMPATIBLE PROP [default=N] [len=N] [index=N] [row=N] [col=N]
         [tag=TEXT] [expect=ok|fallback|fail|VALUE] [from=FILE:LINE]

NODE is a full path, an alias (with an optional sub-path) or match:C1|C2[/child]
(every enabled node whose compatible list holds C1 or C2, or the named child of
each). Texts may be double-quoted; '#' starts a comment. 'tavik plan DRIVER.c'
writes the plan of a driver's tavik reads. Its --json rows are ROWs with the
plan's "text", "met" and "expected".

Reads run with the module's default log mask (0x07). Colour only on a
terminal, never with NO_COLOR.

Exit status: 0 when every bound probe completes (nothing bound is 0) or every
planned read met its expectation; 1 when a probe fails or an expectation is
missed (--strict: also a probe that depends, a read not evaluated); 2 for a
usage error, a bad plan, a tree or driver that cannot be loaded, or sources
with no read and no driver.

Many boards at once (the matrix): several TREEs, or --boards DIR for every
.dts under DIR, each loaded once and checked on -j N threads. The table has a
row per driver and bound node, failures first, with its verdict (completes,
fails at FILE:LINE, depends), its reads by status and its findings (near miss,
width, sign, text, unset, outlier; unread with --unread); boards where a
driver does not bind are counted on one line (--all lists them). --json gives
{"boards": [one document per board, its path in "tree"], "findings":
[outliers], "summary"}; --junit FILE and --sarif FILE write JUnit XML and
SARIF 2.1.0 besides. A progress line shows on a terminal's standard error,
never elsewhere or with --quiet. Exit status: 1 when a probe fails (with
--strict, also when one depends), 2 when a board cannot be loaded.

Examples:
  tavik check examples/acme-phone.dts -I examples/include \
      --plan examples/acme-phone.plan
  tavik check examples/acme-phone.dts -I examples/include \
      --overlay examples/acme-phone-fix.dts --from examples/acme_fg.c \
      --from examples/acme_charger.c --from-I include --from-I examples/include
)";

std::vector<plan_read> planned_reads(const check_request &request)
{
	if (!request.plan.empty())
		return load_plan(request.plan);
	std::vector<plan_read> reads;
	for (const auto &driver : request.drivers) {
		auto found = scan_driver(driver, request.scan);
		reads.insert(reads.end(), std::make_move_iterator(found.begin()),
			     std::make_move_iterator(found.end()));
	}
	return reads;
}

bool use_colour()
{
	const char *no_colour = std::getenv("NO_COLOR");
	return ::isatty(STDOUT_FILENO) == 1 && !(no_colour && *no_colour);
}

// The drivers' probes interpreted over the tree.
int run_probe_check(const check_request &request)
{
	const std::string &tree_file = request.trees.front();
	const host::device_tree tree = load_tree(tree_file, request.tree_opts);
	probe::board_result board;
	board.tree = tree_file;
	board.drivers = probe::probe_drivers(tree, request.drivers, request.scan);
	const probe::report_options opts { request.wide, use_colour(), request.strict };
	if (request.json)
		probe::print_probe_json(std::cout, board, opts);
	else
		probe::print_probe_table(std::cout, board, opts);
	const int status = probe::probe_exit_status(board, request.strict);
	if (status == 2)
		throw tool_error("the sources hold no device-tree read and register no driver");
	return status;
}

} // namespace

CLI::App *add_check_command(CLI::App &app, check_request &request)
{
	CLI::App *check = app.add_subcommand(
		"check", "Run a driver's reads (a plan, or its C source) against a tree; "
			 "show which succeed, fall back or fail");
	check->add_option("TREE", request.trees,
			  "a blob, or source text compiled as the kernel build "
			  "does; - for stdin (several: the matrix)")
		->type_name("");
	check->add_option("--boards", request.board_dirs,
			  "every .dts under DIR, recursively (repeatable)")
		->type_name("DIR")
		->allow_extra_args(false);
	check->add_option_function<std::string>(
		     "-j,--jobs",
		     [&request](const std::string &text) { request.jobs = jobs_of(text); },
		     "boards checked at once (default: the CPUs; at most as many as the boards "
		     "and the limits on open files allow)")
		->type_name("N");
	check->add_flag("--quiet", request.quiet, "no progress line");
	check->add_flag("--all", request.all, "list every board where a driver does not bind");
	check->add_flag("--unread", request.unread,
			"find properties of bound nodes that no driver reads");
	check->add_option("--junit", request.junit, "write JUnit XML to FILE")->type_name("FILE");
	check->add_option("--sarif", request.sarif, "write SARIF 2.1.0 to FILE")->type_name("FILE");

	add_tree_options(*check, request.tree_opts);
	auto *plan = check->add_option("--plan", request.plan, "a plan file ('-' for stdin)")
			     ->type_name("FILE");
	auto *from = check->add_option("--from", request.drivers,
				       "the driver's C source(s); its reads are found as "
				       "'tavik plan' finds them")
			     ->type_name("DRIVER.c");
	plan->excludes(from);
	add_scan_options(*check, request.scan, false);
	check->add_flag("--json", request.json, "print one JSON document instead of the table");
	check->add_flag("--wide", request.wide, "show long values in full");
	check->add_flag("--strict", request.strict,
			"count reads not evaluated and probes that depend on unknown conditions "
			"as failures");
	check->footer(check_footer);
	return check;
}

int run_check(const check_request &request)
{
	if (request.plan.empty() && request.drivers.empty())
		throw usage_error("give the reads with --plan FILE or --from DRIVER.c");
	if (request.trees.empty() && request.board_dirs.empty())
		throw usage_error("give a TREE or --boards DIR");
	if (wants_matrix(request))
		return run_matrix_check(request);
	const std::string &tree_file = request.trees.front();
	if (tree_file == "-" && request.plan == "-")
		throw usage_error("the tree and the plan cannot both come from standard input");
	if (!request.drivers.empty())
		return run_probe_check(request);
	const auto reads = planned_reads(request);
	const host::device_tree tree = load_tree(tree_file, request.tree_opts);
	const auto rows = run_plan(tree, reads);
	if (request.json)
		print_json(std::cout, rows);
	else
		print_table(std::cout, rows, use_colour());
	return all_met(rows) ? 0 : 1;
}

} // namespace tavik::tool
