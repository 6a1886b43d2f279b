// SPDX-License-Identifier: GPL-2.0
//
// The memory of one run of a probe: every cell and object the run makes
// lives here until the run ends, and values refer to them by plain
// pointers.  A driver's state may point at itself (`a->self = a;`, a list
// head): owned by the run, not by the values, such a cycle is freed with
// the rest.
#pragma once

#include "tools/probe/value.h"

#include <deque>

namespace tavik::tool::probe {

class arena {
public:
	arena() = default;
	// Values point into it: it stays where it was made.
	arena(const arena &) = delete;
	arena &operator=(const arena &) = delete;

	cell *new_cell();
	// An allocation (zeroed: its fields read as 0 until written).
	object *new_object(bool zeroed = false);

	std::size_t cells() const { return cells_.size(); }
	std::size_t objects() const { return objects_.size(); }

private:
	// A deque keeps each element where it was put as it grows.
	std::deque<cell> cells_;
	std::deque<object> objects_;
};

} // namespace tavik::tool::probe
