// SPDX-License-Identifier: GPL-2.0
#include "tools/check/matrix_check.h"

#include "src/log/log_tag.h"
#include "tools/check/check_run.h"
#include "tools/common/errors.h"
#include "tools/common/files.h"
#include "tools/matrix/board_list.h"
#include "tools/matrix/matrix_summary.h"
#include "tools/matrix/progress.h"
#include "tools/probe/analyse.h"
#include "tools/report/paths.h"
#include "tools/report/reporter.h"
#include "tools/tree/cleanup.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace tavik::tool {

namespace {

// Writes @file whole with @format's reporter, or throws tool_error naming it.
void write_file(const std::string &file, const std::string &option, std::string_view format,
		const report::options &opts, const matrix::matrix_result &run)
{
	std::ostringstream text;
	report::make_reporter(format, opts)->write(text, run);
	try {
		write_whole_file(file, text.str());
	} catch (const tool_error &e) {
		throw tool_error(option + ": " + e.what());
	}
}

// The plan's reads, as one driver.
std::vector<planned_driver> plan_driver(const check_request &request)
{
	std::vector<planned_driver> drivers;
	drivers.push_back({ request.plan, load_plan(request.plan) });
	return drivers;
}

// Interprets the parsed drivers' probes on a board.  Boards load, bind, run
// their probes (each on a copy of the parsed unit no other thread holds) and
// have their findings judged in parallel.
matrix::board_checker probe_checker(const std::vector<probe::parsed_driver> &drivers, unsigned jobs)
{
	// At most one loaded copy for two threads (the shared units were
	// unloaded after their registrations were read): a copy is some 50 MiB,
	// and most boards bind none of a run's drivers, so that threads seldom
	// wait for one.
	const std::size_t loaded = std::max<std::size_t>(2, (std::size_t(jobs) + 1) / 3);
	auto copies = std::make_shared<probe::driver_copies>(drivers, loaded, loaded);
	return [&drivers, copies](const std::string &board, const host::device_tree &tree) {
		probe::board_result result;
		result.tree = board;
		result.drivers = probe::probe_parsed(tree, drivers, {}, copies.get());
		return result;
	};
}

// Each --from file parsed on its own, up to @jobs at once: one that cannot be
// parsed is named in @errors and left out, so that a run over many drivers
// still checks the rest.
std::vector<probe::parsed_driver> parse_each(const check_request &request, unsigned jobs,
					     std::vector<std::string> &errors)
{
	std::vector<probe::parsed_driver> parsed;
	for (auto &one : probe::parse_each(request.drivers, request.scan, jobs, true)) {
		if (one.driver)
			parsed.push_back(std::move(*one.driver));
		else
			errors.push_back(one.error);
	}
	if (parsed.empty())
		throw tool_error(errors.empty() ? "no driver to check" : errors.front());
	for (const auto &error : errors)
		std::cerr << command_name() << ": " << error << " (left out of the run)\n";
	return parsed;
}

// The --from files that register no driver and that no probe called into
// on any board: none of their reads ran, so nothing of them was checked.
std::vector<std::string> files_not_reached(const matrix::matrix_result &result)
{
	std::set<std::string> idle, reached;
	for (const auto &board : result.boards)
		for (const auto &driver : board.result.drivers) {
			if (!driver.registers_driver)
				idle.insert(driver.file);
			for (const auto &probe : driver.probes)
				for (const auto &row : probe.reads)
					reached.insert(row.from.substr(0, row.from.rfind(':')));
		}
	std::vector<std::string> out;
	for (const auto &file : idle)
		if (!reached.contains(file))
			out.push_back(file +
				      ": registers no platform, i2c or spi driver and no "
				      "other --from file calls into it: nothing of it was checked");
	return out;
}

} // namespace

bool is_one_board(const check_request &request)
{
	return request.trees.size() == 1 && request.board_dirs.empty();
}

int run_matrix_check(const check_request &request, const report::options &opts)
{
	matrix::matrix_options options;
	options.boards = matrix::board_files(request.trees, request.board_dirs);
	if (options.boards.size() > 1)
		for (const auto &board : options.boards)
			if (board == "-")
				throw usage_error("standard input cannot be one of many boards");
	options.tree_opts = request.tree_opts;
	options.jobs = std::min(
		{ request.jobs ? request.jobs : std::max(1u, std::thread::hardware_concurrency()),
		  max_parallel_loads(),
		  unsigned(std::max<std::size_t>(
			  1, std::max(options.boards.size(), request.drivers.size()))) });
	options.unread = request.unread;
	options.progress = matrix::progress::wanted(request.quiet);
	tavik_set_log_mask(TAVIK_LOG_DEFAULT_MASK);
	std::vector<planned_driver> planned;
	std::vector<probe::parsed_driver> parsed;
	matrix::board_checker check;
	std::vector<std::string> errors;
	if (request.plan.empty()) {
		// Binding needs only each driver's strings (the units are
		// unloaded once read); its probes run on copies loaded while a
		// board binds it.
		parsed = parse_each(request, options.jobs, errors);
		check = probe_checker(parsed, options.jobs);
	} else {
		planned = plan_driver(request);
		check = plan_checker(planned);
	}
	matrix::matrix_result result = matrix::run_matrix(options, check);
	result.errors = std::move(errors);
	report::show_paths(result, opts.roots);
	// A single board that cannot be loaded is the command's error, as for
	// any other input it cannot read.
	if (result.boards.size() == 1 && result.boards.front().error)
		throw tool_error(*result.boards.front().error);
	if (!matrix::has_work(result))
		throw tool_error("the sources hold no device-tree read and register no driver");
	if (request.plan.empty()) {
		auto idle = files_not_reached(result);
		if (idle.size() == request.drivers.size() && !idle.empty())
			throw tool_error(idle.front());
		result.errors.insert(result.errors.end(), idle.begin(), idle.end());
	}
	report::make_reporter(request.json ? "json" : "table", opts)->write(std::cout, result);
	if (!request.junit.empty())
		write_file(request.junit, "--junit", "junit", opts, result);
	if (!request.sarif.empty())
		write_file(request.sarif, "--sarif", "sarif", opts, result);
	return matrix::exit_status(result, { request.strict, request.fail_on });
}

} // namespace tavik::tool
