// SPDX-License-Identifier: GPL-2.0
//
// What a driver's probe asks of its node, gathered from interpreted probes:
// each property it reads with its type, its fallback, whether the probe
// fails without it and the values it rejects, per compatible where the
// constants come from the matched entry.  The binding writer and the drift
// report both work from this model.
#pragma once

#include "tools/probe/probe_result.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavik::tool::schema {

// How a property is typed in a binding.
enum class value_kind : std::uint8_t {
	integer, // uint8..uint64, int32 and their -array forms
	string,
	string_array,
	flag,	 // present or not
	phandle, // a reference to another node
	gpio,	 // <con>-gpios
	supply,	 // <name>-supply
	any,	 // only its presence or length matters (a count)
};

// The values the probe accepts for one property, where they are known:
// the probe rejects below `minimum`, above `maximum`, or outside `allowed`.
struct value_range {
	std::optional<std::int64_t> minimum, maximum;
	std::vector<std::int64_t> allowed;
	std::vector<std::string> from; // FILE:LINE of each check it comes from
	bool empty() const { return !minimum && !maximum && allowed.empty(); }
};

// A property the probe reads from its own node (or from a child node).
struct property_model {
	std::string name;
	std::string from; // FILE:LINE of the first read of it
	std::string call; // that read's function as written
	value_kind kind = value_kind::integer;
	probe::read_type type; // the reader's element type and counts
	std::optional<std::int64_t> fallback;
	// A string read's constant fallback; none where runs fell back on
	// different strings.
	std::optional<std::string> string_fallback;
	bool string_fallbacks_differ = false;
	bool fallback_unknown = false; // the driver falls back on a value not known
	bool required = false;	       // the probe fails without it
	// A read of it failed and the probe went on past it: it completed, or
	// failed at a later read.
	bool goes_on_without = false;
	value_range range; // checks whose constants hold for every entry
	std::string comment;
};

// What differs per match entry: ranges and fallbacks whose constants come
// from the entry's data.
struct entry_constraints {
	std::map<std::string, value_range> ranges;
	std::map<std::string, std::int64_t> fallbacks;
};

struct node_model {
	std::vector<property_model> properties;	    // in the order first read
	std::map<std::string, node_model> children; // by child node name
	bool required = false;			    // the probe fails without this child
	std::string from;			    // FILE:LINE of the first read under it

	property_model *find(const std::string &name);
	const property_model *find(const std::string &name) const;
};

// A read the model could not place, named with why.
struct unplaced_read {
	std::string from, call, reason;
};

struct binding_model {
	std::string driver; // the C file
	std::vector<std::string> compatibles;
	std::string title;
	std::vector<std::string> maintainers;
	node_model node;
	std::map<std::string, entry_constraints> per_compatible;
	std::vector<unplaced_read> not_evaluated;
};

// The string a string property defaults to: the one fallback every run
// that fell back used.
std::optional<std::string> string_default(const property_model &prop);

// The type of @row's reader: the interpreter's, or where it gives none, the
// one the reader's name tells (tavik_read_u16_array: 16-bit cells).
probe::read_type reader_type(const probe::read_row &row);

// The read gives the number of elements or strings a property holds, so a
// check of its value bounds how many items the property has.
bool counts_items(const probe::read_row &row);

// Adds one interpreted probe to @model: each read on the bound node or a
// child of it, typed from its reader; a property the probe fails on while
// it is absent becomes required.  Reads on other nodes (a parent, the
// battery) are the business of those nodes' bindings and are left out;
// reads whose node or property is not known are listed as not evaluated.
void add_probe(binding_model &model, const probe::probe_result &probe);

// The model of a driver over every probe of @drivers (several boards, or
// several synthesized nodes, one per compatible).
binding_model derive_model(const std::vector<probe::driver_result> &drivers);

} // namespace tavik::tool::schema
