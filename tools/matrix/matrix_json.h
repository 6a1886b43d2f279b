// SPDX-License-Identifier: GPL-2.0
//
// The JSON document of a run: one document per board, as a single check
// writes it (its path in "tree"), with each probe's findings beside its
// reads, then the run's own findings (outliers) and its summary.
#pragma once

#include "tools/matrix/matrix_run.h"

#include <nlohmann/json.hpp>

namespace tavik::tool::matrix {

std::string_view status_name(probe::read_status status);
std::string_view verdict_name(probe::verdict outcome);

nlohmann::json finding_json(const finding &f);
nlohmann::json row_json(const probe::read_row &row);
nlohmann::json board_json(const checked_board &board);
nlohmann::json matrix_json(const matrix_result &result);

} // namespace tavik::tool::matrix
