// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/drift.h"

#include "tools/common/json_text.h"
#include "tools/common/text.h"
#include "tools/schema/binding_file.h"
#include "tools/schema/binding_types.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <ostream>
#include <regex>

namespace tavik::tool::schema {

namespace {

// Properties the bus and driver cores read for every device (the i2c and
// platform cores, the interrupt and pin-control code), never the probe.
bool read_by_core(const std::string &name)
{
	static const char *const names[] = {
		"compatible",	    "reg",
		"reg-names",	    "interrupts",
		"interrupt-names",  "interrupts-extended",
		"interrupt-parent", "status",
		"wakeup-source",    "pinctrl-names",
		"#address-cells",   "#size-cells",
		"power-supplies", // power_supply_register() reads it
	};
	for (const char *n : names)
		if (name == n)
			return true;
	// rfind from position 0 matches only at the start, so this is a prefix test that takes in
	// pinctrl-0, pinctrl-1 and so on.
	return name.rfind("pinctrl-", 0) == 0;
}

std::string number_list(const std::vector<std::int64_t> &values)
{
	std::string text;
	for (auto v : values)
		text += (text.empty() ? "" : ", ") + std::to_string(v);
	return "[" + text + "]";
}

// The element type of a types.yaml definition: "uint32" for "uint32-array".
std::string element_of(const std::string &definition)
{
	for (const char *form : { "-array", "-matrix" }) {
		const std::string f = form;
		// The strict size comparison leaves a definition that is nothing but the suffix as it is,
		// so the result is never empty for such a name.
		if (definition.size() > f.size() &&
		    definition.compare(definition.size() - f.size(), f.size(), f) == 0)
			return definition.substr(0, definition.size() - f.size());
	}
	return definition;
}

// What the model's property is, in the binding's terms.
std::optional<std::string> model_type(const property_model &prop)
{
	// types_definition gives none for these two kinds, so they get names of their own here; `any`
	// still ends up with no type and is not compared.
	if (prop.kind == value_kind::gpio)
		return "gpio";
	if (prop.kind == value_kind::supply)
		return "supply";
	return types_definition(prop);
}

// Walks the model and the binding side by side and collects their differences. It holds both by
// reference, so they must outlive it. `found` takes what the two sides show outright, `unsure`
// what an unevaluated read might still explain.
struct comparer {
	const binding_model &model;
	const binding_node &binding;
	std::vector<difference> found;
	std::vector<difference> unsure;

	// An empty `at` stands for a difference with no place of its own in the binding, such as an
	// unlisted property; the top node's file is named instead.
	void add(std::string kind, const std::string &prop, const std::string &from,
		 const std::string &at, std::string text)
	{
		found.push_back({ std::move(kind), prop, from, at.empty() ? binding.file : at,
				  std::move(text) });
	}

	const binding_property *find(const binding_node &node, const std::string &name) const
	{
		auto it = node.properties.find(name);
		return it == node.properties.end() ? nullptr : &it->second;
	}

	void compare_type(const std::string &label, const property_model &prop,
			  const binding_property &bp)
	{
		const auto ours = model_type(prop);
		if (!ours || !bp.type)
			return;
		// Integers are compared by element only, so uint32 against uint32-array is no type
		// difference, while string against string-array is.
		const bool integers = prop.kind == value_kind::integer;
		const std::string theirs = integers ? element_of(*bp.type) : *bp.type;
		const std::string mine = integers ? element_of(*ours) : *ours;
		// Sizes are compared only once the types agree, so a type mismatch is not followed by a
		// size report on the same property.
		if (mine == theirs)
			return compare_size(label, prop, bp);
		std::string text = "the driver reads it as " + *ours + " (" + prop.call +
				   "), the binding types it " + *bp.type;
		if (bp.from_unit_suffix)
			text += " (by its unit suffix)";
		add("type", label, prop.from, bp.at, text);
	}

	void compare_size(const std::string &label, const property_model &prop,
			  const binding_property &bp)
	{
		const probe::read_type &t = prop.type;
		// Zero in the reader's counts means unknown. With both unknown, or for a single value,
		// there is nothing to compare.
		if (!t.is_array || (!t.min_items && !t.max_items))
			return;
		// A bound counts as different only where both sides know it. A driver reading 4..4 items
		// against a binding of 1..4 differs in the minimum and is reported.
		const bool min_differs =
			bp.min_items && t.min_items && *bp.min_items != t.min_items;
		const bool max_differs =
			bp.max_items && t.max_items && *bp.max_items != t.max_items;
		if (min_differs || max_differs)
			add("size", label, prop.from, bp.at,
			    "the driver reads " + std::to_string(t.min_items) + ".." +
				    std::to_string(t.max_items) + " items, the binding allows " +
				    (bp.min_items ? std::to_string(*bp.min_items) : "?") + ".." +
				    (bp.max_items ? std::to_string(*bp.max_items) : "?"));
	}

	void compare_required(const std::string &label, const property_model &prop,
			      const binding_node &node, const binding_property &bp)
	{
		const bool theirs = node.required.count(prop.name) != 0;
		if (theirs == prop.required)
			return;
		// When the binding requires what the driver does not, a known fallback is the stronger
		// evidence and is named first; having gone on without the property comes second.
		if (!theirs)
			add("required", label, prop.from, bp.at,
			    "the probe fails without it, the binding leaves it optional");
		else if (prop.fallback)
			add("required", label, prop.from, bp.at,
			    "the binding requires it, the driver falls back on " +
				    std::to_string(*prop.fallback));
		else if (prop.goes_on_without)
			add("required", label, prop.from, bp.at,
			    "the binding requires it, the probe goes on without it");
		// Otherwise no run without it was decided: whether the probe
		// needs it is not known.
	}

	// Takes the fallback apart from `prop` because a match entry may have its own; `entry` is
	// empty when the comparison holds for the whole driver.
	void compare_default(const std::string &label, const property_model &prop,
			     std::optional<std::int64_t> fallback, const binding_property &bp,
			     const std::string &entry)
	{
		const std::string where = entry.empty() ? "" : " for " + entry;
		if (!fallback && prop.fallback_unknown)
			return; // it falls back on something: what is not known
		// Three cases are reported: two defaults that differ, an integer fallback the binding does
		// not state, and a binding default for a property the probe cannot do without. With no
		// known fallback and a property that is not required, a binding default passes without a
		// report.
		if (fallback && bp.fallback && *fallback != *bp.fallback)
			add("default", label, prop.from, bp.at,
			    "the driver falls back on " + std::to_string(*fallback) + where +
				    ", the binding's default is " + std::to_string(*bp.fallback));
		else if (fallback && !bp.fallback && prop.kind == value_kind::integer)
			add("default", label, prop.from, bp.at,
			    "the driver falls back on " + std::to_string(*fallback) + where +
				    ", the binding gives no default");
		else if (!fallback && bp.fallback && prop.required)
			add("default", label, prop.from, bp.at,
			    "the binding's default is " + std::to_string(*bp.fallback) + where +
				    ", the probe fails without it");
	}

	// The values the binding allows that the driver rejects.
	void compare_range(const std::string &label, const property_model &prop,
			   const value_range &ours, const binding_property &bp,
			   const std::string &entry)
	{
		if (ours.empty())
			return;
		constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
		constexpr auto highest = std::numeric_limits<std::int64_t>::max();
		// A missing bound becomes the end of the 64-bit range, so the comparisons below need no
		// special case; the texts print "any" for it instead of the number.
		const std::int64_t lo = ours.minimum.value_or(lowest),
				   hi = ours.maximum.value_or(highest);
		// A value must pass the bounds and, where there is a list, be on it too.
		auto accepted = [&](std::int64_t v) {
			return v >= lo && v <= hi &&
			       (ours.allowed.empty() ||
				std::find(ours.allowed.begin(), ours.allowed.end(), v) !=
					ours.allowed.end());
		};
		const std::string where = entry.empty() ? "" : " for " + entry;
		const std::string driver_text =
			ours.allowed.empty()
				? std::string("the driver accepts ") +
					  (ours.minimum ? std::to_string(lo) : "any") + ".." +
					  (ours.maximum ? std::to_string(hi) : "any")
				: "the driver accepts " + number_list(ours.allowed);
		// A binding that lists its values is checked value by value, and its bounds are then not
		// looked at. With a driver accepting 1..3 and a binding allowing [2, 4], the driver
		// rejects [4]; with [4, 5] no value passes both.
		if (!bp.allowed.empty()) {
			std::vector<std::int64_t> rejected;
			for (auto v : bp.allowed)
				if (!accepted(v))
					rejected.push_back(v);
			if (!rejected.empty())
				add("range", label, prop.from, bp.at,
				    driver_text + where + ", the binding allows " +
					    number_list(bp.allowed) +
					    (rejected.size() == bp.allowed.size()
						     ? ": no value passes both"
						     : ": the driver rejects " +
							       number_list(rejected)));
			return;
		}
		// A binding without any constraint is not reported, even though the driver rejects some
		// values.
		if (!bp.minimum && !bp.maximum)
			return;
		const std::int64_t blo = bp.minimum.value_or(lowest),
				   bhi = bp.maximum.value_or(highest);
		// Containment is enough only when the driver has no list, since a range within the bounds
		// can still hold values that are not on it.
		const bool inside = blo >= lo && bhi <= hi;
		if (inside && ours.allowed.empty())
			return;
		// Judged by the bounds alone. A driver accepting 10..20 and a binding allowing 0..5 share
		// nothing, as 5 < 10; with 0..15 they overlap and the text leaves the ending off.
		const bool disjoint = bhi < lo || blo > hi;
		add("range", label, prop.from, bp.at,
		    driver_text + where + ", the binding allows " +
			    (bp.minimum ? std::to_string(blo) : "any") + ".." +
			    (bp.maximum ? std::to_string(bhi) : "any") +
			    (disjoint ? ": no value passes both" : ""));
	}

	// The binding's constraint for @entry: its allOf/if for it over the
	// property's own.
	binding_property for_entry(const binding_node &node, const binding_property &bp,
				   const std::string &entry) const
	{
		// Starts from a copy so that the shared binding property stays as it is for the next
		// entry.
		binding_property merged = bp;
		auto e = node.per_compatible.find(entry);
		if (e == node.per_compatible.end())
			return merged;
		auto p = e->second.find(bp.name);
		if (p == e->second.end())
			return merged;
		// Only what the entry sets replaces the property's own: a shared 0..100 with an entry
		// maximum of 50 becomes 0..50.
		const binding_property &c = p->second;
		if (c.fallback)
			merged.fallback = c.fallback;
		if (c.minimum)
			merged.minimum = c.minimum;
		if (c.maximum)
			merged.maximum = c.maximum;
		if (!c.allowed.empty())
			merged.allowed = c.allowed;
		// Differences for this entry then point at its own constraint in the binding, not at the
		// property's shared definition.
		merged.at = c.at;
		return merged;
	}

	void compare_entries(const std::string &label, const property_model &prop,
			     const binding_node &node, const binding_property &bp, bool top)
	{
		// Once any entry has a constraint of its own, each probed entry is
		// compared on its own.
		std::vector<std::string> entries;
		bool per_entry = false;
		// The model's entry constraints are keyed by bare property name, without a path, so they
		// are applied to the top node only; a child's property of the same name would otherwise
		// pick them up.
		if (top)
			for (const auto &[compatible, c] : model.per_compatible) {
				entries.push_back(compatible);
				per_entry = per_entry || c.ranges.count(prop.name) ||
					    c.fallbacks.count(prop.name) ||
					    node.per_compatible.count(compatible);
			}
		// Without constraints per entry, one comparison covers the driver, and a difference is not
		// repeated for every compatible.
		if (!per_entry)
			entries.clear();
		if (entries.empty()) {
			compare_default(label, prop, prop.fallback, bp, "");
			compare_range(label, prop, prop.range, bp, "");
			return;
		}
		for (const auto &entry : entries) {
			// at() cannot miss here, as the names in `entries` are keys of this same map.
			const entry_constraints &c = model.per_compatible.at(entry);
			const binding_property theirs = for_entry(node, bp, entry);
			// The probe applies the shared checks as well as the entry's, so the tighter bound
			// wins: a shared minimum of 5 and an entry minimum of 8 give 8. Where there is no
			// shared bound, value_or makes the entry's stand alone.
			value_range ours = prop.range;
			if (auto r = c.ranges.find(prop.name); r != c.ranges.end()) {
				if (r->second.minimum)
					ours.minimum =
						std::max(ours.minimum.value_or(*r->second.minimum),
							 *r->second.minimum);
				if (r->second.maximum)
					ours.maximum =
						std::min(ours.maximum.value_or(*r->second.maximum),
							 *r->second.maximum);
				// The entry's list replaces the shared one, while the merged bounds still apply
				// beside it.
				if (!r->second.allowed.empty())
					ours.allowed = r->second.allowed;
			}
			auto f = c.fallbacks.find(prop.name);
			// The entry's own fallback goes before the shared one; if neither is known, the
			// argument is an empty optional.
			compare_default(label, prop,
					f != c.fallbacks.end() ? f->second : prop.fallback, theirs,
					entry);
			compare_range(label, prop, ours, theirs, entry);
		}
	}

	bool matches_pattern(const binding_node &node, const std::string &name) const;

	// Compares one node and then its children. `prefix` is the path down to the node, so property
	// `reg` of child `cell` is labelled "cell/reg".
	void compare_node(const node_model &ours, const binding_node &theirs,
			  const std::string &prefix, bool top)
	{
		for (const auto &prop : ours.properties) {
			const std::string label = prefix + prop.name;
			const binding_property *bp = find(theirs, prop.name);
			if (!bp) {
				// A property covered only by a pattern counts as described, but there is no single
				// definition to compare its type, size or range with.
				if (!matches_pattern(theirs, prop.name))
					add("not in binding", label, prop.from, "",
					    "the driver reads it (" + prop.call +
						    "), the binding does not list it");
				continue;
			}
			compare_type(label, prop, *bp);
			compare_required(label, prop, theirs, *bp);
			compare_entries(label, prop, theirs, *bp, top);
		}
		// Looks the other way, from the binding to the model, once for each node present on both
		// sides.
		never_read(ours, theirs, prefix);
		for (const auto &[name, child] : ours.children) {
			auto it = theirs.children.find(name);
			if (it == theirs.children.end()) {
				// The binding may also describe the child as a plain property or by a pattern; it
				// then counts as listed and is not descended into.
				if (!find(theirs, name) && !matches_pattern(theirs, name))
					add("not in binding", prefix + name, child.from, "",
					    "the driver reads this child node, the binding does "
					    "not describe it");
				continue;
			}
			compare_node(child, it->second, prefix + name + "/", false);
		}
	}

	void never_read(const node_model &ours, const binding_node &theirs,
			const std::string &prefix)
	{
		for (const auto &[name, bp] : theirs.properties) {
			// Children count as reads too, for a binding that lists a child node among its
			// properties.
			if (bp.shared || read_by_core(name) || ours.find(name) ||
			    ours.children.count(name))
				continue;
			// Only when every read was evaluated is the absence of one conclusive. Otherwise a
			// single unplaced read might be the one that names this property, so the difference
			// goes to `unsure`.
			if (model.not_evaluated.empty()) {
				add("never read", prefix + name, "", bp.at,
				    "the binding lists it, no read of the probe names it");
				continue;
			}
			const std::size_t n = model.not_evaluated.size();
			unsure.push_back(
				{ "never read", prefix + name, "", bp.at,
				  "no read evaluated names it, and " + std::to_string(n) +
					  (n == 1 ? " read or path was" : " reads or paths were") +
					  " not evaluated" });
		}
	}
};

} // namespace

// A name the binding's patternProperties cover.  A pattern std::regex
// cannot take covers nothing: the property is then reported, not hidden.
bool comparer::matches_pattern(const binding_node &node, const std::string &name) const
{
	// regex_search matches anywhere in the name unless the pattern anchors itself with ^ or $. The
	// try sits inside the loop so that one unusable pattern does not keep the later ones from
	// being tried.
	for (const auto &pattern : node.patterns) {
		try {
			if (std::regex_search(name, std::regex(pattern)))
				return true;
		} catch (const std::regex_error &) {
		}
	}
	return false;
}

drift compare_binding(const binding_model &model, const std::string &path)
{
	// This local must stay alive until the comparison ends, because the comparer only refers to
	// it; the differences returned are copies.
	const binding_node binding = load_binding(path);
	comparer c { model, binding, {}, {} };
	c.compare_node(model.node, binding, "", true);
	return { c.found, c.unsure };
}

void print_drift(std::ostream &out, const std::vector<difference> &found)
{
	// The driver's place comes first and is left out when empty, as it is for "never read", which
	// has no read to point at. The kind is written as it is because the comparer sets it only from
	// fixed words.
	for (const auto &d : found)
		out << (d.from.empty() ? std::string() : visible(d.from) + ": ")
		    << visible(d.binding) << ": " << d.kind << ": " << visible(d.property) << ": "
		    << visible(d.text) << '\n';
}

namespace {

nlohmann::json json_list(const std::vector<difference> &found)
{
	// Made an array explicitly so that no differences give [] and not null.
	nlohmann::json list = nlohmann::json::array();
	for (const auto &d : found)
		list.push_back(
			{ { "kind", d.kind },
			  { "property", d.property },
			  { "from", d.from.empty() ? nlohmann::json() : nlohmann::json(d.from) },
			  { "binding", d.binding },
			  { "text", d.text } });
	return list;
}

} // namespace

// Keeps certain and undecided differences in separate lists, so a reader of the output can act on
// the first without mistaking the second for drift. A missing driver place is null in either list.
void print_drift_json(std::ostream &out, const std::string &binding, const std::string &driver,
		      const drift &result)
{
	out << utf8_dump(nlohmann::json { { "binding", binding },
					  { "driver", driver },
					  { "differences", json_list(result.found) },
					  { "not_evaluated", json_list(result.not_evaluated) } })
	    << '\n';
}

} // namespace tavik::tool::schema
