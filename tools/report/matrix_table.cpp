// SPDX-License-Identifier: GPL-2.0
#include "tools/common/text.h"
#include "tools/matrix/matrix_summary.h"
#include "tools/report/tables.h"

#include <algorithm>
#include <array>
#include <map>

namespace tavik::tool::report {

namespace {

using matrix::checked_board;
using matrix::finding;

// Prints a run over many boards, turned round so that each driver is listed once with its rows
// from the boards. groups_of gathers the rows by driver file and sorts them, print_group prints
// one driver and folds its clean rows, and print_matrix_table adds board findings, errors and the
// summary. Rows hold pointers into the matrix_result instead of copies, so the run must outlive
// the groups and stay unmodified while they are in use.
struct table_row {
	const checked_board *board;
	const probe::probe_result *probe;
	std::size_t ok = 0, fallback = 0, failed = 0, errors = 0;
	std::vector<const finding *> findings;
};

// One driver's rows over the boards, failures first, and the boards where
// it does not bind.
struct driver_group {
	std::string file;
	std::vector<table_row> rows;
	std::vector<std::pair<std::string, std::string>> not_bound; // board, why
};

// Sort key, lowest first. Declining ranks with completing, since neither is a problem in the
// driver's probe.
int verdict_rank(probe::verdict v)
{
	switch (v) {
	case probe::verdict::fails:
		return 0;
	case probe::verdict::depends:
		return 1;
	case probe::verdict::declines:
	case probe::verdict::completes:
		break;
	}
	return 2;
}

// Looks at the verdict and the findings only: a row with fallback or failed reads still counts as
// clean if the probe completed and nothing was found.
bool is_clean(const table_row &row)
{
	return (row.probe->outcome == probe::verdict::completes ||
		row.probe->outcome == probe::verdict::declines) &&
	       row.findings.empty();
}

// Failing at a.c:40 with -22 gives "fails at a.c:40 (-22)"; either part is left out when the probe
// does not have it.
std::string short_verdict(const probe::probe_result &probe)
{
	if (probe.outcome != probe::verdict::fails)
		return std::string(probe::verdict_name(probe.outcome));
	std::string text = "fails";
	if (probe.at)
		text += " at " + *probe.at;
	if (probe.returns)
		text += " (" + std::to_string(*probe.returns) + ")";
	return text;
}

// The counters add up comparison results, each worth 0 or 1. Reads with another status, such as
// not_reached, are in none of the three counts.
table_row make_row(const checked_board &board, std::size_t d, const probe::probe_result &probe)
{
	table_row row { &board, &probe, 0, 0, 0, 0, {} };
	for (const auto &read : probe.reads) {
		row.ok += read.status == probe::read_status::ok;
		row.fallback += read.status == probe::read_status::fallback;
		row.failed += read.status == probe::read_status::failed;
	}
	for (const auto &f : board.findings)
		if (f.driver == d && f.probe == probe.node) {
			row.findings.push_back(&f);
			row.errors += f.level == matrix::severity::error;
		}
	return row;
}

// Order for the sort: verdict, then more errors, then more findings, then tree path. Each step is
// strict, so equal rows compare false both ways, as std::stable_sort requires. Two nodes of one
// board that tie on all four keep the order of their probes.
bool before(const table_row &a, const table_row &b)
{
	const int ra = verdict_rank(a.probe->outcome), rb = verdict_rank(b.probe->outcome);
	if (ra != rb)
		return ra < rb;
	if (a.errors != b.errors)
		return a.errors > b.errors;
	if (a.findings.size() != b.findings.size())
		return a.findings.size() > b.findings.size();
	return a.board->result.tree < b.board->result.tree;
}

std::vector<driver_group> groups_of(const matrix::matrix_result &run)
{
	std::map<std::string, driver_group> by_file;
	for (const auto &board : run.boards)
		for (std::size_t d = 0; d < board.result.drivers.size(); d++) {
			const auto &driver = board.result.drivers[d];
			// The file is the key because a driver's index is only meaningful within its own
			// board; make_row uses d for that board's findings alone.
			driver_group &group = by_file[driver.file];
			group.file = driver.file;
			for (const auto &probe : driver.probes)
				group.rows.push_back(make_row(board, d, probe));
			if (driver.probes.empty())
				group.not_bound.emplace_back(
					board.result.tree,
					driver.not_bound.value_or("nothing binds"));
		}
	std::vector<driver_group> groups;
	for (auto &[file, group] : by_file) {
		// Must come before the groups are sorted, because their rank is read from the front row.
		std::stable_sort(group.rows.begin(), group.rows.end(), before);
		groups.push_back(std::move(group));
	}
	// Drivers with a failing row first, then those with findings.
	std::stable_sort(groups.begin(), groups.end(), [](const auto &a, const auto &b) {
		const auto rank = [](const driver_group &g) {
			// The front row speaks for the group, and a driver with no rows goes last. Groups of
			// equal rank keep the map's order, by file name.
			return g.rows.empty() ? 3
			       : is_clean(g.rows.front())
				       ? 2
				       : verdict_rank(g.rows.front().probe->outcome);
		};
		return rank(a) < rank(b);
	});
	return groups;
}

using cells = std::array<std::string, 7>;

// The order must match the header in print_group, and print_line expects the numbers in columns 1
// to 4.
cells row_cells(const table_row &row)
{
	return { visible(short_verdict(*row.probe)),
		 std::to_string(row.ok),
		 std::to_string(row.fallback),
		 std::to_string(row.failed),
		 std::to_string(row.findings.size()),
		 visible(row.board->result.tree),
		 visible(row.probe->node) };
}

void print_line(std::ostream &out, const cells &line, const std::array<std::size_t, 7> &width)
{
	std::string text = "  ";
	for (std::size_t i = 0; i < line.size(); ++i) {
		const bool number = i >= 1 && i <= 4;
		// Numbers are padded on the left: a "3" under FINDINGS, which is 8 wide, gets 7 spaces
		// before it. The last column is not padded, so lines do not end in blanks.
		const std::size_t pad = width[i] > line[i].size() ? width[i] - line[i].size() : 0;
		if (i + 1 == line.size())
			text += line[i];
		else if (number)
			text += std::string(pad, ' ') + line[i] + "  ";
		else
			text += line[i] + std::string(pad, ' ') + "  ";
	}
	out << text << '\n';
}

void print_group(std::ostream &out, const driver_group &group, const options &opts)
{
	out << visible(group.file) << '\n';
	const cells header { "VERDICT", "OK", "FB", "FAIL", "FINDINGS", "BOARD", "NODE" };
	std::vector<const table_row *> shown;
	std::size_t folded = 0;
	for (const auto &row : group.rows) {
		// Clean rows are only counted unless --all is given; the count is printed below the table.
		if (!opts.all && is_clean(row))
			folded++;
		else
			shown.push_back(&row);
	}
	if (!shown.empty()) {
		std::array<std::size_t, 7> width {};
		// The header sits at index 0 so that it takes part in the widths, which is why shown[k] is
		// printed from lines[k + 1].
		std::vector<cells> lines { header };
		for (const table_row *row : shown)
			lines.push_back(row_cells(*row));
		for (const auto &line : lines)
			for (std::size_t i = 0; i < width.size(); ++i)
				width[i] = std::max(width[i], line[i].size());
		print_line(out, header, width);
		for (std::size_t k = 0; k < shown.size(); ++k) {
			print_line(out, lines[k + 1], width);
			for (const finding *f : shown[k]->findings)
				out << "  " << finding_line(*f) << '\n';
		}
	}
	if (folded)
		out << "  completes cleanly on " << folded << (folded == 1 ? " board" : " boards")
		    << " (--all lists them)\n";
	if (group.not_bound.empty())
		return;
	const std::size_t n = group.not_bound.size();
	// The colon appears only with --all, when the list of boards and reasons follows.
	out << visible(group.file) << ": not bound on " << n << (n == 1 ? " board" : " boards")
	    << (opts.all ? ":" : "") << '\n';
	if (opts.all)
		for (const auto &[board, why] : group.not_bound)
			out << "    " << visible(board) << ": " << visible(why) << '\n';
}

// Board names are printed here because these lines stand outside the driver tables, where the
// BOARD column would show them.
void print_board_level(std::ostream &out, const matrix::matrix_result &run)
{
	for (const auto &o : run.outliers)
		out << visible(o.board) << ":\n" << finding_line(o.found) << '\n';
	for (const auto &board : run.boards) {
		for (const auto &f : board.findings)
			if (f.driver == finding::npos)
				out << visible(board.result.tree) << ":\n"
				    << finding_line(f) << '\n';
		if (board.error)
			out << visible(board.result.tree + ": not loaded: " + *board.error) << '\n';
	}
}

} // namespace

void print_matrix_table(std::ostream &out, const matrix::matrix_result &run, const options &opts)
{
	const auto groups = groups_of(run);
	// This does not end the report: drivers that bind nowhere are still listed below with their
	// "not bound" lines. A run without any drivers gets the message as well.
	if (std::none_of(groups.begin(), groups.end(),
			 [](const auto &g) { return !g.rows.empty(); }))
		out << "No driver binds on any board.\n";
	for (const auto &group : groups)
		print_group(out, group, opts);
	print_board_level(out, run);
	for (const auto &error : run.errors)
		out << "not checked: " << visible(error) << '\n';
	const matrix::summary s = matrix::summarize(run);
	out << s.boards << " boards (" << s.not_loaded << " not loaded), " << s.bound
	    << " driver and board pairs bound, " << s.not_bound
	    << " not bound; probes: " << s.completes << " complete, " << s.fails << " fail, "
	    << s.depends << " depend";
	if (s.declines)
		out << ", " << s.declines << " decline";
	out << "; findings: " << s.errors << " errors, " << s.warnings << " warnings, " << s.infos
	    << " info\n";
}

} // namespace tavik::tool::report
