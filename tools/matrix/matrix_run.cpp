// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/matrix_run.h"

#include "tools/common/errors.h"
#include "tools/matrix/progress.h"
#include "tools/matrix/read_reasons.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <iostream>
#include <system_error>
#include <thread>

namespace tavik::tool::matrix {

namespace {

// Checks each board of a run against the same drivers and gathers the results, with boards shared
// out among threads. run_matrix() starts the workers, and each of them takes board after board and
// stores what check_board() returns in that board's own slot. check_board() loads the tree, runs
// the checker over it, then derives findings, samples and source places from the result, turning a
// thrown std::exception into the board's error. Once the threads are joined, the samples of the
// boards are pooled and compared for outliers, since that rule needs the whole run.
std::vector<read_sample> samples_of(const probe::board_result &result, const source_map &sources)
{
	std::vector<read_sample> samples;
	for (const auto &driver : result.drivers)
		for (const auto &probe : driver.probes)
			for (const auto &row : probe.reads) {
				if (row.status != probe::read_status::ok || !row.node ||
				    !row.property ||
				    std::holds_alternative<std::monostate>(row.value))
					continue;
				read_sample s { result.tree,
						driver.file,
						*row.node,
						*row.property,
						value_text(row.value),
						row.from,
						"" };
				if (const auto *src = sources.property(*row.node, *row.property);
				    src && src->at)
					s.source = src->at->text();
				samples.push_back(std::move(s));
			}
	return samples;
}

std::map<std::string, std::size_t> bound_boards(const std::vector<checked_board> &boards)
{
	// A board adds one per driver entry with a probe, however many nodes it binds: two probes of
	// one driver on one board still count as 1.
	std::map<std::string, std::size_t> bound;
	for (const auto &board : boards)
		for (const auto &driver : board.result.drivers)
			if (!driver.probes.empty())
				bound[driver.file]++;
	return bound;
}

} // namespace

std::string value_text(const probe::read_value &value)
{
	return std::visit(
		[](const auto &v) -> std::string {
			using T = std::decay_t<decltype(v)>;
			// A read without a value becomes the word null, while a string keeps its JSON quotes,
			// so the text "null" stays distinct from it.
			if constexpr (std::is_same_v<T, std::monostate>)
				return "null";
			else
				return nlohmann::json(v).dump(
					-1, ' ', false, nlohmann::json::error_handler_t::replace);
		},
		value);
}

bool binds_any(const probe::board_result &result)
{
	for (const auto &driver : result.drivers)
		if (!driver.probes.empty())
			return true;
	return false;
}

checked_board check_board(const std::string &board, const tree_options &tree_opts,
			  const board_checker &check, bool unread)
{
	// Declared first so that it is destroyed last, after the tree and the source map made below.
	const host::thread_isolation isolated;
	checked_board out;
	out.result.tree = board;
	try {
		const tree_with_sources loaded = load_tree_with_sources(board, tree_opts);
		out.result = check(board, loaded.tree);
		// The assignment above replaced the whole result, so the path is set again.
		out.result.tree = board;
		explain_failed_reads(loaded.tree, out.result);
		// Lines are needed only where a driver binds: findings and samples
		// are of bound nodes.  Most boards of a run bind nothing.
		const source_map sources(binds_any(out.result) ? loaded.annotate() : std::string());
		out.findings = board_findings({ loaded.tree, sources }, out.result, unread);
		out.samples = samples_of(out.result, sources);
		for (const auto &driver : out.result.drivers)
			for (const auto &probe : driver.probes)
				if (const auto at = sources.node(probe.node))
					out.node_sources[probe.node] = at->text();
	} catch (const std::exception &e) {
		out.error = e.what();
	}
	return out;
}

matrix_result run_matrix(const matrix_options &options, const board_checker &check)
{
	matrix_result result;
	// Sized before a thread starts: each worker then writes only its own elements, and the vector
	// never reallocates under them.
	result.boards.resize(options.boards.size());
	progress bar(std::cerr, options.boards.size(), options.progress);
	std::atomic<std::size_t> next { 0 };
	auto worker = [&] {
		// fetch_add hands each index to exactly one worker, so a slow board holds up only the
		// thread that took it.
		for (std::size_t i = next.fetch_add(1); i < options.boards.size();
		     i = next.fetch_add(1)) {
			bar.started(options.boards[i]);
			result.boards[i] = check_board(options.boards[i], options.tree_opts, check,
						       options.unread);
			bar.finished();
		}
	};
	// No more workers than boards, and at least one: 8 jobs for 3 boards give 3, and 0 jobs give
	// 1.
	const unsigned jobs = std::max(1u, std::min<unsigned>(options.jobs, options.boards.size()));
	std::vector<std::thread> threads;
	// A thread the system will not start leaves its boards to the others.
	try {
		// Counts from 1 because the calling thread is a worker too: 3 jobs start 2 threads.
		for (unsigned t = 1; t < jobs; t++)
			threads.emplace_back(worker);
	} catch (const std::system_error &) {
	}
	worker();
	for (auto &t : threads)
		t.join();
	std::vector<read_sample> samples;
	for (const auto &board : result.boards)
		samples.insert(samples.end(), board.samples.begin(), board.samples.end());
	result.outliers = outlier_findings(samples, bound_boards(result.boards));
	return result;
}

} // namespace tavik::tool::matrix
