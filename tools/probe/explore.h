// SPDX-License-Identifier: GPL-2.0
//
// Every path of one probe over one bound node: runs it once per choice of
// the conditions the board does not decide (under the bounds), then joins
// the runs into one verdict and one row per read.
#pragma once

#include "tools/probe/interpreter.h"

namespace tavik::tool::probe {

// @reads_in_file: every read call of the file (a row each, not reached
// unless a path makes it), in source order.
probe_result explore_probe(const probe_context &ctx, CXCursor probe,
			   const std::vector<read_row> &reads_in_file);

} // namespace tavik::tool::probe
