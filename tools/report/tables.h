// SPDX-License-Identifier: GPL-2.0
//
// The two layouts of the table reporter, chosen by the number of boards
// only: one board shows each probe's reads and findings, several boards the
// matrix of drivers and boards.
#pragma once

#include "tools/matrix/matrix_run.h"
#include "tools/report/reporter.h"

#include <ostream>
#include <string>

namespace tavik::tool::report {

// One board: per driver and bound node the verdict line, a row per read
// (FROM, CALL, NODE, PROPERTY, STATUS, VALUE) and the probe's findings under
// them, then the board's own findings and one summary line.
void print_board_table(std::ostream &out, const matrix::matrix_result &run, const options &opts);

// Several boards: a row per driver and bound node, grouped by driver,
// failures first, clean rows folded into one count unless opts.all.
void print_matrix_table(std::ostream &out, const matrix::matrix_result &run, const options &opts);

// "    SEVERITY KIND: NODE PROPERTY: MESSAGE [SOURCE]", as both layouts show a
// finding.
std::string finding_line(const matrix::finding &f);

// "the probe fails at FILE:LINE, returning N" and the like.
std::string verdict_text(const probe::probe_result &probe);

} // namespace tavik::tool::report
