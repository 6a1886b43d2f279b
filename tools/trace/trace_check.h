// SPDX-License-Identifier: GPL-2.0
//
// `tavik check TREE --from DRIVER.c --trace FILE --debug-info FILE...`: the
// trace read whole and checked against the kernel and the tree it claims,
// then compared with the prediction.
#pragma once

#include "host/device_tree.h"
#include "tools/probe/probe_result.h"
#include "tools/trace/debug_info.h"
#include "tools/trace/trace_log.h"

#include <ostream>
#include <string>
#include <vector>

namespace tavik::tool::trace {

struct trace_request {
	std::string trace;		     // the trace file, "-" for stdin
	std::vector<std::string> debug_info; // modules (.ko, .o) and vmlinux
	bool json = false;
};

// Throws trace_error naming the record when the trace is from another
// kernel than @debug's files (release against vermagic or linux_banner).
void check_kernel(const trace_log &log, const debug_info &debug);

// Throws trace_error naming the first record whose node @tree lacks, or the
// start record when the root's model differs.
void check_tree(const trace_log &log, const host::device_tree &tree);

// Prints the comparison; returns the exit status (0 all agree, 1 else).
// @prediction: the prediction's JSON document, for --json.
int run_trace_check(std::ostream &os, const trace_request &request, const host::device_tree &tree,
		    const probe::board_result &board, const std::vector<std::string> &drivers,
		    const std::string &prediction);

} // namespace tavik::tool::trace
