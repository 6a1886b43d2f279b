// SPDX-License-Identifier: GPL-2.0
#include "tools/check/check_command.h"

#include "tools/check/boardless_check.h"
#include "tools/check/matrix_check.h"
#include "tools/common/errors.h"
#include "tools/common/files.h"
#include "tools/common/json_text.h"
#include "tools/matrix/board_list.h"
#include "tools/probe/analyse.h"
#include "tools/report/json_report.h"
#include "tools/trace/trace_check.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <map>
#include <unistd.h>

namespace tavik::tool {

namespace {

// -j's value: a whole number from 1 (a larger one than the run can use is
// bounded later, not refused).
unsigned jobs_of(const std::string &text)
{
	// std::stoul by itself would take leading spaces, a sign or trailing letters ("-2" wraps to a
	// huge number, "4x" reads as 4), so a text that is not digits throughout is ruled out first.
	const bool digits =
		!text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
	// Position of the first digit that is not zero. It is npos for a text that is not a number and
	// for one of zeros only, so both end as 0 jobs below.
	const std::size_t first = digits ? text.find_first_not_of('0') : std::string::npos;
	// Counts the digits that matter: "0000000012" has 10 characters but first is 8, so 2 digits
	// remain and it is read as 12. "4000000000" has 10 and counts as huge.
	const bool huge = first != std::string::npos && text.size() - first > 9;
	// Nine digits are at most 999999999, which fits an unsigned long, so std::stoul cannot throw
	// out_of_range here. Longer numbers become UINT_MAX instead of an error.
	const unsigned long jobs = huge				? UINT_MAX
				   : first != std::string::npos ? std::stoul(text)
								: 0;
	// Catches "", "abc", "-2", "0" and "000" alike. Thrown as a CLI11 error because this runs
	// inside the option's callback, while the command line is being parsed.
	if (jobs == 0)
		throw CLI::ValidationError("-j", "a number of jobs from 1");
	// Loses nothing: the value is either UINT_MAX or below one thousand million.
	return unsigned(jobs);
}

// Printed as it stands, so its line breaks and indentation are the layout of the help. The raw
// string ends at the first closing parenthesis directly followed by a double quote, so the text
// must not contain that pair. Options, JSON keys and exit statuses named here have to be kept in
// step with the code by hand.
constexpr const char *check_footer =
	R"(With no TREE, --from DRIVER.c checks the driver alone: each probe runs on a
stand-in node per compatible, once with every property it reads, then once with
each property it can do without left out; an output used after its read failed
is an unset finding at the driver's line.

--from DRIVER.c runs each probe the file registers (the of_device_id table of
its platform_driver, i2c_driver or spi_driver) over the tree: on every node it
binds as the driver core binds (compatible matched ignoring case, the node and
its parents available), statements in order, the file's functions followed,
the kernel's device-tree API and tavik's readers called with what the board
holds. A condition the board cannot decide is explored on both sides (within
bounds, said when hit). Per bound node: the verdict (completes, "nothing
read from the tree" when it completes without a read; fails at FILE:LINE
returning N; declines at FILE:LINE returning -ENODEV or -ENXIO, which the
driver core takes as "no device here"; depends on a condition), then one row
per read: FROM, CALL, NODE, PROPERTY, STATUS and VALUE (a failed read with no
value shows its error code; under a read that failed on the board's value,
why: "2 bytes where a u32 needs 4"), then the probe's findings. STATUS is ok,
fallback (the read failed and the probe goes on: VALUE is what the driver's
variable then holds, its default, 0 of zeroed memory or a value set before;
null only with a reason), failed (the read failed and the probe fails because
of it: "fails at" is that read or the check that follows from it), not
reached or not evaluated. --json prints one board's document: {"tree",
"error", "drivers": [{"file", "compatibles", "not_bound", "probes": [{"node", "verdict", "at",
"returns", "compatible", "depends_on", "bounded", "nothing_read", "reads":
[ROW], "findings": [FINDING]}]}], "findings", "summary"}, ROW = {"from",
"call", "node", "property", "status", "value", "result", "log", "condition",
"reason", "type", "fallback", "checks", "used_unset", "comment"}.

--plan FILE runs a plan, one read per line in the argument order of the C call:

  READER NODE|COMPATIBLE PROP [default=N] [len=N] [index=N] [row=N] [col=N]
         [tag=TEXT] [expect=ok|fallback|fail|VALUE] [from=FILE:LINE]

NODE is a full path, an alias (with an optional sub-path) or match:C1|C2[/child]
(every enabled node whose compatible list holds C1 or C2, or the named child of
each). Texts may be double-quoted; '#' starts a comment. 'tavik plan DRIVER.c'
writes the plan of the tavik reads a driver's probes make. A plan runs as one
driver whose probe is its reads (one per node its match: binds; reads by path
or compatible on "/"), in the table and documents of any board: a row's FROM
is the driver's line the plan names, else PLAN:LINE, and a read that misses
its expectation (none: it must succeed) has "expected ..." as its reason and
fails the probe there.

Reads run with the module's default log mask (0x07). Colour only on a
terminal, never with NO_COLOR.

Exit status: 0 when every bound probe completes (nothing bound is 0: a plan's
match: that binds no node too); 1 when a probe fails (for a plan, an
expectation is missed), or a finding is at least as severe as --fail-on
(default error; never: findings do not count) (--strict: also a probe that
depends, a read not evaluated); 2 for a usage error, a bad plan, a tree or
driver that cannot be loaded, or sources with no read and no driver.

Many boards at once (the matrix): several TREEs, or --boards DIR for every
.dts under DIR, each loaded once and checked on -j N threads. The table's
layout follows the number of boards only: with several, the rows are grouped
by driver, a row per bound node with its verdict (completes, fails at
FILE:LINE, depends), its reads by status and its findings (listed below),
failures first; rows that
complete with no finding are folded into one count and boards where a driver
does not bind counted on one line (--all lists both). --json gives {"boards":
[one board's document, as above], "findings": [outliers], "errors",
"summary"}; --junit FILE and --sarif FILE write JUnit XML and SARIF 2.1.0
besides, for one board too. A progress line shows on a terminal's standard
error, never elsewhere or with --quiet. A board that cannot be loaded makes
the exit status 2.

--trace FILE compares the prediction with a trace of tavik_trace.ko taken on
the board (docs/trace-format.md), read whole: a cut, foreign or malformed trace
is one error naming its first bad record (exit 2). Callers become FILE:LINE
through the DWARF of each --debug-info FILE (the driver's .ko, or vmlinux),
which must be for the trace's kernel (vermagic, linux_banner). Each predicted
read is matched by FILE:LINE, node and property with the reads of its probe
(matched by node) and comes out as agrees, differs (the field: result, status
or value; the kernel's and the tool's), predicted but not run, run but not
predicted, or not compared (why); each verdict is compared with what the
probe returned. --json adds "trace": {"outcome", "field", "kernel", "tool",
"reason", "line"} to each read, "trace": {"outcome", "kernel", "tool",
"reason", "earlier", "line"} and "unpredicted": [RECORD] to each probe,
"trace": {"outcome", "reason"} to a driver that binds nothing, and a
top-level "trace": {"file", "release", "model", "unpredicted_probes",
"outside", "other_probes", "summary", "exit"}. Reads the kernel's own code
makes in a probe (the driver core's, a subsystem's: files the prediction
does not name) and lookups the check follows without a row are not
compared. Exit status: 0 when all agree, 1 on any difference, a caller
that cannot be resolved, or nothing compared, 2 for a bad trace.

Examples:
  tavik check examples/acme-phone.dts -I examples/include \
      --plan examples/acme-phone.plan
  tavik check examples/acme-phone.dts -I examples/include \
      --overlay examples/acme-phone-fix.dts --from examples/acme_fg.c \
      --from examples/acme_charger.c --from-I include --from-I examples/include
)";

// Both conditions must hold: standard output itself is a terminal, and the environment does not
// object. Output sent to a pipe or a file is therefore plain whatever NO_COLOR says.
bool use_colour()
{
	// A NO_COLOR that is set but empty counts as not set. Any other value turns colour off, "0"
	// included.
	const char *no_colour = std::getenv("NO_COLOR");
	return ::isatty(STDOUT_FILENO) == 1 && !(no_colour && *no_colour);
}

// The drivers' probes on one board compared with a trace taken on it.
int check_against_trace(const check_request &request)
{
	// Comes before any tree is loaded, and before front() below, which needs a list that is not
	// empty.
	if (!is_one_board(request))
		throw usage_error("--trace compares one board: give one TREE");
	const std::string &tree_file = request.trees.front();
	// Standard input can be read only once: whichever of the two came second would find it already
	// used up.
	if (tree_file == "-" && request.trace == "-")
		throw usage_error("the tree and the trace cannot both come from standard input");
	const host::device_tree tree = load_tree(tree_file, request.tree_opts);
	// Filled by hand as a board of one, so that the prediction can go through the same JSON report
	// as an ordinary check, and the same result is then what the trace is compared with.
	matrix::checked_board board;
	board.result.tree = tree_file;
	board.result.drivers = probe::probe_drivers(tree, request.drivers, request.scan);
	// The document is built only for --json; for the table the comparison gets an empty string.
	const std::string prediction = request.json ? utf8_dump(report::board_json(board), -1) : "";
	const trace::trace_request traced { request.trace, request.debug_info, request.json };
	return trace::run_trace_check(std::cout, traced, tree, board.result, request.drivers,
				      prediction);
}

} // namespace

// Only declares the options and runs nothing. They are bound to @request by reference and written
// when the app parses, so @request must outlive that parse; run_check reads it afterwards. The
// returned subcommand belongs to @app.
CLI::App *add_check_command(CLI::App &app, check_request &request)
{
	CLI::App *check = app.add_subcommand(
		"check", "Run a driver's reads (a plan, or its C source) against a tree; "
			 "show which succeed, fall back or fail");
	check->add_option("TREE", request.trees,
			  "a blob, or source text compiled as the kernel build "
			  "does; - for stdin (several: the matrix)")
		->type_name("");
	// A CLI11 option bound to a list takes all the words that follow it. With extra arguments off
	// it takes one, so in "--boards DIR board.dts" the last word is still a TREE; more directories
	// need the option again.
	check->add_option("--boards", request.board_dirs,
			  "every .dts under DIR, recursively (repeatable)")
		->type_name("DIR")
		->allow_extra_args(false);
	// Goes through a function rather than straight into the field so that jobs_of decides what a
	// number is and how an overlong one is bounded.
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
	// The keys must match the names given to IsMember below: a name accepted there but missing
	// here would make at() throw while parsing.
	const std::map<std::string, matrix::fail_on> fail_on_names {
		{ "error", matrix::fail_on::error },
		{ "warning", matrix::fail_on::warning },
		{ "never", matrix::fail_on::never },
	};
	// The map is captured by copy because it is a local of this function, gone by the time the
	// callback runs. @request is the caller's and is captured by reference.
	check->add_option_function<std::string>(
		     "--fail-on",
		     [&request, fail_on_names](const std::string &name) {
			     // CLI11 runs the IsMember check before this callback, so an unknown name is
			     // reported as a bad option value and does not reach at().
			     request.fail_on = fail_on_names.at(name);
		     },
		     "the least severe finding that makes the exit status 1 (default: error)")
		->type_name("error|warning|never")
		->check(CLI::IsMember({ "error", "warning", "never" }).description(""));

	add_tree_options(*check, request.tree_opts);
	auto *plan = check->add_option("--plan", request.plan, "a plan file ('-' for stdin)")
			     ->type_name("FILE");
	auto *from = check->add_option("--from", request.drivers,
				       "the driver's C source(s), whose probes are interpreted")
			     ->type_name("DRIVER.c");
	// Giving both is an error at parse time, so run_check only has to test that one of the two is
	// there.
	plan->excludes(from);
	add_scan_options(*check, request.scan, false);
	auto *trace = check->add_option("--trace", request.trace,
					"compare with a trace of tavik_trace.ko taken on the board "
					"('-' for stdin)")
			      ->type_name("FILE");
	// As --from excludes --plan, this also keeps --trace from being combined with a plan:
	// check_against_trace can rely on request.drivers alone.
	trace->needs(from);
	// One file per use, as with --boards, so that a TREE written after it is not taken for debug
	// information.
	check->add_option(
		     "--debug-info", request.debug_info,
		     "a module (.ko) or vmlinux with DWARF, for --trace's callers (repeatable)")
		->type_name("FILE")
		->allow_extra_args(false);
	check->add_flag("--json", request.json, "print one JSON document instead of the table");
	check->add_flag("--wide", request.wide, "show long values in full");
	check->add_flag("--strict", request.strict,
			"count reads not evaluated and probes that depend on unknown conditions "
			"as failures");
	// The part on findings comes from the matrix code and is appended here, after the text above.
	check->footer(std::string(check_footer) + "\n" + matrix::findings_help());
	return check;
}

namespace {

// Every file the run reads that an output could overwrite.
std::vector<std::string> check_inputs(const check_request &request)
{
	// Starts from a copy of the trees; the other inputs are appended in turn. The list serves only
	// the clash test in run_check, so a new option that names an input file has to be added here
	// to be covered.
	std::vector<std::string> inputs = request.trees;
	inputs.insert(inputs.end(), request.drivers.begin(), request.drivers.end());
	for (const auto &overlay : request.tree_opts.overlays)
		inputs.push_back(overlay.string());
	// These two hold one name each, and an empty one means the option was not given, so it is left
	// out.
	for (const auto &file : { request.plan, request.trace })
		if (!file.empty())
			inputs.push_back(file);
	inputs.insert(inputs.end(), request.debug_info.begin(), request.debug_info.end());
	// The directories are expanded to the files in them, since an output could name one of those:
	// with --boards dts, --sarif dts/a.dts would otherwise not be seen as a clash.
	if (!request.board_dirs.empty())
		for (const auto &board : matrix::board_files({}, request.board_dirs))
			inputs.push_back(board);
	return inputs;
}

} // namespace

// Settles which kind of run is asked for: the driver alone, a comparison with a trace, or the
// matrix. Combinations the option parser cannot refuse throw usage_error before the trace or
// matrix run starts; otherwise the result is the exit status of the run chosen.
int run_check(const check_request &request)
{
	if (request.plan.empty() && request.drivers.empty())
		throw usage_error("give the reads with --plan FILE or --from DRIVER.c");
	if (request.trees.empty() && request.board_dirs.empty()) {
		// An empty driver list here means a plan was given, as the test above has already refused
		// having neither.
		if (request.drivers.empty() || !request.trace.empty())
			throw usage_error("give a TREE or --boards DIR");
		// Returns before the report options are made: this run has its own printer, which uses
		// only --json and --fail-on from the request.
		return print_boardless(std::cout,
				       check_without_board(request.drivers, request.scan), request);
	}
	// Done before any board is checked, so a clash is reported before anything is written. The
	// inputs are gathered only when an output file is asked for, which spares a walk through the
	// board directories otherwise.
	if (!request.junit.empty() || !request.sarif.empty())
		refuse_clashing_outputs(
			{ { "--junit", request.junit }, { "--sarif", request.sarif } },
			check_inputs(request));
	if (!request.trace.empty() && request.debug_info.empty())
		throw usage_error(
			"--trace needs --debug-info FILE (the driver's .ko or vmlinux) to "
			"turn its callers into lines");
	// Together with the test above, --trace and --debug-info are now either both given or both
	// absent.
	if (request.trace.empty() && !request.debug_info.empty())
		throw usage_error("--debug-info is for --trace");
	// From here on there is no trace, and the request is a plan or drivers over one or more
	// boards.
	if (!request.trace.empty())
		return check_against_trace(request);
	// Made once for the whole run, so the terminal and NO_COLOR are looked at a single time and
	// all boards are reported alike.
	const report::options opts { request.wide, use_colour(), request.all, TAVIK_VERSION,
				     report::path_roots::of(request.scan.build_dir) };
	// The "-" may stand anywhere among several trees, so the whole list is searched. The same
	// conflict between a tree and a trace is refused in check_against_trace.
	if (!request.plan.empty() && request.plan == "-" &&
	    std::find(request.trees.begin(), request.trees.end(), "-") != request.trees.end())
		throw usage_error("the tree and the plan cannot both come from standard input");
	// A plan is one driver whose probe is its reads, and one board a
	// matrix of one: every check has the same result and reporters.
	return run_matrix_check(request, opts);
}

} // namespace tavik::tool
