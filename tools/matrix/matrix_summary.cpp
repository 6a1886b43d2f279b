// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/matrix_summary.h"

namespace tavik::tool::matrix {

namespace {

// Reduces boards and whole runs to plain counts. summarize() adds up summarize_board() over the
// boards, then counts the outliers, which belong to the run and are in no board's own summary.
void count(summary &s, const finding &f)
{
	switch (f.level) {
	case severity::error:
		s.errors++;
		break;
	case severity::warning:
		s.warnings++;
		break;
	case severity::info:
		s.infos++;
		break;
	}
}

// Adds field by field, so a new counter in summary must be added here or the run's total stays at
// zero.
void add(summary &to, const summary &s)
{
	to.boards += s.boards;
	to.not_loaded += s.not_loaded;
	to.bound += s.bound;
	to.not_bound += s.not_bound;
	to.completes += s.completes;
	to.fails += s.fails;
	to.depends += s.depends;
	to.errors += s.errors;
	to.warnings += s.warnings;
	to.infos += s.infos;
}

} // namespace

summary summarize_board(const checked_board &board)
{
	summary s;
	s.boards = 1;
	s.not_loaded = board.error ? 1 : 0;
	for (const auto &driver : board.result.drivers) {
		// Bound counts pairs and the verdicts count probes: one driver on two nodes of a board
		// adds 1 to bound and 2 to the verdicts.
		if (driver.probes.empty())
			s.not_bound++;
		else
			s.bound++;
		for (const auto &probe : driver.probes) {
			s.completes += probe.outcome == probe::verdict::completes;
			s.fails += probe.outcome == probe::verdict::fails;
			s.depends += probe.outcome == probe::verdict::depends;
		}
	}
	for (const auto &f : board.findings)
		count(s, f);
	return s;
}

summary summarize(const matrix_result &result)
{
	summary s;
	for (const auto &board : result.boards)
		add(s, summarize_board(board));
	for (const auto &o : result.outliers)
		count(s, o.found);
	return s;
}

} // namespace tavik::tool::matrix
