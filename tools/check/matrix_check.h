// SPDX-License-Identifier: GPL-2.0
//
// `tavik check` over many boards: the matrix table, or its JSON document,
// and the JUnit and SARIF files when asked.
#pragma once

#include "tools/check/check_command.h"
#include "tools/check/plan_checker.h"
#include "tools/report/reporter.h"

namespace tavik::tool {

// Whether @request names one board: one TREE and no --boards.
bool is_one_board(const check_request &request);

// Runs the drivers of @request (each --from file parsed once and its probes
// interpreted on each board, or the plan's reads) over every board of
// @request, one board being a run of one; writes the report @opts asks for
// on standard output, and the --junit and --sarif files, and returns the
// exit status as matrix::exit_status() gives it.
int run_matrix_check(const check_request &request, const report::options &opts);

} // namespace tavik::tool
