// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/explore.h"

#include "tools/probe/file_reads.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

namespace tavik::tool::probe {

namespace {

// The runs, depth first over the unknown decisions: each run takes the
// first side of every new decision; the next one flips the last decision
// that has a side left.
std::vector<path_result> all_paths(const probe_context &ctx, CXCursor probe, bool &bounded)
{
	std::vector<path_result> paths;
	std::vector<bool> choices;
	std::size_t steps = 0;
	for (;;) {
		path_result p = run_probe(ctx, probe, choices);
		steps += p.steps;
		bounded = bounded || p.end == path_end::bounded;
		std::vector<bool> next = p.choices;
		paths.push_back(std::move(p));
		while (!next.empty() && !next.back())
			next.pop_back();
		if (next.empty())
			return paths;
		next.back() = false;
		if (paths.size() >= ctx.limits.paths || steps >= ctx.limits.total_steps) {
			bounded = true;
			return paths;
		}
		choices = std::move(next);
	}
}

bool starts_with(const std::vector<bool> &v, const std::vector<bool> &prefix)
{
	return v.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), v.begin());
}

std::string row_key(const read_row &row);

// The runs down the other side of decision @i of @p: whether there are
// any, whether all of them end in an error an unknown condition decides,
// and the reads they make.
struct other_side {
	bool any = false;
	bool all_environment = true;
	std::set<std::string> keys;
};

other_side other_side_of(const std::vector<path_result> &paths, const path_result &p, std::size_t i)
{
	std::vector<bool> other(p.choices.begin(), p.choices.begin() + std::ptrdiff_t(i));
	other.push_back(!p.choices[i]);
	other_side side;
	for (const auto &q : paths) {
		if (!starts_with(q.choices, other))
			continue;
		side.any = true;
		side.all_environment = side.all_environment && q.end == path_end::environment;
		for (const auto &r : q.reads)
			side.keys.insert(row_key(r.row));
	}
	return side;
}

constexpr std::size_t condition_width = 160;

// The unknown decisions a read depends on: those before it whose other
// side does not make it too, leaving out guards (every run down the
// other side ends in an error an unknown condition decides: an
// allocation, a register), which say nothing the board shows.
std::string condition_of(const std::vector<path_result> &paths, const path_result &p,
			 std::size_t before, const std::string &key)
{
	std::string text;
	for (std::size_t i = 0; i < before && i < p.decisions.size(); ++i) {
		const other_side side = other_side_of(paths, p, i);
		if ((side.any && side.all_environment) || side.keys.contains(key))
			continue;
		const decision &d = p.decisions[i];
		text += (text.empty() ? "" : " && ") + (d.taken ? d.text : "!(" + d.text + ")");
	}
	if (text.size() > condition_width)
		text = text.substr(0, condition_width - 3) + "...";
	return text;
}

std::string row_key(const read_row &row)
{
	// A count and a read of the same property by one call (the OCV
	// temperatures power_supply_get_battery_info() counts, then reads)
	// are two rows.
	return row.from + "|" + row.call + "|" + row.node.value_or("") + "|" +
	       row.property.value_or("") + (row.type.is_count ? "|count" : "");
}

void join_rows(probe_result &out, const std::vector<path_result> &paths)
{
	std::map<std::string, std::size_t> index;
	std::map<std::string, std::size_t> seen_on;
	std::size_t counted = 0;
	for (const auto &p : paths) {
		if (p.end == path_end::environment)
			continue;
		++counted;
		std::set<std::string> on_this;
		for (const auto &r : p.reads) {
			const std::string key = row_key(r.row);
			if (on_this.insert(key).second)
				++seen_on[key];
			const std::string cond = condition_of(paths, p, r.decisions_before, key);
			const auto found = index.find(key);
			if (found == index.end()) {
				index[key] = out.reads.size();
				out.reads.push_back(r.row);
				if (!cond.empty())
					out.reads.back().condition = cond;
			} else if (cond.empty()) {
				out.reads[found->second].condition.reset();
			}
		}
	}
	for (const auto &[key, i] : index)
		if (seen_on[key] == counted)
			out.reads[i].condition.reset();
}

// -ENODEV and -ENXIO: what really_probe() takes as "this device is not
// here", without a message.
bool declines(std::optional<std::int64_t> returns)
{
	constexpr std::int64_t no_device = -ENODEV, no_address = -ENXIO;
	return returns && (*returns == no_device || *returns == no_address);
}

void judge(probe_result &out, const std::vector<path_result> &paths, bool bounded)
{
	out.bounded = bounded;
	std::vector<const path_result *> counted;
	for (const auto &p : paths)
		if (p.end != path_end::environment)
			counted.push_back(&p);
	const bool all_fail =
		!counted.empty() &&
		std::all_of(counted.begin(), counted.end(), [&](const path_result *p) {
			return p->end == path_end::fails && p->at == counted[0]->at &&
			       p->returns == counted[0]->returns;
		});
	const bool all_complete =
		!counted.empty() && !bounded &&
		std::all_of(counted.begin(), counted.end(),
			    [](const path_result *p) { return p->end == path_end::completes; });
	if (all_fail) {
		out.outcome = declines(counted[0]->returns) ? verdict::declines : verdict::fails;
		out.at = counted[0]->at;
		out.returns = counted[0]->returns;
	} else {
		out.outcome = all_complete ? verdict::completes : verdict::depends;
	}
	if (out.outcome != verdict::depends)
		return;
	for (const auto *p : counted) {
		if (p->end == path_end::unknown) {
			out.depends_on = "the value returned: " + p->unknown_return;
			return;
		}
		for (std::size_t i = 0; i < p->decisions.size(); ++i) {
			const other_side side = other_side_of(paths, *p, i);
			if (side.any && side.all_environment)
				continue; // a guard: its other side is an error the board does not
					  // decide
			out.depends_on = p->decisions[i].text + " (" + p->decisions[i].from + ")";
			return;
		}
	}
	if (counted.empty() && !paths.empty() && !paths.front().decisions.empty())
		out.depends_on = paths.front().decisions.front().text + " (" +
				 paths.front().decisions.front().from + ")";
}

} // namespace

probe_result explore_probe(const probe_context &ctx, CXCursor probe,
			   const std::vector<read_row> &reads_in_file)
{
	probe_result out;
	out.compatible = ctx.compatible;
	bool bounded = false;
	const auto paths = all_paths(ctx, probe, bounded);
	judge(out, paths, bounded);
	join_rows(out, paths);
	std::set<std::string> made;
	for (const auto &p : paths)
		for (const auto &r : p.reads)
			made.insert(r.row.from + "|" + r.row.call);
	for (const auto &p : paths)
		if (p.end == path_end::bounded) {
			out.bound = p.bound;
			break;
		}
	if (bounded && out.bound.empty())
		out.bound = "more than " + std::to_string(ctx.limits.paths) + " paths";
	for (const auto &r : reads_in_file) {
		if (made.contains(r.from + "|" + r.call))
			continue;
		out.reads.push_back(r);
		// With paths left unexplored, a read no explored path made may
		// still be made on the board: that is not known.
		if (bounded && r.status == read_status::not_reached &&
		    r.reason == std::optional<std::string>(off_path_reason)) {
			out.reads.back().status = read_status::not_evaluated;
			out.reads.back().reason = "no path explored makes it, and the exploration "
						  "stopped (" +
						  out.bound + ")";
		}
	}
	return out;
}

} // namespace tavik::tool::probe
