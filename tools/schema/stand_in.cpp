// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/stand_in.h"

#include "tools/common/errors.h"
#include "tools/probe/analyse.h"
#include "tools/schema/binding_model.h"
#include "tools/schema/call_sites.h"

extern "C" {
#include <libfdt.h>
}

#include <algorithm>
#include <functional>
#include <set>

namespace tavik::tool::schema {

namespace {

// Runs per compatible: each adds at most one property, so this bounds the
// properties found without which a probe fails.
constexpr int max_runs = 12;

// The most cells tried for an array whose length the reader does not fix.
constexpr std::size_t max_cells = 64;

// The most items given to a property whose count the probe checks.
constexpr std::int64_t max_counted_cells = 4096;

std::string integer_text(const probe::read_type &type, std::int64_t value, std::size_t cells_wanted)
{
	const std::size_t count =
		std::max<std::size_t>({ type.min_items, type.max_items, cells_wanted, 1 });
	std::string cells;
	for (std::size_t i = 0; i < count; ++i)
		cells += (i ? " " : "") + std::string(value < 0 ? "(" : "") +
			 std::to_string(value) + (value < 0 ? ")" : "");
	const std::string bits = type.bits == 32 ? "" : "/bits/ " + std::to_string(type.bits) + " ";
	return bits + "<" + cells + ">";
}

} // namespace

// A value of the reader's type, as device-tree source ("" for an empty
// property); none for a read whose value no stand-in can give.
std::optional<std::string> stand_in_value(const probe::read_type &t, std::int64_t value,
					  std::size_t cells)
{
	if (t.is_phandle)
		return "<&stand_in_target>";
	if (t.is_flag)
		return "";
	if (t.is_string || t.is_string_array)
		return "\"stand-in\"";
	if (t.bits)
		return integer_text(t, value, cells);
	return std::nullopt;
}

namespace {

// A property given to a stand-in node: its value as device-tree source,
// and as the bytes of the blob.
struct given_value {
	std::string text;
	std::vector<std::uint8_t> bytes;
	bool operator==(const given_value &other) const { return text == other.text; }
};

// The properties of one stand-in node, by name.
using node_values = std::map<std::string, given_value>;
using child_set = std::set<std::string>;

// The phandle of the node a stand-in reference points at.
constexpr std::uint32_t target_phandle = 1;

void add_note(stand_in_runs &runs, std::string note)
{
	if (std::find(runs.notes.begin(), runs.notes.end(), note) == runs.notes.end())
		runs.notes.push_back(std::move(note));
}

void put_cell(std::vector<std::uint8_t> &bytes, unsigned bits, std::uint64_t value)
{
	for (int shift = static_cast<int>(bits) - 8; shift >= 0; shift -= 8)
		bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// stand_in_value() with the bytes the same source compiles to.
std::optional<given_value> give(const probe::read_type &t, std::int64_t value,
				std::size_t cells = 1)
{
	auto text = stand_in_value(t, value, cells);
	if (!text)
		return std::nullopt;
	given_value v { std::move(*text), {} };
	if (t.is_phandle)
		put_cell(v.bytes, 32, target_phandle);
	else if (t.is_string || t.is_string_array)
		v.bytes = { 's', 't', 'a', 'n', 'd', '-', 'i', 'n', '\0' };
	else if (t.bits && !t.is_flag) {
		const std::size_t count =
			std::max<std::size_t>({ t.min_items, t.max_items, cells, 1 });
		for (std::size_t i = 0; i < count; ++i)
			put_cell(v.bytes, t.bits, static_cast<std::uint64_t>(value));
	}
	return v;
}

std::map<std::string, std::string> texts_of(const node_values &values)
{
	std::map<std::string, std::string> texts;
	for (const auto &[name, v] : values)
		texts[name] = v.text;
	return texts;
}

void check_fdt(int err)
{
	if (err < 0)
		throw tool_error(std::string("the stand-in tree cannot be built: ") +
				 fdt_strerror(err));
}

void put_properties(void *fdt, const node_values &values)
{
	for (const auto &[name, v] : values)
		check_fdt(fdt_property(fdt, name.c_str(), v.bytes.data(),
				       static_cast<int>(v.bytes.size())));
}

// The properties given to the device's children, by child name.
using child_values = std::map<std::string, node_values>;

std::size_t values_size(const node_values &values)
{
	std::size_t size = 0;
	for (const auto &[name, v] : values)
		size += 2 * name.size() + v.bytes.size() + 32;
	return size;
}

std::size_t blob_size(const node_values &values, const node_values &parent,
		      const child_set &children, const child_values &in_children)
{
	std::size_t size = 4096 + values_size(values) + values_size(parent);
	for (const auto &name : children)
		size += name.size() + 16;
	for (const auto &[name, child] : in_children)
		size += values_size(child);
	return size;
}

// The device's node below a parent of its own, which an MFD cell or a bus
// client reads as its parent device's, with an empty child of each name in
// @children; and the node a reference points at.  Built as a blob directly:
// the probes run over dozens of these, and compiling each costs a cpp and
// a dtc run.
host::device_tree stand_in_tree(const std::string &compatible, const node_values &values,
				const node_values &parent = {}, const child_set &children = {},
				const child_values &in_children = {})
{
	std::vector<std::uint8_t> blob(blob_size(values, parent, children, in_children) +
				       compatible.size());
	void *fdt = blob.data();
	check_fdt(fdt_create(fdt, static_cast<int>(blob.size())));
	check_fdt(fdt_finish_reservemap(fdt));
	check_fdt(fdt_begin_node(fdt, ""));
	check_fdt(fdt_begin_node(fdt, "target"));
	check_fdt(fdt_property_u32(fdt, "phandle", target_phandle));
	check_fdt(fdt_end_node(fdt));
	check_fdt(fdt_begin_node(fdt, "parent"));
	put_properties(fdt, parent);
	check_fdt(fdt_begin_node(fdt, "device"));
	check_fdt(fdt_property_string(fdt, "compatible", compatible.c_str()));
	put_properties(fdt, values);
	for (const auto &name : children) {
		check_fdt(fdt_begin_node(fdt, name.c_str()));
		if (const auto child = in_children.find(name); child != in_children.end())
			put_properties(fdt, child->second);
		check_fdt(fdt_end_node(fdt));
	}
	check_fdt(fdt_end_node(fdt));
	check_fdt(fdt_end_node(fdt));
	check_fdt(fdt_end_node(fdt));
	check_fdt(fdt_finish(fdt));
	blob.resize(fdt_totalsize(fdt));
	return host::device_tree::from_blob(blob);
}

const probe::probe_result *bound_probe(const std::vector<probe::driver_result> &results)
{
	for (const auto &d : results)
		for (const auto &p : d.probes)
			if (p.node == stand_in_node)
				return &p;
	return nullptr;
}

bool on_stand_in(const probe::read_row &row)
{
	return row.node == std::string(stand_in_node) || row.node == std::string(stand_in_parent);
}

bool failed_read(const probe::read_row &row)
{
	return (row.status == probe::read_status::failed ||
		row.status == probe::read_status::fallback) &&
	       row.result && *row.result < 0 && row.property && on_stand_in(row);
}

// The read the probe fails at because its property is missing; or, where
// the probe stops for a reason the board does not decide (an error code of
// a missing header), the first read that failed with nothing standing in
// and whose property @given does not hold yet, so that the next run goes
// past it.
const probe::read_row *missing_at(const probe::probe_result &probe,
				  const std::function<bool(const probe::read_row &)> &given)
{
	if (probe.outcome == probe::verdict::completes)
		return nullptr;
	if (probe.outcome == probe::verdict::fails && probe.at)
		for (const auto &row : probe.reads)
			if (row.status == probe::read_status::failed && failed_read(row))
				return &row;
	for (const auto &row : probe.reads)
		if (failed_read(row) && row.status == probe::read_status::failed && !given(row))
			return &row;
	return nullptr;
}

// The read whose value a check of the probe rejected, with the smallest
// value the check's constants allow instead.
std::optional<std::pair<const probe::read_row *, std::int64_t>>
rejected_at(const probe::probe_result &probe)
{
	if (probe.outcome != probe::verdict::fails || !probe.at)
		return std::nullopt;
	for (const auto &row : probe.reads)
		for (const auto &check : row.checks) {
			if (check.from != *probe.at || !check.rejects || !row.property)
				continue;
			std::int64_t v = check.constant;
			if (check.op == "<" || check.op == "!=")
				v = check.constant;
			else if (check.op == "<=")
				v = check.constant + 1;
			else if (check.op == ">=")
				v = check.constant - 1;
			else if (check.op != ">")
				continue;
			return std::make_pair(&row, v);
		}
	return std::nullopt;
}

// The node's own integer reads that fell back on a constant, with that
// constant as their value: given so, the probe compares them with the
// limits it checks, which a read that fails never meets.
std::optional<std::pair<node_values, node_values>>
fallbacks_given(const probe::probe_result &probe, node_values values, node_values parent)
{
	bool any = false;
	for (const auto &row : probe.reads) {
		if (row.status != probe::read_status::fallback || !row.fallback || !row.property ||
		    !on_stand_in(row))
			continue;
		const probe::read_type type = reader_type(row);
		if (!type.bits || type.is_array || type.is_count)
			continue;
		node_values &target = row.node == std::string(stand_in_parent) ? parent : values;
		if (target.count(*row.property))
			continue;
		if (const auto given = give(type, *row.fallback)) {
			target[*row.property] = *given;
			any = true;
		}
	}
	if (!any)
		return std::nullopt;
	return std::make_pair(std::move(values), std::move(parent));
}

using parsed_drivers = std::vector<probe::parsed_driver>;

// @settled: the probe over @values and @parent.
void run_with_fallbacks_given(stand_in_runs &runs, const parsed_drivers &drivers,
			      const std::string &compatible, const node_values &values,
			      const node_values &parent, const probe::probe_result &settled)
{
	const auto given = fallbacks_given(settled, values, parent);
	if (!given)
		return;
	const host::device_tree full = stand_in_tree(compatible, given->first, given->second);
	for (auto &r : probe::probe_parsed(full, drivers))
		runs.results.push_back(std::move(r));
}

// Runs the probe over the stand-in node, adding to @values and @parent
// what it fails without, until it fails on nothing more that a stand-in
// value passes.
struct run_end {
	bool binds = false;
	// The probe of the last run, over the values found; none where the
	// runs stopped at their bound before.
	std::optional<probe::probe_result> settled;
};

run_end find_values(stand_in_runs &runs, const parsed_drivers &drivers,
		    const std::string &compatible, const child_set &children, node_values &values,
		    node_values &parent)
{
	std::map<std::string, std::size_t> cells; // given to arrays of no fixed length
	for (int run = 0; run < max_runs; ++run) {
		const host::device_tree tree = stand_in_tree(compatible, values, parent, children);
		auto results = probe::probe_parsed(tree, drivers);
		const probe::probe_result *probe = bound_probe(results);
		if (!probe) {
			add_note(runs, compatible + ": a node of this compatible alone binds "
						    "nothing");
			return {};
		}
		std::optional<given_value> added;
		std::string name;
		node_values *target = &values;
		const auto given = [&](const probe::read_row &r) {
			return (r.node == std::string(stand_in_parent) ? parent : values)
				       .count(*r.property) != 0;
		};
		if (const probe::read_row *row = missing_at(*probe, given)) {
			name = *row->property;
			if (row->node == std::string(stand_in_parent))
				target = &parent;
			const std::string key = *row->node + "/" + name;
			const probe::read_type type = reader_type(*row);
			const bool open_array = type.is_array && !type.max_items;
			if (!target->count(name))
				added = give(type, 1, cells[key] = 1);
			else if (open_array && cells[key] < max_cells)
				// Too short, it seems: twice as many cells.
				added = give(type, 1, cells[key] *= 2);
		} else if (auto rejected = rejected_at(*probe)) {
			name = *rejected->first->property;
			if (rejected->first->node == std::string(stand_in_parent))
				target = &parent;
			const std::string key = *rejected->first->node + "/" + name;
			if (counts_items(*rejected->first)) {
				// The check is on how many items there are: give that many.
				const auto wanted = std::clamp<std::int64_t>(rejected->second, 1,
									     max_counted_cells);
				added = give(reader_type(*rejected->first), 1,
					     cells[key] = static_cast<std::size_t>(wanted));
			} else
				added = give(reader_type(*rejected->first), rejected->second,
					     cells[key]);
			if (added && (*target)[name] == *added)
				added.reset();
		}
		const bool fails = probe->outcome == probe::verdict::fails;
		const std::string at = probe->at.value_or("");
		std::optional<probe::probe_result> settled;
		if (!added)
			settled = *probe;
		for (auto &r : results)
			runs.results.push_back(std::move(r));
		if (!added) {
			if (fails && !name.empty()) {
				std::string note = compatible;
				note += ": the probe fails at " + at;
				note += " on " + name + ", which no stand-in value passes";
				add_note(runs, std::move(note));
			}
			return { true, settled };
		}
		(*target)[name] = *added;
		if (run + 1 == max_runs)
			add_note(runs, compatible + ": stopped after " + std::to_string(max_runs) +
					       " runs");
	}
	return { true, std::nullopt };
}

// The probe over @values and @parent.
std::optional<probe::probe_result> probe_over(const parsed_drivers &drivers,
					      const std::string &compatible,
					      const node_values &values, const node_values &parent)
{
	const auto results =
		probe::probe_parsed(stand_in_tree(compatible, values, parent), drivers);
	const probe::probe_result *probe = bound_probe(results);
	return probe ? std::optional<probe::probe_result>(*probe) : std::nullopt;
}

probe::read_type string_type()
{
	probe::read_type t;
	t.is_string = true;
	return t;
}

// Where a read that failed on a stand-in tree would find its property
// once given: the device's node, its parent, or a child of the device
// @children names; none for another node.
node_values *given_to(const probe::read_row &row, node_values &values, node_values &parent,
		      const child_set &children, child_values &in_children)
{
	const std::string device = stand_in_node;
	if (!row.node || !row.property || !row.result || *row.result >= 0 ||
	    (row.status != probe::read_status::failed &&
	     row.status != probe::read_status::fallback))
		return nullptr;
	if (*row.node == device)
		return &values;
	if (*row.node == stand_in_parent)
		return &parent;
	if (!row.node->starts_with(device + "/"))
		return nullptr;
	const std::string child = row.node->substr(device.size() + 1);
	return children.contains(child) ? &in_children[child] : nullptr;
}

// Runs over the stand-in node with every property the probe read and the
// tree lacked (on the node, its parent and its children) given a value of
// the reader's type, until a run reads nothing more (at most @passes
// runs): the reads behind an optional property
// (`if (of_property_read_bool(np, "x"))`) are made then.  The node has a
// child of no name the driver looks up besides, so that a probe walking
// its children reads theirs.
void run_with_every_read(stand_in_runs &runs, const parsed_drivers &drivers,
			 const std::string &compatible, child_set children, node_values values,
			 node_values parent, int passes)
{
	children.insert(
		std::string(stand_in_any_child).substr(std::string(stand_in_node).size() + 1));
	child_values in_children;
	for (int pass = 0; pass < passes; ++pass) {
		auto results = probe::probe_parsed(
			stand_in_tree(compatible, values, parent, children, in_children), drivers);
		bool added = false;
		if (const probe::probe_result *probe = bound_probe(results))
			for (const auto &row : probe->reads) {
				node_values *target =
					given_to(row, values, parent, children, in_children);
				if (!target)
					continue;
				const auto given = target->find(*row.property);
				if (given == target->end()) {
					if (const auto v = give(reader_type(row), 1)) {
						(*target)[*row.property] = *v;
						added = true;
					}
				} else if (given->second == *give(string_type(), 1)) {
					// tavik's string array and str2int readers read
					// numbers written as text.
					given->second = { "\"1\"", { '1', '\0' } };
					added = true;
				}
			}
		for (auto &r : results)
			runs.results.push_back(std::move(r));
		if (!added)
			return;
	}
}

// The values a compatible's runs start from: what the previous one's
// probe accepted, so that entries of one chip family do not each find the
// same properties one run at a time.  A property only an earlier entry
// needs is required by the binding all the same.
struct seed {
	node_values values, parent;
};

// The runs of one compatible: with no child node, then, where the driver
// looks children up by name, with an empty child of each name, so that
// the reads under them are reached.
void run_compatible(stand_in_runs &runs, const parsed_drivers &drivers,
		    const std::string &compatible, const child_set &children, seed &from,
		    int every_read_passes)
{
	node_values values = from.values, parent = from.parent;
	const run_end end = find_values(runs, drivers, compatible, {}, values, parent);
	if (!end.binds)
		return;
	runs.values[compatible] = texts_of(values);
	const auto settled =
		end.settled ? end.settled : probe_over(drivers, compatible, values, parent);
	if (settled)
		run_with_fallbacks_given(runs, drivers, compatible, values, parent, *settled);
	if (!children.empty())
		find_values(runs, drivers, compatible, children, values, parent);
	if (every_read_passes > 0)
		run_with_every_read(runs, drivers, compatible, children, values, parent,
				    every_read_passes);
	from = { values, parent };
}

// Names a stand-in node can be given: node-name characters, no unit address.
child_set stand_in_children(const parsed_drivers &drivers)
{
	child_set names;
	for (const auto &name : child_names(drivers))
		if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
					   "0123456789,._+-") == std::string::npos)
			names.insert(name);
	return names;
}

} // namespace

stand_in_runs run_without_board(const parsed_drivers &drivers, int every_read_passes)
{
	stand_in_runs runs;
	const host::device_tree empty = stand_in_tree("", {}, {});
	std::string why_none;
	for (const auto &d : probe::probe_parsed(empty, drivers)) {
		for (const auto &c : d.compatibles)
			if (std::find(runs.compatibles.begin(), runs.compatibles.end(), c) ==
			    runs.compatibles.end())
				runs.compatibles.push_back(c);
		if (d.not_bound && why_none.empty() &&
		    d.not_bound->find("in this parse") != std::string::npos)
			why_none = *d.not_bound;
	}
	if (runs.compatibles.empty())
		throw tool_error(why_none.empty()
					 ? "no of_device_id table with a compatible in the driver"
					 : why_none);
	const child_set children = stand_in_children(drivers);
	seed from;
	for (const auto &c : runs.compatibles)
		run_compatible(runs, drivers, c, children, from, every_read_passes);
	return runs;
}

} // namespace tavik::tool::schema
