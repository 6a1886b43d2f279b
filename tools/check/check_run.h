// SPDX-License-Identifier: GPL-2.0
//
// Running a plan against a tree: every read in order, with the module's
// default log mask, each with its result, buffer, log lines and whether it met
// its expectation.
#pragma once

#include "host/device_tree.h"
#include "host/kernel_log.h"
#include "tools/plan/plan.h"
#include "tools/probe/probe_result.h"
#include "tools/read/readers_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavik::tool {

// A planned read's status, named as a probe's: ok (result not negative),
// fallback (failed, and the reader stored its default), failed (failed
// otherwise, or no node to run on), not evaluated (an argument is not a
// constant, or no node is bound: not run).  A plan has no "not reached".
using probe::read_status;

// One row of the report: one read on one node.
struct check_row {
	const plan_read *read = nullptr;
	std::string node; // the node it ran on, or why none
	read_status status = read_status::not_evaluated;
	call_outcome outcome;
	std::vector<host::log_record> log;
	bool met = true;    // the expectation (ok when none) was met
	std::string missed; // what was expected, when it was not met
	std::string reason; // why the read did not run (not evaluated)
	// The full path of the node the read ran on; none when it found none.
	std::optional<std::string> node_path;
	bool ran = false; // a reader ran
};

// Runs @reads against @tree in order (a by-node read once per node it
// resolves to).  Makes @tree live for the duration.
std::vector<check_row> run_plan(const host::device_tree &tree, const std::vector<plan_read> &reads);

} // namespace tavik::tool
