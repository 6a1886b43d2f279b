// SPDX-License-Identifier: GPL-2.0
//
// How far the interpreter explores one probe: paths through unknown
// conditions, steps per path, passes of one loop, depth of calls.  Hitting
// any of them is reported, never taken for an answer.
#pragma once

#include <cstddef>

namespace tavik::tool::probe {

struct bounds {
	std::size_t paths = 256;	   // runs through the probe, one per choice of unknowns
	std::size_t steps = 200000;	   // statements and expressions on one path
	std::size_t loop_passes = 256;	   // passes of one loop on one path
	std::size_t call_depth = 32;	   // nested calls of the file's functions
	std::size_t total_steps = 4000000; // over all paths of one probe
};

} // namespace tavik::tool::probe
