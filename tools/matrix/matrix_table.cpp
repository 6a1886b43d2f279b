// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/matrix_table.h"

#include "tools/common/text.h"
#include "tools/matrix/matrix_json.h"
#include "tools/matrix/matrix_summary.h"

#include <algorithm>
#include <iomanip>
#include <map>

namespace tavik::tool::matrix {

namespace {

// Prints a run as plain text, worst results first. Each probe becomes a table row that points into
// the matrix_result, so the result must stay alive and unchanged while rows are in use. The rows
// are sorted and printed with their findings beneath, followed by the drivers that bind nowhere on
// a board, the findings tied to no probe, and the totals. A separate function gives an exit status
// from the same summary.
struct table_row {
	const checked_board *board;
	const probe::driver_result *driver;
	const probe::probe_result *probe;
	std::size_t driver_index;
	std::size_t ok = 0, fallback = 0, failed = 0, errors = 0;
	std::vector<const finding *> findings;
};

// The first sort key of the table: the smaller number prints earlier, so fails (0) comes before
// depends (1) and completes (2).
int verdict_rank(probe::verdict v)
{
	switch (v) {
	case probe::verdict::fails:
		return 0;
	case probe::verdict::depends:
		return 1;
	case probe::verdict::completes:
		break;
	}
	return 2;
}

// A failing probe also tells where it failed and what it returned, each part only when known, as
// in "fails at PLACE (-22)".
std::string verdict_text(const probe::probe_result &probe)
{
	if (probe.outcome != probe::verdict::fails)
		return std::string(verdict_name(probe.outcome));
	std::string text = "fails";
	if (probe.at)
		text += " at " + visible(*probe.at);
	if (probe.returns)
		text += " (" + std::to_string(*probe.returns) + ")";
	return text;
}

// @d must index the drivers of this same @board, as findings name their driver by that index.
table_row make_row(const checked_board &board, std::size_t d, const probe::probe_result &probe)
{
	table_row row { &board, &board.result.drivers[d], &probe, d, 0, 0, 0, 0, {} };
	for (const auto &read : probe.reads) {
		// Reads of another status, such as not_evaluated, fall in no column, so the three counts
		// can add up to less than the number of reads.
		row.ok += read.status == probe::read_status::ok;
		row.fallback += read.status == probe::read_status::fallback;
		row.failed += read.status == probe::read_status::failed;
	}
	// Both tests are needed: one driver can probe several nodes of a board, and several drivers
	// can bind on it.
	for (const auto &f : board.findings)
		if (f.driver == d && f.probe == probe.node) {
			row.findings.push_back(&f);
			row.errors += f.level == severity::error;
		}
	return row;
}

std::vector<table_row> bound_rows(const matrix_result &result)
{
	std::vector<table_row> rows;
	for (const auto &board : result.boards)
		for (std::size_t d = 0; d < board.result.drivers.size(); d++)
			for (const auto &probe : board.result.drivers[d].probes)
				rows.push_back(make_row(board, d, probe));
	// Verdict outweighs findings: a failing probe with no error finding precedes one that
	// completes with 3. Rows equal in verdict, errors, driver and board keep the order of the
	// board's result, thanks to the stable sort.
	std::stable_sort(rows.begin(), rows.end(), [](const table_row &a, const table_row &b) {
		const int ra = verdict_rank(a.probe->outcome), rb = verdict_rank(b.probe->outcome);
		if (ra != rb)
			return ra < rb;
		if (a.errors != b.errors)
			return a.errors > b.errors;
		if (a.driver->file != b.driver->file)
			return a.driver->file < b.driver->file;
		return a.board->result.tree < b.board->result.tree;
	});
	return rows;
}

void print_finding(std::ostream &out, const finding &f)
{
	out << "    " << severity_name(f.level) << " " << kind_name(f.kind) << ": "
	    << visible(f.node);
	if (f.property)
		out << " " << visible(*f.property);
	out << ": " << visible(f.message);
	if (f.source)
		out << " [" << visible(*f.source) << "]";
	out << '\n';
}

void print_rows(std::ostream &out, const std::vector<table_row> &rows)
{
	if (rows.empty()) {
		out << "No driver binds on any board.\n";
		return;
	}
	// The column is at least 10 wide and leaves two blanks after the longest verdict: a text of 26
	// characters makes it 28. It is measured over all rows before the heading is printed.
	std::size_t width = 10;
	for (const auto &row : rows)
		width = std::max(width, verdict_text(*row.probe).size() + 2);
	const int verdict_width = static_cast<int>(width);
	out << std::left << std::setw(verdict_width) << "VERDICT" << std::setw(5) << "OK"
	    << std::setw(5) << "FB" << std::setw(5) << "FAIL" << std::setw(9) << "FINDINGS"
	    << "DRIVER  BOARD  NODE\n";
	for (const auto &row : rows) {
		// setw holds for the next item only, so each column sets it again, whereas left stays in
		// force on the stream.
		out << std::left << std::setw(verdict_width) << verdict_text(*row.probe)
		    << std::setw(5) << row.ok << std::setw(5) << row.fallback << std::setw(5)
		    << row.failed << std::setw(9) << row.findings.size()
		    << visible(row.driver->file) << "  " << visible(row.board->result.tree) << "  "
		    << visible(row.probe->node) << '\n';
		for (const finding *f : row.findings)
			print_finding(out, *f);
	}
}

void print_not_bound(std::ostream &out, const matrix_result &result, bool all)
{
	// Regrouped from board order to driver order: the map sorts by driver file, and the boards
	// under each keep the order of the run.
	std::map<std::string, std::vector<std::pair<std::string, std::string>>> by_driver;
	for (const auto &board : result.boards)
		for (const auto &driver : board.result.drivers)
			if (driver.probes.empty())
				by_driver[driver.file].emplace_back(
					board.result.tree,
					driver.not_bound.value_or("nothing binds"));
	for (const auto &[driver, boards] : by_driver) {
		out << visible(driver) << ": not bound on " << boards.size()
		    << (boards.size() == 1 ? " board" : " boards") << (all ? ":" : "") << '\n';
		if (all)
			for (const auto &[board, why] : boards)
				out << "    " << visible(board) << ": " << visible(why) << '\n';
	}
}

void print_board_level(std::ostream &out, const matrix_result &result)
{
	for (const auto &o : result.outliers) {
		out << visible(o.board) << ":\n";
		print_finding(out, o.found);
	}
	for (const auto &board : result.boards) {
		for (const auto &f : board.findings)
			if (f.driver == finding::npos) {
				out << visible(board.result.tree) << ":\n";
				print_finding(out, f);
			}
		if (board.error)
			out << visible(board.result.tree)
			    << ": not loaded: " << visible(*board.error) << '\n';
	}
}

} // namespace

void print_matrix(std::ostream &out, const matrix_result &result, const table_options &options)
{
	// The rows live only for this call, and their pointers lead into @result, which the caller
	// holds.
	print_rows(out, bound_rows(result));
	print_not_bound(out, result, options.all);
	print_board_level(out, result);
	for (const auto &error : result.errors)
		out << "not checked: " << visible(error) << '\n';
	const summary s = summarize(result);
	out << s.boards << " boards (" << s.not_loaded << " not loaded), " << s.bound
	    << " driver and board pairs bound, " << s.not_bound
	    << " not bound; probes: " << s.completes << " complete, " << s.fails << " fail, "
	    << s.depends << " depend; findings: " << s.errors << " errors, " << s.warnings
	    << " warnings, " << s.infos << " info\n";
}

// Goes by boards not loaded, drivers left out and probe verdicts; the severity of findings plays
// no part.
int matrix_status(const matrix_result &result, bool strict)
{
	const summary s = summarize(result);
	if (s.not_loaded || !result.errors.empty())
		return 2;
	// && binds tighter than ||, and ?: comes last: a failing probe gives 1 in either mode, a
	// depending one only when @strict is set.
	return s.fails || (strict && s.depends) ? 1 : 0;
}

} // namespace tavik::tool::matrix
