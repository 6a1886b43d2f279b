// SPDX-License-Identifier: GPL-2.0
//
// The matrix as a table: a row per driver and bound node of each board, with
// its verdict, its reads by status and its findings, failures first; the
// boards where a driver does not bind counted on one line per driver (each
// listed with its reason when asked), then the run's outliers, the boards
// that could not be loaded and the summary.
#pragma once

#include "tools/matrix/matrix_run.h"

#include <ostream>

namespace tavik::tool::matrix {

struct table_options {
	bool all = false; // list every board where a driver does not bind
};

void print_matrix(std::ostream &out, const matrix_result &result, const table_options &options);

// 0 when every bound probe completes and every board loaded; 1 when a probe
// fails (or, with @strict, depends); 2 when a board could not be loaded or a
// driver could not be parsed.
int matrix_status(const matrix_result &result, bool strict);

} // namespace tavik::tool::matrix
