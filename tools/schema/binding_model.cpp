// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/binding_model.h"

#include <algorithm>
#include <regex>
#include <set>

namespace tavik::tool::schema {

namespace {

bool ends_with(const std::string &text, const std::string &end)
{
	return text.size() >= end.size() &&
	       text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool contains(const std::string &text, const char *part)
{
	return text.find(part) != std::string::npos;
}

// The reader's type as its name tells it (tavik_read_u16_array,
// of_property_read_s32, device_property_read_bool, ...), for a row the
// interpreter gave no type.
probe::read_type type_from_call(const std::string &call)
{
	static const std::regex integer(
		R"((?:^|_)(?:read|count)_(u8|u16|u32|u64|s32)(_array|_elems)?)");
	probe::read_type t;
	std::smatch m;
	if (std::regex_search(call, m, integer)) {
		t.bits = static_cast<unsigned>(std::stoul(m[1].str().substr(1)));
		t.is_signed = m[1].str()[0] == 's';
		t.is_array = m[2].matched;
	} else if (contains(call, "read_bool") || contains(call, "_present"))
		t.is_flag = true;
	else if (contains(call, "string_array") || contains(call, "count_strings") ||
		 contains(call, "string_index"))
		t.is_string_array = true;
	else if (contains(call, "read_string") || contains(call, "str2int"))
		t.is_string = true;
	return t;
}

} // namespace

probe::read_type reader_type(const probe::read_row &row)
{
	const probe::read_type &t = row.type;
	const bool told = t.bits || t.is_string || t.is_string_array || t.is_flag || t.is_phandle;
	probe::read_type typed = told ? t : type_from_call(row.call);
	// A count of elements tells of an array of them.
	if (typed.bits && (typed.is_count || contains(row.call, "count_")))
		typed.is_array = true;
	return typed;
}

std::optional<std::string> string_default(const property_model &prop)
{
	if (prop.kind != value_kind::string || prop.string_fallbacks_differ)
		return std::nullopt;
	return prop.string_fallback;
}

bool counts_items(const probe::read_row &row)
{
	return row.type.is_count || contains(row.call, "count_");
}

namespace {

// Each thing not evaluated once, however many runs met it.
void note(binding_model &model, const unplaced_read &read)
{
	for (const auto &known : model.not_evaluated)
		if (known.from == read.from && known.call == read.call &&
		    known.reason == read.reason)
			return;
	model.not_evaluated.push_back(read);
}

value_kind kind_of(const probe::read_row &row)
{
	const std::string &name = *row.property;
	const bool gpio_name = name == "gpios" || name == "gpio" || ends_with(name, "-gpios") ||
			       ends_with(name, "-gpio");
	if (gpio_name && contains(row.call, "gpio"))
		return value_kind::gpio;
	if (ends_with(name, "-supply") && contains(row.call, "regulator"))
		return value_kind::supply;
	const probe::read_type t = reader_type(row);
	if (t.is_phandle)
		return value_kind::phandle;
	if (t.is_flag)
		return value_kind::flag;
	if (t.is_string_array)
		return value_kind::string_array;
	if (t.is_string)
		return value_kind::string;
	if (t.bits == 0)
		return value_kind::any;
	return value_kind::integer; // a count of sized elements is an array of them
}

// The probe fails because this read failed: the interpreter's `failed`,
// whose output (a zeroed allocation's 0, a value set before) is no
// fallback, since the probe returns with it.
bool fails_without(const probe::probe_result &probe, const probe::read_row &row)
{
	return probe.outcome == probe::verdict::fails && row.status == probe::read_status::failed &&
	       probe.at && *probe.at == row.from;
}

// The node @row reads, below @bound: "" for the bound node itself, the
// child names joined by '/' for a node under it, none for any other node.
std::optional<std::string> relative_node(const std::string &bound, const probe::read_row &row)
{
	if (!row.node)
		return std::nullopt;
	if (*row.node == bound)
		return std::string();
	const std::string prefix = bound == "/" ? "/" : bound + "/";
	if (row.node->size() > prefix.size() && row.node->compare(0, prefix.size(), prefix) == 0)
		return row.node->substr(prefix.size());
	return std::nullopt;
}

node_model &node_at(node_model &top, const std::string &relative, const std::string &from)
{
	node_model *node = &top;
	std::size_t start = 0;
	while (start < relative.size()) {
		const std::size_t end = std::min(relative.find('/', start), relative.size());
		node = &node->children[relative.substr(start, end - start)];
		if (node->from.empty())
			node->from = from;
		start = end + 1;
	}
	return *node;
}

// The type a later read tells more precisely: an array read after a count,
// a sized integer after a plain presence test.
void merge_type(property_model &prop, value_kind kind, const probe::read_type &type)
{
	const bool vaguer = prop.kind == value_kind::any ||
			    (prop.kind == value_kind::flag && kind != value_kind::any);
	if (vaguer && kind != value_kind::any) {
		prop.kind = kind;
		prop.type = type;
	}
}

property_model &property_for(node_model &node, const probe::read_row &row)
{
	const value_kind kind = kind_of(row);
	if (property_model *known = node.find(*row.property)) {
		merge_type(*known, kind, reader_type(row));
		return *known;
	}
	property_model prop;
	prop.name = *row.property;
	prop.from = row.from;
	prop.call = row.call;
	prop.kind = kind;
	prop.type = reader_type(row);
	node.properties.push_back(std::move(prop));
	return node.properties.back();
}

// A check that fails the probe when `value OP constant` holds bounds the
// accepted values: `< C` rejects below C, `> C` above it, `!= C` anything
// but C (several such checks leave each of their constants allowed).
void narrow(value_range &range, const probe::value_check &check)
{
	const std::int64_t c = check.constant;
	auto raise_min = [&](std::int64_t v) {
		range.minimum = std::max(range.minimum.value_or(v), v);
	};
	auto lower_max = [&](std::int64_t v) {
		range.maximum = std::min(range.maximum.value_or(v), v);
	};
	if (check.op == "<")
		raise_min(c);
	else if (check.op == "<=")
		raise_min(c + 1);
	else if (check.op == ">")
		lower_max(c);
	else if (check.op == ">=")
		lower_max(c - 1);
	else if (check.op == "!=") {
		if (std::find(range.allowed.begin(), range.allowed.end(), c) == range.allowed.end())
			range.allowed.push_back(c);
	} else
		return;
	range.from.push_back(check.from);
}

// A check that fails the probe on a count of items bounds minItems and
// maxItems: `!= C` allows exactly C, `< C` at least C, `> C` at most C.
void narrow_items(binding_model &model, property_model &prop, const probe::read_row &row,
		  const probe::value_check &check)
{
	const std::int64_t c = check.constant;
	probe::read_type &t = prop.type;
	const auto at_least = [&](std::int64_t n) {
		t.min_items = std::max<std::size_t>(t.min_items, static_cast<std::size_t>(n));
	};
	const auto at_most = [&](std::int64_t n) {
		const auto m = static_cast<std::size_t>(n);
		t.max_items = t.max_items ? std::min(t.max_items, m) : m;
	};
	const bool fixed_before = t.min_items && t.min_items == t.max_items;
	if (check.op == "!=" && c > 0 &&
	    (!fixed_before || t.min_items == static_cast<std::size_t>(c))) {
		at_least(c);
		at_most(c);
	} else if (check.op == "<" && c > 0)
		at_least(c);
	else if (check.op == "<=" && c >= 0)
		at_least(c + 1);
	else if (check.op == ">" && c > 0)
		at_most(c);
	else if (check.op == ">=" && c > 1)
		at_most(c - 1);
	else {
		note(model,
		     { check.from, row.call,
		       "the probe rejects a count of " + prop.name + " " + check.op + " " +
			       std::to_string(c) + ", which no minItems or maxItems states" });
		return;
	}
	t.is_array = true;
}

void add_checks(binding_model &model, const probe::probe_result &probe, property_model &prop,
		const probe::read_row &row, bool on_child)
{
	for (const auto &check : row.checks) {
		if (!check.rejects)
			continue;
		if (counts_items(row)) {
			if (check.compatible.empty())
				narrow_items(model, prop, row, check);
			else
				note(model, { check.from, row.call,
					      "a count of " + prop.name + " checked against the '" +
						      check.compatible +
						      "' entry's data is not written" });
			continue;
		}
		if (check.op != "<" && check.op != "<=" && check.op != ">" && check.op != ">=" &&
		    check.op != "!=") {
			note(model, { check.from, row.call,
				      "the probe rejects '" + prop.name + " " + check.op + " " +
					      std::to_string(check.constant) +
					      "', which no minimum, maximum or enum states" });
			continue;
		}
		if (check.compatible.empty())
			narrow(prop.range, check);
		else if (on_child)
			// allOf/if constrains the node's own properties only.
			note(model,
			     { check.from, row.call,
			       "a limit of " + prop.name + " on a child node comes from the '" +
				       check.compatible + "' entry's data and is not written" });
		else
			narrow(model.per_compatible[probe.compatible].ranges[prop.name], check);
	}
}

// The string a read that failed left its output holding: the constant the
// driver set before the read.
void add_string_fallback(property_model &prop, const probe::read_row &row)
{
	const auto *text = std::get_if<std::string>(&row.value);
	if (row.status != probe::read_status::fallback || !text || prop.kind != value_kind::string)
		return;
	if (prop.string_fallback && *prop.string_fallback != *text)
		prop.string_fallbacks_differ = true;
	prop.string_fallback = *text;
}

void add_row(binding_model &model, const probe::probe_result &probe, const probe::read_row &row,
	     bool went_past)
{
	if (row.status == probe::read_status::not_reached)
		return;
	const auto relative = relative_node(probe.node, row);
	if (!row.node || (!row.property && row.status == probe::read_status::not_evaluated)) {
		note(model, { row.from, row.call,
			      row.reason.value_or(row.node ? "the property is not known"
							   : "the node is not known") });
		return;
	}
	if (!relative)
		return; // another node: its own binding describes it
	node_model &node = node_at(model.node, *relative, row.from);
	if (!row.property) {
		// A lookup of the node itself: the probe may fail without it.
		if (fails_without(probe, row) && !relative->empty())
			node.required = true;
		return;
	}
	property_model &prop = property_for(node, row);
	if (prop.comment.empty())
		prop.comment = row.comment;
	const bool fails = fails_without(probe, row);
	if (row.status == probe::read_status::fallback && !row.fallback && !fails)
		prop.fallback_unknown = true;
	if (!fails)
		add_string_fallback(prop, row);
	if (row.fallback && !fails) {
		if (relative->empty())
			model.per_compatible[probe.compatible].fallbacks[prop.name] = *row.fallback;
		else if (!prop.fallback)
			prop.fallback = row.fallback;
	}
	const bool read_failed = row.status == probe::read_status::failed ||
				 row.status == probe::read_status::fallback;
	if (read_failed && went_past && !fails)
		prop.goes_on_without = true;
	if (fails)
		prop.required = true;
	add_checks(model, probe, prop, row, !relative->empty());
}

// A fallback every probed entry shares is the property's default; one that
// differs between entries stays with each entry.
void fold_fallbacks(binding_model &model)
{
	std::map<std::string, std::set<std::int64_t>> seen;
	std::map<std::string, std::size_t> entries;
	for (const auto &[compatible, constraints] : model.per_compatible)
		for (const auto &[name, value] : constraints.fallbacks) {
			seen[name].insert(value);
			++entries[name];
		}
	const std::size_t probed = model.per_compatible.size();
	for (const auto &[name, values] : seen) {
		if (values.size() != 1 || entries[name] != probed)
			continue;
		if (property_model *prop = model.node.find(name))
			prop->fallback = *values.begin();
		for (auto &[compatible, constraints] : model.per_compatible)
			constraints.fallbacks.erase(name);
	}
}

} // namespace

property_model *node_model::find(const std::string &name)
{
	auto it = std::find_if(properties.begin(), properties.end(),
			       [&](const property_model &p) { return p.name == name; });
	return it == properties.end() ? nullptr : &*it;
}

const property_model *node_model::find(const std::string &name) const
{
	return const_cast<node_model *>(this)->find(name);
}

void add_probe(binding_model &model, const probe::probe_result &probe)
{
	model.per_compatible[probe.compatible];
	// Rows come in the order the probe made them: those before the read it
	// fails at, it went past.
	std::size_t failing = probe.reads.size();
	if (probe.outcome == probe::verdict::fails && probe.at)
		for (std::size_t i = 0; i < probe.reads.size(); ++i)
			if (probe.reads[i].from == *probe.at) {
				failing = i;
				break;
			}
	const bool decided = probe.outcome != probe::verdict::depends && !probe.bounded;
	for (std::size_t i = 0; i < probe.reads.size(); ++i)
		add_row(model, probe, probe.reads[i], decided && i < failing);
	if (probe.bounded)
		note(model,
		     { "", "the probe of " + probe.node,
		       "stopped at its bound (" + (probe.bound.empty() ? "unnamed" : probe.bound) +
			       "): paths past it are missing" });
}

binding_model derive_model(const std::vector<probe::driver_result> &drivers)
{
	binding_model model;
	for (const auto &driver : drivers) {
		if (model.driver.empty())
			model.driver = driver.file;
		for (const auto &c : driver.compatibles)
			if (std::find(model.compatibles.begin(), model.compatibles.end(), c) ==
			    model.compatibles.end())
				model.compatibles.push_back(c);
		for (const auto &probe : driver.probes)
			add_probe(model, probe);
	}
	fold_fallbacks(model);
	return model;
}

} // namespace tavik::tool::schema
