// SPDX-License-Identifier: GPL-2.0
//
// An existing dt-schema binding, read for comparison: each property's type,
// size, default and accepted values, what it requires, per compatible where
// an allOf/if names one, and each with its line in the file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavik::tool::schema {

struct binding_property {
	std::string name;
	std::string at; // FILE:LINE of its key
	// The type as the binding gives it: a types.yaml definition ("uint32",
	// "uint32-array", "string", "flag", "phandle", ...), "gpio", "supply",
	// "object", or none when it says none.
	std::optional<std::string> type;
	bool from_unit_suffix = false; // typed by its unit suffix
	std::optional<std::uint64_t> min_items, max_items;
	std::optional<std::int64_t> fallback; // default:
	std::optional<std::int64_t> minimum, maximum;
	std::vector<std::int64_t> allowed; // enum: or const:
	bool shared = false;		   // from a schema the binding refers to ($ref)
};

struct binding_node {
	std::string file;
	std::map<std::string, binding_property> properties;
	std::vector<std::string> patterns; // patternProperties keys
	std::set<std::string> required;
	std::map<std::string, binding_node> children; // type: object properties
	// Constraints under `if: compatible contains X`, by X.
	std::map<std::string, std::map<std::string, binding_property>> per_compatible;
	std::vector<std::string> unresolved; // $refs that could not be read
};

// Reads @path; throws tool_error when it is not YAML or not a mapping.
// Relative $refs and /schemas/... ones (below the bindings folder the path
// is in) are followed for the properties they define.
binding_node load_binding(const std::string &path);

} // namespace tavik::tool::schema
