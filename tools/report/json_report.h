// SPDX-License-Identifier: GPL-2.0
//
// The JSON documents of a run: a board's document (its path in "tree", its
// drivers, each probe's reads and findings, its summary) is the same alone
// and as one of the matrix's "boards".
#pragma once

#include "tools/matrix/matrix_run.h"

#include <nlohmann/json.hpp>

namespace tavik::tool::report {

using ordered_json = nlohmann::ordered_json;

ordered_json row_json(const probe::read_row &row);
ordered_json finding_json(const matrix::finding &f);
ordered_json board_json(const matrix::checked_board &board);
// One board: its document; several: {"boards", "findings", "errors", "summary"}.
ordered_json run_json(const matrix::matrix_result &run);

} // namespace tavik::tool::report
