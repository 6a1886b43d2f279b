// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/matrix_summary.h"

namespace tavik::tool::matrix {

namespace {

// Counts what a run found and turns the counts into an exit status. Each board is summarized
// alone, its probes and findings tallied by the two count() overloads, and add() sums these into
// the run's summary. Outliers belong to no single board's findings, so they are added only for the
// whole run, and the run may show more findings than its boards together.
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

// Sums field by field: a counter added to summary must be added here as well, or it stays 0 in the
// run's totals.
void add(summary &to, const summary &s)
{
	to.boards += s.boards;
	to.not_loaded += s.not_loaded;
	to.bound += s.bound;
	to.not_bound += s.not_bound;
	to.completes += s.completes;
	to.fails += s.fails;
	to.depends += s.depends;
	to.declines += s.declines;
	to.nothing_read += s.nothing_read;
	for (std::size_t i = 0; i < s.reads.size(); ++i)
		to.reads[i] += s.reads[i];
	to.errors += s.errors;
	to.warnings += s.warnings;
	to.infos += s.infos;
}

void count(summary &s, const probe::probe_result &probe)
{
	s.completes += probe.outcome == probe::verdict::completes;
	s.fails += probe.outcome == probe::verdict::fails;
	s.depends += probe.outcome == probe::verdict::depends;
	s.declines += probe.outcome == probe::verdict::declines;
	// Overlaps with completes rather than standing beside it: a probe that completes with no read
	// adds 1 to both.
	s.nothing_read += reads_nothing(probe);
	for (const auto &row : probe.reads)
		s.reads[std::size_t(row.status)]++;
}

} // namespace

bool has_work(const matrix_result &result)
{
	for (const auto &board : result.boards)
		for (const auto &driver : board.result.drivers)
			if (driver.registers_driver || !driver.file_reads.empty())
				return true;
	return false;
}

bool reads_nothing(const probe::probe_result &probe)
{
	return probe.outcome == probe::verdict::completes && probe.reads.empty();
}

summary summarize_board(const checked_board &board)
{
	summary s;
	s.boards = 1;
	s.not_loaded = board.error ? 1 : 0;
	for (const auto &driver : board.result.drivers) {
		if (driver.probes.empty())
			s.not_bound++;
		else
			s.bound++;
		for (const auto &probe : driver.probes)
			count(s, probe);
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

// The checks for 2 come first, so a run with a board not loaded gives 2 even when probes fail as
// well.
int exit_status(const matrix_result &result, const status_policy &policy)
{
	const summary s = summarize(result);
	if (s.not_loaded || !result.errors.empty())
		return 2;
	if (s.not_loaded < s.boards && !has_work(result))
		return 2;
	bool failed = s.fails > 0;
	failed = failed || (policy.strict && (s.depends || s.not_evaluated()));
	// With the default policy, 3 warnings and no error leave the status at 0; fail_on::warning
	// makes it 1. Under never no finding counts, but a failing probe still does.
	failed = failed || (policy.findings != fail_on::never && s.errors);
	failed = failed || (policy.findings == fail_on::warning && s.warnings);
	return failed ? 1 : 0;
}

} // namespace tavik::tool::matrix
