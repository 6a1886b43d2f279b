// SPDX-License-Identifier: GPL-2.0
//
// Checking a board with planned reads (a plan, or the reads found in each
// driver's source) as the matrix runs drivers: the reads of each driver run
// in order on the board, grouped by the node its match table binds.
#pragma once

#include "tools/matrix/matrix_run.h"
#include "tools/plan/plan.h"

#include <string>
#include <vector>

namespace tavik::tool {

// One driver's reads: its file (or the plan's name) and its planned reads.
struct planned_driver {
	std::string file;
	std::vector<plan_read> reads;
};

// The checker of @drivers, which must outlive it.  A driver binds to each
// enabled node its "match:" reads name; its other reads run once per bound
// node.  A probe fails at the first read that fails or misses its
// expectation, and depends when a read could not be evaluated.
matrix::board_checker plan_checker(const std::vector<planned_driver> &drivers);

} // namespace tavik::tool
