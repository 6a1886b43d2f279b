// SPDX-License-Identifier: GPL-2.0
//
// The nodes a driver binds on a board, as the driver core binds it: a node
// whose compatible list matches the driver's of_device_id table (case
// ignored, the best entry as the kernel scores them), that is available,
// and whose parents are all available (a device below a disabled bus or
// parent is never created).
#pragma once

#include "host/device_tree.h"
#include "tools/probe/registration.h"

#include <optional>
#include <string>
#include <vector>

namespace tavik::tool::probe {

struct bound_node {
	device_node *np = nullptr;
	const match_entry *entry = nullptr;
};

struct binding {
	std::vector<bound_node> nodes;
	std::optional<std::string> not_bound; // why none, when none
};

// Reads the live tree: @tree must be live.
binding bind_driver(const host::device_tree &tree, const registered_driver &driver);

} // namespace tavik::tool::probe
