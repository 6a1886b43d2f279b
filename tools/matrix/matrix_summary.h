// SPDX-License-Identifier: GPL-2.0
//
// The counts of a run: boards, driver and board pairs bound or not, the
// probes' verdicts and the findings by severity.
#pragma once

#include "tools/matrix/matrix_run.h"

#include <cstddef>

namespace tavik::tool::matrix {

struct summary {
	std::size_t boards = 0, not_loaded = 0;
	std::size_t bound = 0, not_bound = 0;		   // driver and board pairs
	std::size_t completes = 0, fails = 0, depends = 0; // probes
	std::size_t errors = 0, warnings = 0, infos = 0;
};

summary summarize_board(const checked_board &board);
summary summarize(const matrix_result &result);

} // namespace tavik::tool::matrix
