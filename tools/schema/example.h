// SPDX-License-Identifier: GPL-2.0
//
// The examples: section of a binding: the node of a board that binds the
// driver, as device-tree source, or a node built from the driver's own
// defaults and the values its probe accepted.
#pragma once

#include "tools/schema/binding_model.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavik::tool::schema {

// The node at @path of @blob and its children, as source text: strings
// quoted, cells as <0x..>, anything else as [bytes].  In a property that
// holds references (*-supply, *-gpios, clocks, interrupt-parent, ...) each
// phandle is shown as a reference to its node's label (from the blob's
// __symbols__, compiled with dtc -@), else to the node's path.  Throws
// tool_error when there is no such node.
std::string node_source(const std::vector<std::uint8_t> &blob, const std::string &path);

// A node of the first compatible with each integer property at its
// default, and each property in @accepted (name -> source text of its
// value) as the probe accepted it.
std::string defaults_source(const binding_model &model,
			    const std::map<std::string, std::string> &accepted);

} // namespace tavik::tool::schema
