// SPDX-License-Identifier: GPL-2.0
//
// The drift between what a driver's probe reads and what an existing
// binding says: one difference per property, with where the driver reads
// it and the binding's line.
#pragma once

#include "tools/schema/binding_model.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace tavik::tool::schema {

struct difference {
	std::string kind; // "not in binding", "never read", "required", "type", "default", "range"
	std::string property; // "child/prop" for a child node's property
	std::string from;     // FILE:LINE of the read, or "" when never read
	std::string binding;  // BINDING:LINE, or the binding file alone when it has no line for it
	std::string text;     // what differs, in a sentence
};

struct drift {
	std::vector<difference> found;
	// What could not be told: a property the binding lists and no read
	// evaluated names, while some reads were not evaluated (their property
	// may be it) or the exploration stopped at its bound.
	std::vector<difference> not_evaluated;
};

// The binding at @path against @model.  Throws tool_error when the file is
// not a YAML mapping with properties.
drift compare_binding(const binding_model &model, const std::string &path);

// One line per difference: "FILE:LINE: BINDING:LINE: kind: property: text".
void print_drift(std::ostream &out, const std::vector<difference> &found);
// {"binding", "driver", "differences": [{"kind", "property", "from", "binding",
// "text"}], "not_evaluated": [the same]}
void print_drift_json(std::ostream &out, const std::string &binding, const std::string &driver,
		      const drift &result);

} // namespace tavik::tool::schema
