// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/binding_file.h"

#include "tools/common/errors.h"
#include "tools/common/files.h"
#include "tools/schema/binding_types.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

namespace tavik::tool::schema {

namespace fs = std::filesystem;

namespace {

// Reads a dt-schema YAML file into a binding_node. load_binding() parses the top file, then a
// loader walks it: read_node() collects what the file itself says, and follow() reads the files
// its $refs name, which goes back through read_node(), and merges in their properties. The
// loader's map keeps finished files for reuse, while its chain holds those still being read, so
// the top file must be on the chain before the walk starts. Names are merged with emplace(), so
// the definition met first stays.
constexpr const char *definitions = "types.yaml#/definitions/";
// The top file is depth 0 and each $ref adds one. A file read at depth 4 still gives its own
// properties, but its $refs and allOf are left alone.
constexpr int max_ref_depth = 4;

bool ends_with(const std::string &text, const std::string &end)
{
	return text.size() >= end.size() &&
	       text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string line_of(const std::string &file, const YAML::Node &node)
{
	// yaml-cpp counts lines from 0, editors from 1.
	return file + ":" + std::to_string(node.Mark().line + 1);
}

// A binding is a few hundred nodes; aliases of aliases (a "billion laughs"
// of maps) would be walked as billions.
constexpr std::size_t max_expanded_nodes = 200000;
// 4 shifted left by 20 is 4194304 bytes, or 4 MiB.
constexpr std::size_t max_binding_bytes = std::size_t { 4 } << 20;

// Whether @doc, its aliases followed, holds more than max_expanded_nodes
// nodes.  Counted with a stack of its own, stopping at the bound.
bool too_large_expanded(const YAML::Node &doc)
{
	std::vector<YAML::Node> pending { doc };
	std::size_t seen = 0;
	while (!pending.empty()) {
		const YAML::Node n = pending.back();
		pending.pop_back();
		// Visits are counted, not distinct nodes: one reached through three aliases counts three
		// times, and map keys count too. Exactly 200000 is still accepted.
		if (++seen > max_expanded_nodes)
			return true;
		if (n.IsSequence())
			for (const auto &item : n)
				pending.push_back(item);
		else if (n.IsMap())
			for (auto it = n.begin(); it != n.end(); ++it) {
				pending.push_back(it->first);
				pending.push_back(it->second);
			}
	}
	return false;
}

// @path's YAML document: read without blocking (a FIFO no one writes is
// refused, not waited for), a regular file of bounded size, parsed, and
// bounded once its aliases are expanded.  tool_error names the file.
YAML::Node load_yaml(const std::string &path)
{
	std::string text;
	try {
		text = read_regular_file(path, max_binding_bytes);
	} catch (const tool_error &e) {
		throw tool_error(path + ": " + e.what());
	}
	YAML::Node doc;
	try {
		doc = YAML::Load(text);
	} catch (const YAML::Exception &e) {
		throw tool_error(path + ":" + std::to_string(e.mark.line + 1) + ": " + e.msg);
	}
	if (too_large_expanded(doc))
		throw tool_error(path + ": more than " + std::to_string(max_expanded_nodes) +
				 " YAML nodes once its aliases are expanded");
	return doc;
}

std::optional<std::int64_t> integer(const YAML::Node &node)
{
	std::int64_t value = 0;
	// Presence is tested first because asking a missing node for its kind throws in yaml-cpp.
	// Callers can therefore pass schema["default"] without looking whether the key is there.
	if (node && node.IsScalar() && YAML::convert<std::int64_t>::decode(node, value))
		return value;
	return std::nullopt;
}

std::optional<std::string> ref_type(const YAML::Node &ref)
{
	if (!ref || !ref.IsScalar())
		return std::nullopt;
	const std::string &text = ref.Scalar();
	const auto at = text.find(definitions);
	if (at == std::string::npos)
		return std::nullopt;
	// What follows the marker is the type: "/schemas/types.yaml#/definitions/uint32" gives
	// "uint32".
	return text.substr(at + std::string(definitions).size());
}

void read_values(binding_property &prop, const YAML::Node &schema)
{
	if (auto v = integer(schema["default"]))
		prop.fallback = v;
	if (auto v = integer(schema["minimum"]))
		prop.minimum = v;
	if (auto v = integer(schema["maximum"]))
		prop.maximum = v;
	if (auto v = integer(schema["const"]))
		prop.allowed = { *v };
	// Runs after read_type(), since a non-integer item makes the property a string only when
	// nothing else typed it. Such items are not kept; integers are added after any const value.
	if (schema["enum"] && schema["enum"].IsSequence())
		for (const auto &item : schema["enum"]) {
			if (auto v = integer(item))
				prop.allowed.push_back(*v);
			else if (!prop.type)
				prop.type = "string";
		}
	if (auto v = integer(schema["minItems"]))
		prop.min_items = static_cast<std::uint64_t>(*v);
	if (auto v = integer(schema["maxItems"]))
		prop.max_items = static_cast<std::uint64_t>(*v);
}

void read_type(binding_property &prop, const YAML::Node &schema)
{
	// A direct $ref wins over one inside allOf, and the plain type: keyword counts only when
	// neither names a definition.
	prop.type = ref_type(schema["$ref"]);
	if (!prop.type && schema["allOf"] && schema["allOf"].IsSequence())
		for (const auto &item : schema["allOf"])
			if (item.IsMap() && (prop.type = ref_type(item["$ref"])))
				break;
	if (!prop.type && schema["type"] && schema["type"].IsScalar()) {
		const std::string t = schema["type"].Scalar();
		// A plain boolean takes the types.yaml name, so both spellings compare equal.
		prop.type = t == "boolean" ? "flag" : t;
	}
}

binding_property read_property(const std::string &file, const YAML::Node &key,
			       const YAML::Node &schema)
{
	binding_property prop;
	prop.name = key.Scalar();
	prop.at = line_of(file, key);
	// A schema may be just `true`; the property is then still recorded and may get its type from
	// its name below.
	if (schema.IsMap()) {
		read_type(prop, schema);
		read_values(prop, schema);
	}
	// The name decides only when the schema gave no type: "reset-gpios" becomes "gpio",
	// "vdd-supply" becomes "supply", and unit suffixes are tried last.
	if (!prop.type && (prop.name == "gpios" || ends_with(prop.name, "-gpios") ||
			   ends_with(prop.name, "-gpio")))
		prop.type = "gpio";
	else if (!prop.type && ends_with(prop.name, "-supply"))
		prop.type = "supply";
	else if (auto suffix = unit_suffix(prop.name); !prop.type && suffix) {
		prop.type = unit_definition(*suffix);
		prop.from_unit_suffix = true;
	}
	return prop;
}

// The compatibles an `if:` names: `compatible: {contains: {const|enum}}`
// or `compatible: {const|enum}`.
std::vector<std::string> compatibles_of(const YAML::Node &condition)
{
	std::vector<std::string> names;
	if (!condition.IsMap() || !condition["properties"] ||
	    !condition["properties"]["compatible"])
		return names;
	YAML::Node c = condition["properties"]["compatible"];
	if (c["contains"])
		c = c["contains"];
	if (c["const"] && c["const"].IsScalar())
		names.push_back(c["const"].Scalar());
	if (c["enum"] && c["enum"].IsSequence())
		for (const auto &item : c["enum"])
			names.push_back(item.Scalar());
	return names;
}

struct loader {
	fs::path bindings_root;
	// Each file a $ref reaches, read once per run: what it gives, by its
	// canonical path.
	std::map<fs::path, binding_node> loaded;
	// The files being read, outermost first: a $ref back into one is a cycle.
	std::vector<fs::path> chain;

	void read_node(binding_node &node, const std::string &file, const YAML::Node &doc,
		       int depth);

	// read_node() over one file's document: a node of an unexpected kind
	// (a scalar where a mapping belongs) is an error naming the file and
	// line, and then @reached_by: how a $ref led there.
	void read_checked(binding_node &node, const std::string &file, const YAML::Node &doc,
			  int depth, const std::string &reached_by = "")
	{
		try {
			read_node(node, file, doc, depth);
		} catch (const YAML::Exception &e) {
			const std::string line =
				e.mark.is_null() ? "" : ":" + std::to_string(e.mark.line + 1);
			throw tool_error(file + line + ": not read as a binding: " + e.msg +
					 reached_by);
		}
	}

	void read_properties(binding_node &node, const std::string &file, const YAML::Node &map,
			     bool shared)
	{
		if (!map || !map.IsMap())
			return;
		for (auto it = map.begin(); it != map.end(); ++it) {
			binding_property prop = read_property(file, it->first, it->second);
			prop.shared = shared;
			if (prop.type == "object" && it->second.IsMap()) {
				binding_node &child = node.children[prop.name];
				child.file = file;
				// Passing the maximum depth reads the child's own properties, patterns and
				// required names, but follows none of its $refs or conditions.
				read_node(child, file, it->second, max_ref_depth);
			}
			// A name already present keeps its entry; the later one can only supply a type that
			// was missing.
			auto [known, added] = node.properties.emplace(prop.name, prop);
			if (!added && !known->second.type)
				known->second.type = prop.type;
		}
	}

	void read_conditional(binding_node &node, const std::string &file, const YAML::Node &item)
	{
		const auto names = compatibles_of(item["if"]);
		const YAML::Node then = item["then"];
		// A condition that names no compatible, or whose then: adds no properties, has nothing to
		// file under a compatible.
		if (names.empty() || !then || !then.IsMap() || !then["properties"])
			return;
		for (const auto &name : names)
			for (auto it = then["properties"].begin(); it != then["properties"].end();
			     ++it)
				node.per_compatible[name].emplace(
					it->first.Scalar(),
					read_property(file, it->first, it->second));
	}

	void follow(binding_node &node, const std::string &file, const std::string &ref, int depth)
	{
		// Drops the fragment: "x.yaml#" gives "x.yaml", and without a '#' the whole text stays.
		// "#/definitions/y" gives an empty target, as it points into the same file.
		const std::string target = ref.substr(0, ref.find('#'));
		if (target.empty() || target.find("types.yaml") != std::string::npos)
			return;
		// "/schemas/a/b.yaml" means a/b.yaml below the bindings folder; any other target is
		// relative to the file that holds the $ref.
		const fs::path path =
			target.rfind("/schemas/", 0) == 0
				? bindings_root / target.substr(std::string("/schemas/").size())
				: fs::path(file).parent_path() / target;
		std::error_code ec;
		// Canonical, so that different spellings of one path share one entry. The weak form also
		// accepts a path that does not exist, which is dealt with when loading.
		const fs::path key = fs::weakly_canonical(path, ec);
		// Must come before the load: a file still being read is not in the map yet, so the lookup
		// below would not notice it.
		if (std::find(chain.begin(), chain.end(), key) != chain.end())
			throw tool_error(cycle_text(key) + " (from $ref '" + ref + "')");
		auto known = loaded.find(key);
		if (known == loaded.end()) {
			YAML::Node doc;
			try {
				doc = load_yaml(path.string());
			} catch (const tool_error &e) {
				// A missing file is only noted as unresolved and the walk goes on; one that exists
				// but cannot be read or parsed ends the load.
				if (!fs::exists(path, ec))
					return node.unresolved.push_back(ref);
				throw tool_error(std::string(e.what()) + " (the $ref '" + ref +
						 "' of " + file + ")");
			}
			binding_node shared;
			// The file is on the chain only while its own $refs are followed, so two neighbours
			// that name the same file are not taken for a cycle.
			chain.push_back(key);
			read_checked(shared, path.string(), doc, depth + 1,
				     " (the $ref '" + ref + "' of " + file + ")");
			chain.pop_back();
			known = loaded.emplace(key, std::move(shared)).first;
		}
		// Only properties and unresolved $refs pass to the referring node; the shared file's
		// children, patterns, required names and conditions do not.
		for (const auto &[name, prop] : known->second.properties) {
			binding_property copy = prop;
			copy.shared = true;
			node.properties.emplace(name, copy);
		}
		for (const auto &r : known->second.unresolved)
			node.unresolved.push_back(r);
	}

	std::string cycle_text(const fs::path &back_to) const
	{
		std::string text = "a cycle of $refs:";
		// Files read before the cycle begins are left out: with a, b, c on the chain and a $ref
		// back to b, the text ends in "b -> c -> b".
		bool in = false;
		for (const auto &f : chain) {
			in = in || f == back_to;
			if (in)
				text += " " + f.filename().string() + " ->";
		}
		return text + " " + back_to.filename().string();
	}
};

void loader::read_node(binding_node &node, const std::string &file, const YAML::Node &doc,
		       int depth)
{
	// The file's own properties go in before any $ref is followed, so they win over shared ones of
	// the same name.
	read_properties(node, file, doc["properties"], false);
	if (doc["patternProperties"] && doc["patternProperties"].IsMap())
		for (auto it = doc["patternProperties"].begin();
		     it != doc["patternProperties"].end(); ++it)
			node.patterns.push_back(it->first.Scalar());
	if (doc["required"] && doc["required"].IsSequence())
		for (const auto &name : doc["required"])
			node.required.insert(name.Scalar());
	if (depth >= max_ref_depth)
		return;
	if (doc["$ref"] && doc["$ref"].IsScalar())
		follow(node, file, doc["$ref"].Scalar(), depth);
	if (!doc["allOf"] || !doc["allOf"].IsSequence())
		return;
	for (const auto &item : doc["allOf"]) {
		if (!item.IsMap())
			continue;
		// One allOf item may carry both a $ref and an if:, so both are looked at.
		if (item["$ref"] && item["$ref"].IsScalar())
			follow(node, file, item["$ref"].Scalar(), depth);
		if (item["if"])
			read_conditional(node, file, item);
	}
}

fs::path bindings_root_of(const fs::path &file)
{
	const fs::path absolute = fs::absolute(file);
	// Climbs to the nearest folder named "bindings"; the filesystem root is its own parent, which
	// ends the loop.
	for (fs::path p = absolute.parent_path(); !p.empty() && p != p.parent_path();
	     p = p.parent_path())
		if (p.filename() == "bindings")
			return p;
	// Outside such a tree the file's own folder serves as root, so /schemas/x.yaml is looked for
	// beside it.
	return absolute.parent_path();
}

} // namespace

binding_node load_binding(const std::string &path)
{
	const YAML::Node doc = load_yaml(path);
	// The kind is tested first, as yaml-cpp throws when a scalar is indexed by key.
	if (!doc.IsMap() || !doc["properties"] || !doc["properties"].IsMap())
		throw tool_error(path + ": not a binding (no 'properties' mapping)");
	binding_node node;
	node.file = path;
	loader load { bindings_root_of(path), {}, {} };
	std::error_code ec;
	load.chain.push_back(fs::weakly_canonical(path, ec));
	load.read_checked(node, path, doc, 0);
	return node;
}

} // namespace tavik::tool::schema
