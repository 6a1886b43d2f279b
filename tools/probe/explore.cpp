// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/explore.h"

#include <algorithm>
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

// A decision is a guard when every run down its other side ends in an
// error that an unknown condition decides (an allocation, a register):
// the reads after it do not depend on it in any way the board shows.
bool is_guard(const std::vector<path_result> &paths, const path_result &p, std::size_t i)
{
	std::vector<bool> other(p.choices.begin(), p.choices.begin() + std::ptrdiff_t(i));
	other.push_back(!p.choices[i]);
	bool any = false;
	for (const auto &q : paths) {
		if (!starts_with(q.choices, other))
			continue;
		any = true;
		if (q.end != path_end::environment)
			return false;
	}
	return any;
}

std::string condition_of(const std::vector<path_result> &paths, const path_result &p,
			 std::size_t before)
{
	std::string text;
	for (std::size_t i = 0; i < before && i < p.decisions.size(); ++i) {
		if (is_guard(paths, p, i))
			continue;
		const decision &d = p.decisions[i];
		text += (text.empty() ? "" : " && ") + (d.taken ? d.text : "!(" + d.text + ")");
	}
	return text;
}

std::string row_key(const read_row &row)
{
	return row.from + "|" + row.call + "|" + row.node.value_or("") + "|" +
	       row.property.value_or("");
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
			const std::string cond = condition_of(paths, p, r.decisions_before);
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

void judge(probe_result &out, const std::vector<path_result> &paths, bool bounded)
{
	out.bounded = bounded;
	std::vector<const path_result *> counted;
	for (const auto &p : paths)
		if (p.end != path_end::environment)
			counted.push_back(&p);
	const bool all_fail = !counted.empty() &&
			      std::all_of(counted.begin(), counted.end(), [&](const path_result *p) {
				      return p->end == path_end::fails && p->at == counted[0]->at &&
					     p->returns == counted[0]->returns;
			      });
	const bool all_complete = !counted.empty() && !bounded &&
				  std::all_of(counted.begin(), counted.end(), [](const path_result *p) {
					  return p->end == path_end::completes;
				  });
	if (all_fail) {
		out.outcome = verdict::fails;
		out.at = counted[0]->at;
		out.returns = counted[0]->returns;
	} else {
		out.outcome = all_complete ? verdict::completes : verdict::depends;
	}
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
	for (const auto &r : reads_in_file)
		if (!made.contains(r.from + "|" + r.call))
			out.reads.push_back(r);
	for (const auto &p : paths)
		if (p.end == path_end::bounded) {
			out.bound = p.bound;
			break;
		}
	if (bounded && out.bound.empty())
		out.bound = "more than " + std::to_string(ctx.limits.paths) + " paths";
	return out;
}

} // namespace tavik::tool::probe
