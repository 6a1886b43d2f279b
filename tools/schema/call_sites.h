// SPDX-License-Identifier: GPL-2.0
//
// What the driver's source says at its calls where the probes' reads do not
// tell it: the child nodes it looks up by name, and how many elements a
// fixed-length array reader asks for.
#pragma once

#include "tools/probe/analyse.h"
#include "tools/schema/binding_model.h"

#include <set>
#include <string>
#include <vector>

namespace tavik::tool::schema {

// The constant names the drivers' files look child nodes up by
// (of_get_child_by_name, device_get_named_child_node, ...), whichever
// node they are looked up on.
std::set<std::string> child_names(const std::vector<probe::parsed_driver> &drivers);

// Sets minItems and maxItems of each array property of @model read by a
// fixed-length reader (of_property_read_u32_array(np, p, buf, 4)) whose
// count is a constant: the reader fails with fewer, and reads no more.
void add_fixed_lengths(binding_model &model, const std::vector<probe::parsed_driver> &drivers);

} // namespace tavik::tool::schema
