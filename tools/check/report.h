// SPDX-License-Identifier: GPL-2.0
//
// What `tavik check` prints: a table a person reads at a glance and one
// summary line, or the same as one JSON document.
#pragma once

#include "tools/check/check_run.h"

#include <ostream>
#include <vector>

namespace tavik::tool {

// A column per read: where it comes from (when known), the call, the node it
// ran on, its status and its value(s), with the log lines under it.
// @colour adds terminal colours to the status and to missed expectations.
void print_table(std::ostream &os, const std::vector<check_row> &rows, bool colour);

// {"reads": [...], "summary": {...}}; see `tavik check --help`.
void print_json(std::ostream &os, const std::vector<check_row> &rows);

} // namespace tavik::tool
