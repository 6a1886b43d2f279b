// SPDX-License-Identifier: GPL-2.0
//
// The nodes a planned read runs on, found in the live tree the way the kernel
// and the driver core find them.
#pragma once

#include "host/device_tree.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavik::tool {

// Where one run of a by-node read goes: the node (nullptr when none was
// found: the driver would pass NULL) and what the table shows for it.
struct node_target {
	const device_node *np = nullptr;
	std::string shown; // the node's full path, or why there is none
};

// The nodes of a by-node read's NODE field: one for a path or alias (np null
// when it names none), one per available node that matches a "match:" table
// as the driver core would bind it, in tree order (none when nothing
// matches).
std::vector<node_target> by_node_targets(const host::device_tree &tree, std::string_view where);

// The full path of the first node whose "compatible" list holds
// @compatible, as a _compatible reader finds it, or "" when none does.
std::string compatible_node_path(const std::string &compatible);

// "/" for the root, else host::node_path().
std::string shown_path(const device_node *np);

} // namespace tavik::tool
