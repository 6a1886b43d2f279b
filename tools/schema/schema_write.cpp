// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/schema_write.h"

#include "tools/schema/binding_types.h"

#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <regex>
#include <set>

namespace tavik::tool::schema {

namespace {

// Serialises a binding model as dt-schema YAML. write_binding emits the top-level keys in order
// through a single YAML::Emitter; emit_node_body and emit_children recurse through the node tree,
// and emit_entries adds the conditions that hold per compatible. Helpers such as emit_type,
// emit_items and emit_range write bare key/value pairs into a map their caller has opened, so each
// BeginMap must be closed on every path. Properties that writable refuses are left out of the
// body, and unsaid puts comments about what is missing ahead of it.
constexpr const char *types_ref = "/schemas/types.yaml#/definitions/";
constexpr const char *battery_binding = "/schemas/power/supply/battery.yaml";

// "FILE:LINE" with the file's folders left out, so that a binding does not
// carry the path of the machine it was generated on.
std::string short_from(const std::string &from)
{
	// The line number is part of the last path component, so "drivers/power/foo.c:88" becomes
	// "foo.c:88".
	return std::filesystem::path(from).filename().string();
}

// A comment held by the model wins over generated text. The last resort names the call and its
// place, so a property always has a description.
std::string description_of(const property_model &prop)
{
	if (!prop.comment.empty())
		return prop.comment;
	if (prop.kind == value_kind::phandle && prop.name == "monitored-battery")
		return "The battery the device monitors, a node described by " +
		       std::string(battery_binding) + ".";
	return "Read by " + prop.call + "() at " + short_from(prop.from) + ".";
}

void emit_text(YAML::Emitter &out, const std::string &text)
{
	// A literal block keeps the line breaks as they are. Having found a newline also proves the
	// text is not empty, which back() needs.
	if (text.find('\n') != std::string::npos)
		out << YAML::Literal << text + (text.back() == '\n' ? "" : "\n");
	else
		out << text;
}

void emit_range(YAML::Emitter &out, const value_range &range)
{
	// A list of allowed values is the tighter statement, so minimum and maximum are dropped when
	// there is one.
	if (!range.allowed.empty()) {
		out << YAML::Key << "enum" << YAML::Value << YAML::Flow << range.allowed;
		return;
	}
	if (range.minimum)
		out << YAML::Key << "minimum" << YAML::Value << *range.minimum;
	if (range.maximum)
		out << YAML::Key << "maximum" << YAML::Value << *range.maximum;
}

void emit_items(YAML::Emitter &out, const property_model &prop)
{
	const probe::read_type &t = prop.type;
	// A count of 0 means that bound is not known: min_items 2 with max_items 0 writes only
	// minItems: 2.
	if (!t.is_array || (t.min_items == 0 && t.max_items == 0))
		return;
	if (t.min_items)
		out << YAML::Key << "minItems" << YAML::Value << t.min_items;
	if (t.max_items)
		out << YAML::Key << "maxItems" << YAML::Value << t.max_items;
}

// Properties of cells the meta-schema wants bounded (reg, interrupts, the
// phandle arrays of the common bindings), read by the bus core or one
// lookup of their first entry.
bool one_entry_cells(const property_model &prop)
{
	static const std::set<std::string> cell_arrays = {
		"reg",	  "interrupts", "interrupts-extended", "clocks", "resets",
		"phys",	  "pwms",	"io-channels",	       "dmas",	 "power-domains",
		"mboxes", "iommus",
	};
	// However its lookup is typed (a phandle, a presence test), the common
	// bindings define it: only its count is the binding's to say.
	return cell_arrays.count(prop.name) != 0;
}

void emit_type(YAML::Emitter &out, const property_model &prop)
{
	const auto definition = types_definition(prop);
	// This test comes before the others, so a "clocks" property gets maxItems: 1 whatever kind its
	// read suggested. When no branch applies, the property carries no type and is left with its
	// description and any limits.
	if (prop.kind == value_kind::gpio || one_entry_cells(prop))
		out << YAML::Key << "maxItems" << YAML::Value << 1;
	else if (prop.kind == value_kind::flag)
		out << YAML::Key << "type" << YAML::Value << "boolean";
	else if (definition && !refuses_type_ref(prop.name))
		out << YAML::Key << "$ref" << YAML::Value << types_ref + *definition;
}

void emit_property(YAML::Emitter &out, const property_model &prop)
{
	out << YAML::Key << prop.name << YAML::Value << YAML::BeginMap;
	emit_type(out, prop);
	out << YAML::Key << "description" << YAML::Value;
	emit_text(out, description_of(prop));
	// A supply ends after its description, with no items, default or range. The map is closed here
	// because the return skips the EndMap below.
	if (prop.kind == value_kind::supply) {
		out << YAML::EndMap;
		return;
	}
	emit_items(out, prop);
	// The same condition as in defaults_source, so the schema states a default for the same
	// integer properties whose fallback the example can show.
	if (prop.fallback && prop.kind == value_kind::integer && !prop.type.is_array)
		out << YAML::Key << "default" << YAML::Value << *prop.fallback;
	if (const auto text = string_default(prop))
		out << YAML::Key << "default" << YAML::Value << *text;
	emit_range(out, prop.range);
	out << YAML::EndMap;
}

// A property of unknown type and a vendor name cannot be written: the
// meta-schema wants a type for it, and none is known.
bool writable(const property_model &prop)
{
	// One of three things is enough: a known kind, a name without a vendor prefix, or a name that
	// unit_suffix recognises. emit_node_body, emit_required and unsaid all ask this function,
	// which keeps a property from being required yet not described.
	return prop.kind != value_kind::any || prop.name.find(',') == std::string::npos ||
	       unit_suffix(prop.name);
}

// Declared ahead because emit_children and emit_node_body call each other, once for each level of
// child nodes.
void emit_node_body(YAML::Emitter &out, const node_model &node, bool top,
		    const binding_model &model);

// A child named with a unit address matches by pattern: the probe found it
// among the node's children, whatever its address.
std::string child_key(const std::string &name)
{
	// Only the part before the "@" is kept, so "port@0" becomes "^port@[0-9a-f]+$".
	const auto at = name.find('@');
	return at == std::string::npos ? name : "^" + name.substr(0, at) + "@[0-9a-f]+$";
}

void emit_children(YAML::Emitter &out, const node_model &node, bool patterns,
		   const binding_model &model)
{
	for (const auto &[name, child] : node.children) {
		// Called twice per node, this picks plain names for "properties" and names with a unit
		// address for "patternProperties"; each child is written by exactly one of the two calls.
		if ((name.find('@') != std::string::npos) != patterns)
			continue;
		out << YAML::Key << child_key(name) << YAML::Value << YAML::BeginMap;
		out << YAML::Key << "type" << YAML::Value << "object";
		out << YAML::Key << "description" << YAML::Value
		    << "Child node the driver reads, first at " + short_from(child.from) + ".";
		// With top false the child's body gets neither a "compatible" property nor a requirement
		// for one.
		emit_node_body(out, child, false, model);
		out << YAML::EndMap;
	}
}

void emit_required(YAML::Emitter &out, const node_model &node, bool top)
{
	std::vector<std::string> names;
	if (top)
		names.emplace_back("compatible");
	for (const auto &prop : node.properties)
		if (prop.required && writable(prop))
			names.push_back(prop.name);
	// "required" holds literal names and cannot hold a pattern, so a child with a unit address is
	// not listed even when the probe needs it.
	for (const auto &[name, child] : node.children)
		if (child.required && name.find('@') == std::string::npos)
			names.push_back(name);
	// A child may require nothing, and then the key is left out instead of holding an empty list.
	// The top node always has at least "compatible".
	if (names.empty())
		return;
	out << YAML::Key << "required" << YAML::Value << YAML::BeginSeq;
	for (const auto &n : names)
		out << n;
	out << YAML::EndSeq;
}

void emit_compatible(YAML::Emitter &out, const binding_model &model)
{
	out << YAML::Key << "compatible" << YAML::Value << YAML::BeginMap;
	if (model.compatibles.size() == 1)
		out << YAML::Key << "const" << YAML::Value << model.compatibles.front();
	else
		out << YAML::Key << "enum" << YAML::Value << model.compatibles;
	out << YAML::EndMap;
}

void emit_node_body(YAML::Emitter &out, const node_model &node, bool top,
		    const binding_model &model)
{
	out << YAML::Key << "properties" << YAML::Value << YAML::BeginMap;
	if (top)
		emit_compatible(out, model);
	for (const auto &prop : node.properties)
		if (writable(prop))
			emit_property(out, prop);
	emit_children(out, node, false, model);
	out << YAML::EndMap;
	// Looks for an address among the children first, so that no empty patternProperties map is
	// written.
	bool patterns = false;
	for (const auto &entry : node.children)
		patterns = patterns || entry.first.find('@') != std::string::npos;
	if (patterns) {
		out << YAML::Key << "patternProperties" << YAML::Value << YAML::BeginMap;
		emit_children(out, node, true, model);
		out << YAML::EndMap;
	}
	emit_required(out, node, top);
	// The bus and driver cores read more of a node than the probe does
	// (reg, interrupts, pinctrl-*): a node may hold what is not listed.
	out << YAML::Key << "additionalProperties" << YAML::Value << true;
}

void emit_entry(YAML::Emitter &out, const std::string &compatible,
		const entry_constraints &constraints)
{
	out << YAML::BeginMap << YAML::Key << "if" << YAML::Value << YAML::BeginMap;
	out << YAML::Key << "properties" << YAML::Value << YAML::BeginMap;
	// "contains" is used because compatible is a list of strings: the condition also holds for a
	// node that names this compatible next to a fallback one.
	out << YAML::Key << "compatible" << YAML::Value << YAML::BeginMap << YAML::Key << "contains"
	    << YAML::Value << YAML::BeginMap << YAML::Key << "const" << YAML::Value << compatible
	    << YAML::EndMap << YAML::EndMap;
	out << YAML::EndMap << YAML::EndMap;
	out << YAML::Key << "then" << YAML::Value << YAML::BeginMap;
	out << YAML::Key << "properties" << YAML::Value << YAML::BeginMap;
	// Joins the names from both maps so that a property with a default and a range gets one key
	// holding both. Ranges for a and b with a fallback for a give two keys, in name order.
	std::map<std::string, bool> names;
	for (const auto &entry : constraints.ranges)
		names[entry.first] = true;
	for (const auto &entry : constraints.fallbacks)
		names[entry.first] = true;
	for (const auto &[name, unused] : names) {
		out << YAML::Key << name << YAML::Value << YAML::BeginMap;
		if (auto f = constraints.fallbacks.find(name); f != constraints.fallbacks.end())
			out << YAML::Key << "default" << YAML::Value << f->second;
		if (auto r = constraints.ranges.find(name); r != constraints.ranges.end())
			emit_range(out, r->second);
		out << YAML::EndMap;
	}
	// Closes the inner "properties", then "then", then the list entry itself; the "if" was closed
	// before "then" began.
	out << YAML::EndMap << YAML::EndMap << YAML::EndMap;
}

void emit_entries(YAML::Emitter &out, const binding_model &model)
{
	// An entry may have neither ranges nor fallbacks, so the whole map is scanned before allOf is
	// opened; otherwise the list could end up empty.
	bool any = false;
	for (const auto &[compatible, c] : model.per_compatible)
		any = any || !c.ranges.empty() || !c.fallbacks.empty();
	if (!any)
		return;
	out << YAML::Newline << YAML::Key << "allOf" << YAML::Value << YAML::BeginSeq;
	for (const auto &[compatible, c] : model.per_compatible)
		if (!c.ranges.empty() || !c.fallbacks.empty())
			emit_entry(out, compatible, c);
	out << YAML::EndSeq;
}

// @text with each absolute file path shortened to the file's name.
std::string without_folders(const std::string &text)
{
	// "/home/src/foo.c:12" becomes "foo.c:12": the match stops at the colon, and $1 puts back the
	// space or parenthesis before the path. Relative paths stay as they are, since the slash must
	// open the word.
	static const std::regex path(R"((^|[\s(])/[^\s:()'"]*/([^\s/:()'"]+))");
	return std::regex_replace(text, path, "$1$2");
}

// What the binding could not say, as comments a reader sees first.
std::string unsaid(const binding_model &model)
{
	std::string text;
	for (const auto &r : model.not_evaluated)
		text += "# not evaluated: " + r.call +
			(r.from.empty() ? std::string() : " at " + short_from(r.from)) + ": " +
			without_folders(r.reason) + "\n";
	for (const auto &prop : model.node.properties)
		if (!writable(prop))
			text += "# not written: " + prop.name + " (read by " + prop.call + " at " +
				short_from(prop.from) + "): its type is not known\n";
	return text;
}

} // namespace

std::string write_binding(const binding_model &model, const write_options &options)
{
	YAML::Emitter out;
	out.SetIndent(2);
	out.SetSeqFormat(YAML::Block);
	out << YAML::BeginMap;
	out << YAML::Key << "$id" << YAML::Value
	    << "http://devicetree.org/schemas/" + options.id_path + "#";
	out << YAML::Key << "$schema" << YAML::Value
	    << "http://devicetree.org/meta-schemas/core.yaml#";
	out << YAML::Newline << YAML::Key << "title" << YAML::Value << model.title;
	out << YAML::Newline << YAML::Key << "maintainers" << YAML::Value << model.maintainers;
	out << YAML::Newline << YAML::Key << "description" << YAML::Value << YAML::Literal
	    << "Derived from the device-tree reads of " + short_from(model.driver) +
			"'s probe: the\nproperties it reads, their types, defaults and the "
			"values it accepts.\n";
	out << YAML::Newline;
	emit_node_body(out, model.node, true, model);
	emit_entries(out, model);
	// The example is one literal string in a list, so its line breaks and indentation reach the
	// binding unchanged.
	if (!options.example.empty()) {
		out << YAML::Newline << YAML::Key << "examples" << YAML::Value << YAML::BeginSeq
		    << YAML::Literal << options.example << YAML::EndSeq;
	}
	out << YAML::EndMap;
	// The licence comment and the %YAML directive must stand before "---", so they are added
	// around the emitter's text. The comments from unsaid follow the marker, ahead of the first
	// key.
	return "# SPDX-License-Identifier: (GPL-2.0-only OR BSD-2-Clause)\n%YAML 1.2\n---\n" +
	       unsaid(model) + std::string(out.c_str()) + "\n...\n";
}

} // namespace tavik::tool::schema
