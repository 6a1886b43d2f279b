// SPDX-License-Identifier: GPL-2.0
//
// What `tavik check --from` prints: per driver and bound node the verdict
// line and the reads, or one JSON document.
#pragma once

#include "tools/probe/probe_result.h"

#include <ostream>
#include <string>

namespace tavik::tool::probe {

struct report_options {
	bool wide = false;   // values in full
	bool colour = false; // terminal colours on statuses
	bool strict = false; // "not evaluated" and "depends" count as failures
};

void print_probe_table(std::ostream &os, const board_result &board, const report_options &opts);
void print_probe_json(std::ostream &os, const board_result &board, const report_options &opts);

// "ok", "fallback", "failed", "not reached", "not evaluated".
std::string status_name(read_status status);
// "completes", "fails", "depends".
std::string verdict_name(verdict v);

// 0 when every bound probe completes (nothing bound is 0), 1 when one
// fails (or, strict, depends or has a read not evaluated), 2 when the
// sources hold no read and no probe at all.
int probe_exit_status(const board_result &board, bool strict);

} // namespace tavik::tool::probe
