// SPDX-License-Identifier: GPL-2.0
//
// Functions of the file that make no device-tree read, followed only as far
// as the board decides them.  Such a function (a register sequence, a
// wait for the chip) decides nothing the board shows, but each condition
// it takes on a register doubles the runs through the probe.  When it
// reaches a condition that is not known, its call is not explored further:
// it returns an unknown value and everything it may have written becomes
// unknown, so that no run is lost and nothing is guessed.
#pragma once

#include "tools/probe/value.h"

#include <clang-c/Index.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tavik::tool::probe {

// What a function, with the functions of the file it calls, may do.
struct effects {
	// It calls into the device-tree API, the probed device's data or
	// something that cannot be seen (a call through a pointer).
	bool touches_tree = false;
	// It may write memory other than named fields: through a pointer,
	// into a global.
	bool writes_anything = false;
	// The fields it may write (assigned, incremented, or their address
	// taken), by name.
	std::set<std::string> fields;
};

// The effects of @fn.  @is_tree_call says whether a call of a function
// outside the file, by name, belongs to the device-tree API.
effects function_effects(CXCursor fn, const std::function<bool(const std::string &)> &is_tree_call);

// Thrown when a summarised call reaches a condition that is not known.
struct summary_stop {
	std::string condition;
};

// Makes unknown what a call with @e and arguments @args may have written:
// in the objects reachable from them and from @more.
void forget_writes(const effects &e, const std::vector<value> &args, const std::vector<value> &more,
		   const std::string &why,
		   const std::function<void(cell *, const value &)> &assign);

} // namespace tavik::tool::probe
