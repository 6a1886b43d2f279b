// SPDX-License-Identifier: GPL-2.0
#include "tools/check/plan_checker.h"

#include "tools/check/check_run.h"
#include "tools/check/targets.h"
#include "tools/matrix/read_reasons.h"
#include "tools/probe/tavik_reads.h"

#include <algorithm>
#include <map>
#include <optional>

namespace tavik::tool {

namespace {

using probe::read_row;

// The value the driver ends up with, so a stored default counts too. A failed or unevaluated read
// gives an empty value, as does a string or scalar reader that left nothing behind.
probe::read_value value_of(const check_row &row)
{
	if (row.status != read_status::ok && row.status != read_status::fallback)
		return {};
	const call_outcome &out = row.outcome;
	switch (out.output) {
	case output_kind::string:
		if (out.out)
			return *out.out;
		return {};
	case output_kind::count:
		return std::int64_t { out.result };
	case output_kind::scalar:
		if (out.data.empty())
			return {};
		return out.data.front();
	case output_kind::array:
		break;
	}
	return out.data;
}

// Whether @path is exactly the full path of a node of @tree (find_node()
// also takes aliases and ignores a ":options" suffix).
bool is_node_path(const host::device_tree &tree, const std::string &path)
{
	const device_node *np = tree.find_node(path);
	return np && shown_path(np) == path;
}

// Why a read of @prop on @node failed, from what the board holds there, as
// a probe's row says it; "" when its shape does not explain the code.
std::string board_reason(const host::device_tree &tree, const std::string &node,
			 const probe::read_type &type, const std::string &prop, std::int64_t result)
{
	std::optional<std::span<const std::uint8_t>> value;
	for (const auto &p : host::node_properties(tree.find_node(node)))
		if (p.name == prop)
			value = p.value;
	return matrix::failed_read_reason(type, result, value).value_or("");
}

// A row's FROM: the driver's line the plan names, else the plan's own line.
read_row converted(const check_row &row, const host::device_tree &tree, const std::string &plan)
{
	const plan_read &read = *row.read;
	read_row r;
	r.from = !read.from.empty() ? read.from
		 : read.line	    ? plan + ":" + std::to_string(read.line)
				    : "";
	r.call = row.outcome.function;
	if (is_node_path(tree, row.node))
		r.node = row.node;
	if (!read.args.prop.empty())
		r.property = read.args.prop;
	r.status = row.status;
	r.value = value_of(row);
	if (row.status != read_status::not_evaluated)
		r.result = row.outcome.result;
	for (const auto &line : row.log)
		r.log.push_back({ line.level, line.text });
	// Why: the read's node not found or what the board holds there, and
	// the expectation it missed.
	std::string why = read.unplanned;
	if (why.empty() && !r.node && !row.node.empty())
		why = row.node;
	if (why.empty() && r.node && read.entry && row.ran && row.outcome.result < 0)
		why = board_reason(tree, *r.node, probe::tavik_read_type(*read.entry),
				   read.args.prop, row.outcome.result);
	if (!row.met)
		why += (why.empty() ? "" : "; ") + std::string("expected ") + row.missed;
	if (!why.empty())
		r.reason = why;
	if (read.entry) {
		r.type = probe::tavik_read_type(*read.entry);
		// The default is what the driver goes on with once it is stored.
		if (row.status == read_status::fallback)
			r.fallback = read.args.default_value;
	}
	return r;
}

// The compatibles of a "match:C1|C2[/child]" field.
std::vector<std::string> match_compatibles(std::string_view where)
{
	where.remove_prefix(match_prefix.size());
	where = where.substr(0, where.find('/'));
	// With the prefix and the child cut off, "match:a,x|b,y/port" is down to "a,x|b,y". The loop
	// takes "a,x", drops it with its bar, then takes "b,y" and ends on an empty rest.
	std::vector<std::string> out;
	while (!where.empty()) {
		const std::size_t bar = where.find('|');
		out.emplace_back(where.substr(0, bar));
		where.remove_prefix(bar == std::string_view::npos ? where.size() : bar + 1);
	}
	return out;
}

// The node a "match:" read's row binds: the matched node itself, or for a
// "match:C/child" read the matched node above the child (also when the child
// is missing: then the row names "NODE: no child CHILD").
std::optional<std::string> bound_node(const plan_read &read, const check_row &row,
				      const host::device_tree &tree)
{
	const bool child = read.where.find('/', match_prefix.size()) != std::string::npos;
	if (!child)
		return is_node_path(tree, row.node) ? std::optional(row.node) : std::nullopt;
	// "/soc/fg/port" is cut at its last slash to "/soc/fg", and "/soc/fg: no child port" at the
	// colon to the same path. For "/port" the last slash is at 0, and the minimum length of 1
	// keeps the root "/" instead of an empty path.
	std::string path = row.node;
	if (const std::size_t colon = path.find(": "); colon != std::string::npos)
		path.resize(colon);
	else
		path = path.substr(0, std::max<std::size_t>(1, path.rfind('/')));
	// Text that names no node, such as "no enabled node matches", has no slash, comes through
	// whole and is turned away here.
	return is_node_path(tree, path) ? std::optional(path) : std::nullopt;
}

// A read in its place in the plan, and whether it missed its expectation.
struct placed {
	const plan_read *read;
	read_row row;
	bool missed;
};

// The probe fails at the first read that missed its expectation, and
// depends when a read could not be evaluated before that.
void judge(probe::probe_result &probe, const std::vector<placed> &reads)
{
	for (const auto &r : reads) {
		if (r.missed && r.row.result) {
			probe.outcome = probe::verdict::fails;
			probe.at = r.row.from;
			return;
		}
		if (r.row.status == probe::read_status::not_evaluated)
			probe.outcome = probe::verdict::depends;
	}
}

probe::driver_result check_driver(const planned_driver &driver, const host::device_tree &tree)
{
	probe::driver_result out;
	out.file = driver.file;
	for (const auto &read : driver.reads)
		if (read.where.starts_with(match_prefix) && out.compatibles.empty())
			out.compatibles = match_compatibles(read.where);
	const std::vector<check_row> rows = run_plan(tree, driver.reads);
	// Rows of match: reads by node, in the order nodes first appear; the
	// other reads are every probe's.  Each keeps its place in the plan.
	std::map<std::string, std::size_t> index;
	std::vector<std::vector<placed>> by_probe;
	std::vector<placed> shared;
	for (const auto &row : rows) {
		placed r { row.read, converted(row, tree, driver.file), !row.met };
		if (!row.read->where.starts_with(match_prefix)) {
			shared.push_back(std::move(r));
			continue;
		}
		const auto node = bound_node(*row.read, row, tree);
		if (!node)
			continue; // no enabled node matches: nothing binds there
		auto [it, fresh] = index.emplace(*node, out.probes.size());
		if (fresh) {
			out.probes.emplace_back();
			out.probes.back().node = *node;
			by_probe.emplace_back();
		}
		by_probe[it->second].push_back(std::move(r));
	}
	if (out.compatibles.empty() && !shared.empty()) {
		// Reads by path or compatible only: one probe over the tree.
		probe::probe_result whole;
		whole.node = std::string(1, '/');
		out.probes.push_back(std::move(whole));
		by_probe.emplace_back();
	}
	for (std::size_t i = 0; i < out.probes.size(); ++i) {
		auto &mine = by_probe[i];
		mine.insert(mine.end(), shared.begin(), shared.end());
		// The reads point into driver.reads, which is in plan order.
		std::stable_sort(mine.begin(), mine.end(), [](const placed &a, const placed &b) {
			return std::less<const plan_read *>()(a.read, b.read);
		});
		auto &probe = out.probes[i];
		judge(probe, mine);
		for (auto &r : mine)
			probe.reads.push_back(std::move(r.row));
		if (!out.compatibles.empty())
			probe.compatible = out.compatibles.front();
	}
	if (out.probes.empty())
		out.not_bound = out.compatibles.empty() ? "the driver makes no read"
							: "no enabled node is compatible with " +
								  out.compatibles.front();
	return out;
}

} // namespace

// The returned function keeps a reference to the drivers and builds a new result on each call,
// with the drivers in the order given.
matrix::board_checker plan_checker(const std::vector<planned_driver> &drivers)
{
	return [&drivers](const std::string &board, const host::device_tree &tree) {
		probe::board_result result;
		result.tree = board;
		for (const auto &driver : drivers)
			result.drivers.push_back(check_driver(driver, tree));
		return result;
	};
}

} // namespace tavik::tool
