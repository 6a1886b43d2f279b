// SPDX-License-Identifier: GPL-2.0
#include "tools/plan/driver_plan.h"

#include "tools/common/errors.h"
#include "tools/probe/analyse.h"
#include "tools/probe/file_reads.h"
#include "tools/schema/stand_in.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

namespace tavik::tool {

namespace {

// Runs a compatible gets with every property read given a value, after
// the runs that find what its probe cannot do without: each pass gives
// what the one before read and lacked.
constexpr int every_read_passes = 4;

using probe::read_row;
using probe::read_status;

// Where a read on the stand-in tree went, as a plan's match: field names
// it: "" for the bound node, "/NAME" for a child of it.  None for a node no
// plan names, with why.
std::optional<std::string> bound_suffix(const read_row &row, std::string &why)
{
	const std::string device = schema::stand_in_node;
	if (!row.node) {
		const std::string lookup =
			row.reader && !row.reader->node_from.empty()
				? ", from the lookup at " + row.reader->node_from + ","
				: "";
		why = "its node" + lookup +
		      " is NULL on a stand-in node: which node it is depends on the board";
		return std::nullopt;
	}
	if (*row.node == device)
		return "";
	if (row.node->starts_with(schema::stand_in_any_child)) {
		why = "its node is each child the probe walks, which a plan does not name one by "
		      "one";
		return std::nullopt;
	}
	if (row.node->starts_with(device + "/") &&
	    row.node->find('/', device.size() + 1) == std::string::npos)
		return row.node->substr(device.size());
	if (*row.node == schema::stand_in_parent)
		why = "its node is the bound node's parent, which a plan does not name";
	else if (*row.node == schema::stand_in_target)
		why = "its node is one a phandle points at, which a plan does not name";
	else
		why = "its node is below a child of the bound node, which a plan does not name";
	return std::nullopt;
}

bool made(const read_row &row)
{
	return row.status == read_status::ok || row.status == read_status::fallback ||
	       row.status == read_status::failed;
}

// One read of the driver, as every run that made it saw it.
struct planned {
	read_row row; // as first made
	std::optional<std::string> suffix;
	std::string node_why;
	std::vector<std::string> compatibles; // of the runs that made it
	std::string varies;
	std::optional<std::int64_t> fallback;
};

std::size_t line_of(const std::string &from)
{
	const std::size_t colon = from.rfind(':');
	const std::string digits = colon == std::string::npos ? "" : from.substr(colon + 1);
	return digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos
		       ? 0
		       : std::stoul(digits);
}

class plan_builder {
public:
	explicit plan_builder(const std::vector<std::string> &table) : table_(table) {}

	void add(const read_row &row, const std::string &compatible)
	{
		if (!made(row)) {
			unmade_.push_back(row);
			return;
		}
		planned p;
		p.suffix = bound_suffix(row, p.node_why);
		const std::string key = key_of(row, p);
		auto [it, fresh] = index_.emplace(key, reads_.size());
		if (fresh) {
			p.row = row;
			reads_.push_back(std::move(p));
		}
		planned &kept = reads_[it->second];
		if (std::find(kept.compatibles.begin(), kept.compatibles.end(), compatible) ==
		    kept.compatibles.end())
			kept.compatibles.push_back(compatible);
		if (!kept.fallback && row.status == read_status::fallback)
			kept.fallback = row.fallback;
		const auto &a = kept.row.reader, &b = row.reader;
		if (kept.varies.empty() && b && !b->varies.empty())
			kept.varies = b->varies;
		if (kept.varies.empty() && a && b &&
		    (a->constants != b->constants || a->tag != b->tag))
			kept.varies = "its calls give it other arguments";
		made_calls_.insert(row.from + "|" + row.call);
	}

	// The plan lines and comments, in source order.
	std::vector<plan_read> reads() const
	{
		std::vector<plan_read> out = made_reads();
		std::vector<plan_read> others = unmade_reads();
		out.insert(out.end(), std::make_move_iterator(others.begin()),
			   std::make_move_iterator(others.end()));
		std::stable_sort(
			out.begin(), out.end(), [](const plan_read &a, const plan_read &b) {
				const std::string fa = a.from.substr(0, a.from.rfind(':')),
						  fb = b.from.substr(0, b.from.rfind(':'));
				return fa != fb ? fa < fb : line_of(a.from) < line_of(b.from);
			});
		return out;
	}

private:
	static bool plannable(const planned &p)
	{
		return p.suffix || (p.row.reader && !p.row.reader->compatible.empty());
	}

	static std::string call_of(const planned &p)
	{
		return p.row.from + "|" + p.row.call + "|" + p.row.property.value_or("");
	}

	// A read some run made on a node a plan names is that read's line: the
	// same call on NULL (its lookup found nothing in another run) adds
	// nothing.
	std::vector<plan_read> made_reads() const
	{
		std::set<std::string> on_a_node;
		for (const auto &p : reads_)
			if (plannable(p))
				on_a_node.insert(call_of(p));
		std::vector<plan_read> out;
		for (const auto &p : reads_)
			if (plannable(p) || p.row.node || !on_a_node.contains(call_of(p)))
				out.push_back(as_plan_read(p));
		return out;
	}

	// The calls no run made, each reason once; a call a run reached and
	// could not evaluate says so, rather than that another run did not
	// reach it.
	std::vector<plan_read> unmade_reads() const
	{
		std::set<std::string> reached = made_calls_, said;
		for (const auto &row : unmade_)
			if (row.status == read_status::not_evaluated)
				reached.insert(row.from + "|" + row.call);
		std::vector<plan_read> out;
		for (const auto &row : unmade_) {
			const std::string call = row.from + "|" + row.call;
			if (made_calls_.contains(call) ||
			    (row.status == read_status::not_reached && reached.contains(call)))
				continue;
			plan_read read = comment_of(row);
			if (said.insert(call + "|" + read.unplanned).second)
				out.push_back(std::move(read));
		}
		return out;
	}

	static std::string key_of(const read_row &row, const planned &p)
	{
		std::string where = p.suffix ? "@" + *p.suffix : "?" + p.node_why;
		if (row.reader && !row.reader->compatible.empty())
			where = "=" + row.reader->compatible;
		return row.from + "|" + row.call + "|" + row.property.value_or("") + "|" + where;
	}

	std::string match_of(const planned &p) const
	{
		std::string where(match_prefix);
		bool first = true;
		for (const auto &c : table_)
			if (std::find(p.compatibles.begin(), p.compatibles.end(), c) !=
			    p.compatibles.end()) {
				where += (first ? "" : "|") + c;
				first = false;
			}
		return where + p.suffix.value_or("");
	}

	plan_read as_plan_read(const planned &p) const
	{
		const read_row &row = p.row;
		plan_read read;
		read.function = row.call;
		read.from = row.from;
		read.entry = find_reader_function(row.call);
		read.args.prop = row.property.value_or("");
		const bool by_compatible = read.entry && read.entry->by_compatible && row.reader;
		if (by_compatible)
			read.where = row.reader->compatible;
		else if (p.suffix)
			read.where = match_of(p);
		if (!read.entry || !row.reader) {
			read.unplanned =
				"a read of the kernel's API, which only 'tavik check --from' "
				"runs";
			if (p.fallback)
				read.unplanned += " (fallback " + std::to_string(*p.fallback) + ")";
			if (!by_compatible && !p.suffix)
				read.unplanned += "; " + p.node_why;
			return read;
		}
		if (!by_compatible && !p.suffix) {
			read.unplanned = "not evaluated: " + p.node_why;
			return read;
		}
		if (!p.varies.empty()) {
			read.unplanned = "not evaluated: " + p.varies;
			return read;
		}
		read.args.tag = row.reader->tag;
		for (const auto &arg : c_arguments(*read.entry))
			for (const auto &[name, value] : row.reader->constants)
				if (arg.value && name == arg.name)
					read.args.*arg.value = value;
		return read;
	}

	static plan_read comment_of(const read_row &row)
	{
		plan_read read;
		read.function = row.call;
		read.from = row.from;
		read.entry = find_reader_function(row.call);
		read.args.prop = row.property.value_or("");
		const std::string why = row.reason.value_or(row.condition.value_or("not known"));
		read.unplanned =
			row.status != read_status::not_reached ? "not evaluated: " + why
			: why == probe::off_path_reason
				? std::string("not reached: on no path the stand-in nodes take")
				: "not reached: " + why;
		return read;
	}

	const std::vector<std::string> &table_;
	std::vector<planned> reads_;
	std::map<std::string, std::size_t> index_;
	std::vector<read_row> unmade_;
	std::set<std::string> made_calls_;
};

void add_note(std::vector<std::string> &notes, std::string note)
{
	if (std::find(notes.begin(), notes.end(), note) == notes.end())
		notes.push_back(std::move(note));
}

bool registers_driver(const schema::stand_in_runs &runs, const std::string &file)
{
	return std::any_of(runs.results.begin(), runs.results.end(),
			   [&](const probe::driver_result &d) {
				   return d.file == file && d.registers_driver;
			   });
}

// Whether a run made a read of @file's own lines.
bool made_in(const std::vector<driver_plan> &plans, const std::string &file)
{
	for (const auto &plan : plans)
		for (const auto &read : plan.reads)
			if (read.from.starts_with(file + ":") &&
			    !read.unplanned.starts_with("not reached"))
				return true;
	return false;
}

// The plans of drivers no stand-in node binds: each read of the files a
// comment, with @why as the note.
std::vector<driver_plan> unrun_plans(const std::vector<probe::parsed_driver> &drivers,
				     const std::string &why)
{
	std::vector<driver_plan> plans;
	for (const auto &d : drivers) {
		driver_plan plan;
		plan.file = d.file;
		plan.notes.push_back("no probe was run: " + why);
		plan_builder builder({});
		for (const auto &row : d.rows) {
			read_row unrun = row;
			unrun.status = read_status::not_evaluated;
			unrun.reason = "no stand-in node binds the driver";
			builder.add(unrun, "");
		}
		plan.reads = builder.reads();
		plans.push_back(std::move(plan));
	}
	return plans;
}

} // namespace

std::vector<driver_plan> plan_drivers(const std::vector<std::string> &files,
				      const scan_options &options)
{
	const std::vector<probe::parsed_driver> drivers = probe::parse_drivers(files, options);
	schema::stand_in_runs runs;
	try {
		runs = schema::run_without_board(drivers, every_read_passes);
	} catch (const tool_error &e) {
		// A driver that registers, but no stand-in node binds (an MFD
		// cell without a compatible of its own): its reads are said, not
		// planned.
		if (std::none_of(drivers.begin(), drivers.end(), [](const probe::parsed_driver &d) {
			    return !d.reg.drivers.empty();
		    }))
			throw tool_error((files.size() == 1 ? files.front() + ": " : "") +
					 e.what());
		return unrun_plans(drivers, e.what());
	}
	std::vector<driver_plan> plans;
	for (const auto &file : files) {
		driver_plan plan;
		plan.file = file;
		plan_builder builder(runs.compatibles);
		std::set<std::string> compatibles;
		for (const auto &result : runs.results) {
			if (result.file != file)
				continue;
			compatibles.insert(result.compatibles.begin(), result.compatibles.end());
			for (const auto &probe : result.probes) {
				if (probe.bounded)
					add_note(plan.notes, probe.compatible +
								     ": exploration stopped (" +
								     probe.bound +
								     "): the paths past it are not "
								     "planned");
				for (const auto &row : probe.reads)
					builder.add(row, probe.compatible);
			}
			for (const auto &row : result.file_reads)
				builder.add(row, "");
		}
		for (const auto &note : runs.notes)
			if (compatibles.contains(note.substr(0, note.find(": "))))
				add_note(plan.notes, note);
		plan.reads = builder.reads();
		plans.push_back(std::move(plan));
	}
	for (const auto &file : files)
		if (!registers_driver(runs, file) && !made_in(plans, file))
			throw tool_error(file +
					 ": registers no platform, i2c or spi driver and no "
					 "other file given calls into it: nothing of it can be "
					 "planned");
	return plans;
}

} // namespace tavik::tool
