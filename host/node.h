// SPDX-License-Identifier: GPL-2.0
//
// Inside the host device tree: how nodes and properties are stored.  Only the
// files of host/ include this; the module and the tools see struct device_node
// as an opaque type.
#pragma once

#include "host/device_tree.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tavik::host {

// One property as the kernel's struct property holds it: the name and the
// value point into the retained blob (the synthesized "name" property into the
// node), and an empty property keeps a non-null value pointer.
struct property {
	const char *name;
	int length;
	const void *value;
};

} // namespace tavik::host

struct device_node {
	// The node's own name with its unit address ("pmic@10"); "" for the root.
	const char *full_name = "";
	device_node *parent = nullptr;
	device_node *child = nullptr;	// first child, in blob order
	device_node *sibling = nullptr; // next sibling, in blob order
	// Properties in blob order, the synthesized "name" last.
	std::vector<tavik::host::property> properties;
	// Value of the synthesized "name" property (the node name without @unit).
	std::string name_value;
	std::atomic<int> refcount { 1 };
};

namespace tavik::host {

struct device_tree::impl {
	std::vector<std::uint8_t> blob;
	// A deque keeps every node at its address while the tree grows.
	std::deque<device_node> nodes;
	// Nodes dropped for their depth, and the path of the first of them.
	unsigned long too_deep = 0;
	std::string first_too_deep;
};

// Counts one call of a device-tree service or of kstrtoint; true when this
// is the call fail_service_call() chose, which must then fail.
bool count_service_call();

// The root of the live tree, or nullptr when no tree is live.
device_node *live_root();

// The first property called @name (compared case-sensitively), or nullptr.
const property *find_property(const device_node *np, const char *name);

} // namespace tavik::host
