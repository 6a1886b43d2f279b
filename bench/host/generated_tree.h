// SPDX-License-Identifier: GPL-2.0
//
// Device tree blobs of a chosen size, shaped like a phone's: buses of
// devices, each device with a compatible list, registers, interrupts, a few
// vendor properties and two configuration subnodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavik::bench {

// Where in the walk a lookup's target sits.
enum class position {
	first,
	middle,
	last,
	absent
};

// The compatible string that only the node at @where carries ("absent": no
// node carries it).
std::string target_compatible(position where);
const char *position_name(position where);

// How many nodes a whole-tree walk visits, root included, up to and with the
// target at @where in a tree of @nodes nodes (all of them when absent).
int nodes_visited(position where, int nodes);

// A blob of exactly @nodes nodes (root included, at least 4) in which the
// second node of the walk, the middle one and the last one carry the
// targets' compatible strings.
std::vector<std::uint8_t> generate_tree(int nodes);

} // namespace tavik::bench
