// SPDX-License-Identifier: GPL-2.0
//
// The counts of a run: boards, driver and board pairs bound or not, the
// probes' verdicts, the reads by status and the findings by severity; and
// the exit status they give.
#pragma once

#include "tools/matrix/matrix_run.h"

#include <array>
#include <cstddef>

namespace tavik::tool::matrix {

struct summary {
	std::size_t boards = 0, not_loaded = 0;
	std::size_t bound = 0, not_bound = 0;		   // driver and board pairs
	std::size_t completes = 0, fails = 0, depends = 0; // probes
	std::size_t declines = 0;	     // probes returning -ENODEV/-ENXIO: no device here
	std::size_t nothing_read = 0;	     // probes that complete with no read
	std::array<std::size_t, 5> reads {}; // by probe::read_status
	std::size_t errors = 0, warnings = 0, infos = 0;
	std::size_t not_evaluated() const
	{
		return reads[std::size_t(probe::read_status::not_evaluated)];
	}
};

summary summarize_board(const checked_board &board);
summary summarize(const matrix_result &result);

// Whether a probe completes without reading anything from the tree.
bool reads_nothing(const probe::probe_result &probe);

// Whether some file of the run registers a driver or holds a read, on a
// board that loaded.
bool has_work(const matrix_result &result);

// The least severe finding that fails the run.
enum class fail_on : std::uint8_t {
	error,
	warning,
	never
};

struct status_policy {
	bool strict = false; // probes that depend and reads not evaluated fail
	fail_on findings = fail_on::error;
};

// 2 when a board could not be loaded, a driver could not be parsed, or the
// sources hold no read and register no driver; 1 when a probe fails, a
// finding is as severe as @policy fails on, or (strict) a probe depends or a
// read is not evaluated; 0 otherwise.
int exit_status(const matrix_result &result, const status_policy &policy);

} // namespace tavik::tool::matrix
