// SPDX-License-Identifier: GPL-2.0
//
// What `tavik check --trace` prints: per probe the verdict's comparison and
// a row per read, then one summary line; or the prediction's JSON document
// with a "trace" object on each probe and each read.
#pragma once

#include "tools/probe/probe_result.h"
#include "tools/trace/compare.h"

#include <ostream>
#include <string>

namespace tavik::tool::trace {

void print_comparison_table(std::ostream &os, const trace_comparison &c);

// @prediction: the document print_probe_json() wrote for @board.
void print_comparison_json(std::ostream &os, const trace_comparison &c, const trace_log &log,
			   const std::string &prediction);

} // namespace tavik::tool::trace
