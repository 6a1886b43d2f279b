// SPDX-License-Identifier: GPL-2.0
//
// `tavik check` over many boards: the matrix table, or its JSON document,
// and the JUnit and SARIF files when asked.
#pragma once

#include "tools/check/check_command.h"
#include "tools/check/plan_checker.h"

namespace tavik::tool {

// Whether @request asks for the matrix: more than one tree, --boards, or an
// option only the matrix has.
bool wants_matrix(const check_request &request);

// Runs the drivers of @request (each --from file parsed once and its probes
// interpreted on each board, or the plan's reads) over every board of
// @request; the exit status as matrix::matrix_status() gives it.
int run_matrix_check(const check_request &request);

} // namespace tavik::tool
