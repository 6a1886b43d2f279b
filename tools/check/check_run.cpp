// SPDX-License-Identifier: GPL-2.0
#include "tools/check/check_run.h"
#include "host/kernel_log.h"
#include "src/log/log_tag.h"

#include "tools/check/targets.h"
#include "tools/probe/log_mask.h"

#include <algorithm>

namespace tavik::tool {

namespace {

// Runs planned reads against a device tree and decides, for each resulting row, how the read ended
// and whether that was expected. run_plan() makes the tree live, sets the log mask and hands the
// reads in order to run_planned(), which resolves a read to its nodes. run_one() then calls the
// reader, collects its log, and classifies and judges the outcome. Reads that cannot run still
// leave a row saying why. Rows keep pointers to the reads, so the reads must outlive them.
read_status status_of(const plan_read &read, const call_outcome &outcome)
{
	if (outcome.result >= 0)
		return read_status::ok;
	// The buffer started one above the default: holding the default now
	// means the reader stored it.
	if (read.entry->output == output_kind::scalar && !outcome.data.empty() &&
	    outcome.data[0] == read.args.default_value)
		return read_status::fallback;
	return read_status::failed;
}

// The value a successful read produced, as an expectation holds one.
bool value_equals(const check_row &row, const expectation &expect)
{
	const call_outcome &outcome = row.outcome;
	switch (outcome.output) {
	case output_kind::string:
		// A missing string equals no expected text, not even an empty one.
		return outcome.out && *outcome.out == expect.text;
	case output_kind::count:
		// A count is compared as a list of one: a result of 3 meets the expected values {3} but
		// not {3, 3}.
		return expect.values == std::vector<std::int64_t> { outcome.result };
	default:
		// Vector equality covers the length too, so data {1, 2, 3} does not meet an expected {1,
		// 2}.
		return outcome.data == expect.values;
	}
}

void judge(check_row &row)
{
	const expectation &expect = row.read->expect;
	switch (expect.kind) {
	case expect_kind::none:
	case expect_kind::ok:
		row.met = row.status == read_status::ok;
		break;
	case expect_kind::fallback:
		row.met = row.status == read_status::fallback;
		break;
	case expect_kind::fail:
		row.met = row.status == read_status::failed;
		break;
	case expect_kind::value:
		// The status is tested as well as the value. With default=5 and expect=5, a reader that
		// failed and stored 5 is a fallback and misses the expectation.
		row.met = row.status == read_status::ok && value_equals(row, expect);
		break;
	}
	// A read with no expectation is expected to succeed.
	if (row.met)
		row.missed.clear();
	else
		row.missed = expect.kind == expect_kind::none ? "ok" : expect_text(expect);
}

check_row make_row(const plan_read &read, std::string node, read_status status)
{
	check_row row;
	row.read = &read;
	row.node = std::move(node);
	row.status = status;
	if (status == read_status::not_evaluated)
		row.reason = read.unplanned;
	row.outcome.function = read.function.empty() ? function_name(*read.entry) : read.function;
	return row;
}

check_row run_one(const plan_read &read, const call_target &target, std::string node)
{
	check_row row = make_row(read, std::move(node), read_status::ok);
	// A copy, since the plan is shared by the nodes the read runs on. For a scalar with default 5
	// the buffer starts at 6: after a failed call, 5 means the default was stored (fallback) and 6
	// means the buffer was left alone (failed).
	call_args args = read.args;
	// Scalars start one above their default, so that a stored default shows.
	args.init = read.entry->output == output_kind::scalar ? args.default_value + 1 : 0;
	// The log is shared between calls. Clearing it here and taking it right after the call gives
	// the row the lines of this read alone.
	host::clear_log();
	row.outcome = run_reader(*read.entry, args, target);
	row.ran = true;
	row.log = host::take_log();
	row.status = status_of(read, row.outcome);
	// Must come after the status and the outcome are set, because it compares both with the
	// expectation.
	judge(row);
	return row;
}

// The most buffer elements a whole run keeps for its report (32 MiB of
// values): each row keeps its buffer, and a plan may ask for the largest one
// on every line.
constexpr std::uint64_t max_run_elements = std::uint64_t { 1 } << 22;

// Counts the buffer of one more row against the run's total.
void count_buffer(const plan_read &read, std::uint64_t &total)
{
	total += buffer_elements(*read.entry, read.args);
	if (total > max_run_elements)
		throw tool_error("the reads' buffers need more than " +
				 std::to_string(max_run_elements) + " elements in all, at " +
				 (read.function.empty()
					  ? "tavik_read_" + std::string(read.entry->name)
					  : read.function) +
				 " of " + read.args.prop);
}

void run_planned(const host::device_tree &tree, const plan_read &read, std::vector<check_row> &rows,
		 std::uint64_t &elements)
{
	if (!read.unplanned.empty()) {
		rows.push_back(make_row(read, "", read_status::not_evaluated));
		return;
	}
	if (read.entry->by_compatible) {
		call_target target;
		target.compatible = read.where;
		const std::string path = compatible_node_path(read.where);
		count_buffer(read, elements);
		rows.push_back(run_one(read, target, path.empty() ? "no compatible node" : path));
		if (!path.empty())
			rows.back().node_path = path;
		return;
	}
	const auto targets = by_node_targets(tree, read.where);
	// No node to bind, no probe: the read never runs, and so cannot meet
	// any expectation.
	if (targets.empty()) {
		check_row row =
			make_row(read, "no enabled node matches", read_status::not_evaluated);
		row.reason = "the driver binds to no node: no available node's compatible list "
			     "holds an entry of the table";
		row.met = false;
		row.missed =
			read.expect.kind == expect_kind::none ? "ok" : expect_text(read.expect);
		rows.push_back(std::move(row));
	}
	for (const auto &t : targets) {
		call_target target;
		target.np = t.np;
		target.node_path = t.np ? t.shown : "NULL";
		count_buffer(read, elements);
		rows.push_back(run_one(read, target, t.shown));
		if (t.np)
			rows.back().node_path = t.shown;
	}
}

} // namespace

std::vector<check_row> run_plan(const host::device_tree &tree, const std::vector<plan_read> &reads)
{
	const host::live_tree live(tree);
	const log_mask_scope mask(TAVIK_LOG_DEFAULT_MASK);
	std::vector<check_row> rows;
	std::uint64_t elements = 0;
	for (const auto &read : reads)
		run_planned(tree, read, rows, elements);
	return rows;
}

} // namespace tavik::tool
