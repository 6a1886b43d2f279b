// SPDX-License-Identifier: GPL-2.0
#include "tools/common/text.h"
#include "tools/matrix/matrix_summary.h"
#include "tools/report/tables.h"

#include <algorithm>
#include <array>

namespace tavik::tool::report {

namespace {

using probe::read_row;
using probe::read_status;

// Prints a run as text, driver by driver: the nodes a driver binds on a board, each with its
// verdict, a table of its reads and the findings about it. print_board_table walks boards and
// drivers and hands each driver to print_driver, which calls print_rows for a probe that has
// reads. Findings tied to no driver and load errors follow, then one summary line. A finding is
// matched to its driver by index into board.result.drivers and to its probe by node, so the order
// of that vector must not change between the run and the report.
constexpr std::size_t value_width = 48;

// An integer returns at once and is not shortened. A read without a value (monostate) gives empty
// text. count stays 0 for a plain string, which later picks the unit of the shortened form: values
// for a list, characters otherwise.
std::string value_text(const probe::read_value &v, bool wide)
{
	std::string text;
	std::size_t count = 0;
	if (const auto *n = std::get_if<std::int64_t>(&v))
		return std::to_string(*n);
	if (const auto *s = std::get_if<std::string>(&v))
		text = c_quote(*s);
	if (const auto *list = std::get_if<std::vector<std::int64_t>>(&v)) {
		count = list->size();
		for (const auto n : *list)
			text += (text.empty() ? "" : " ") + std::to_string(n);
		text = "<" + text + ">";
	}
	if (const auto *list = std::get_if<std::vector<std::string>>(&v)) {
		count = list->size();
		for (const auto &s : *list)
			text += (text.empty() ? "" : ", ") + c_quote(s);
	}
	if (wide || text.size() <= value_width)
		return text;
	// Keeps 45 characters, so the text with its dots fills value_width; the total comes on top of
	// that. The numbers 1 to 20 take 52 characters in their angle brackets, so the first 45 are
	// shown, then "... (20 values)". For a string the total is the length of the quoted text.
	return text.substr(0, value_width - 3) + "... (" +
	       std::to_string(count ? count : text.size()) + (count ? " values)" : " characters)");
}

// What the VALUE column shows: the value the driver holds, or for a failed
// read with none the reader's error code.
std::string shown_value(const read_row &r, bool wide)
{
	if (r.status == read_status::failed && std::holds_alternative<std::monostate>(r.value) &&
	    r.result)
		return std::to_string(*r.result);
	return value_text(r.value, wide);
}

// The terminal colour of a status: green, yellow, red, dim for the rest.
std::string_view status_colour(read_status status)
{
	switch (status) {
	case read_status::ok:
		return "\033[32m";
	case read_status::fallback:
		return "\033[33m";
	case read_status::failed:
		return "\033[31m";
	case read_status::not_reached:
	case read_status::not_evaluated:
		break;
	}
	return "\033[2m";
}

std::string padded(const std::string &s, std::size_t width)
{
	// Returning early keeps the unsigned subtraction from wrapping when the text is wider than the
	// column.
	return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

void print_row_notes(std::ostream &os, const read_row &r)
{
	if (r.condition)
		os << "      if " << visible(*r.condition) << '\n';
	if (r.reason)
		os << "      " << visible(*r.reason) << '\n';
	for (const auto &l : r.log)
		os << "      <" << l.level << ">" << visible(l.text) << '\n';
}

void print_rows(std::ostream &os, const probe::probe_result &p, const options &opts)
{
	const std::vector<read_row> &rows = p.reads;
	// lines[0] is the header, so lines[k] belongs to rows[k - 1] below. The cells go through
	// visible() before they are measured, so the widths fit the text that is printed.
	std::vector<std::array<std::string, 6>> lines { { "FROM", "CALL", "NODE", "PROPERTY",
							  "STATUS", "VALUE" } };
	for (const auto &r : rows)
		lines.push_back({ visible(r.from), visible(r.call), visible(r.node.value_or("-")),
				  visible(r.property.value_or("-")),
				  std::string(probe::status_name(r.status)),
				  visible(shown_value(r, opts.wide)) });
	std::array<std::size_t, 6> width {};
	for (const auto &l : lines)
		for (std::size_t i = 0; i < 6; ++i)
			width[i] = std::max(width[i], l[i].size());
	for (std::size_t k = 0; k < lines.size(); ++k) {
		std::string text = "    ";
		for (std::size_t i = 0; i < 6; ++i) {
			std::string cell = i == 5 ? lines[k][i] : padded(lines[k][i], width[i]);
			// The colour goes in after padding: escape bytes counted in the width would shift the
			// VALUE column. k > 0 leaves the header plain and keeps rows[k - 1] in range.
			if (i == 4 && k > 0 && opts.colour)
				cell.insert(0, status_colour(rows[k - 1].status)).append("\033[0m");
			text += cell;
			if (i != 5)
				text += "  ";
		}
		// An empty VALUE would leave the column separator hanging at the end of the line.
		while (!text.empty() && text.back() == ' ')
			text.pop_back();
		os << text << '\n';
		if (k > 0)
			print_row_notes(os, rows[k - 1]);
	}
}

void print_driver(std::ostream &os, const matrix::checked_board &board, std::size_t d,
		  const options &opts)
{
	const probe::driver_result &driver = board.result.drivers[d];
	std::string compat;
	for (const auto &c : driver.compatibles)
		compat += (compat.empty() ? "" : ", ") + c;
	os << visible(driver.file + (compat.empty() ? "" : " (" + compat + ")")) << '\n';
	if (driver.probes.empty())
		os << "  not bound: " << visible(driver.not_bound.value_or("nothing binds"))
		   << '\n';
	for (const auto &p : driver.probes) {
		os << "  " << visible(p.node + ": " + verdict_text(p)) << '\n';
		if (!p.reads.empty())
			print_rows(os, p, opts);
		for (const auto &f : board.findings)
			if (f.driver == d && f.probe == p.node)
				os << finding_line(f) << '\n';
	}
}

void print_board_level(std::ostream &os, const matrix::matrix_result &run)
{
	for (const auto &board : run.boards) {
		for (const auto &f : board.findings)
			if (f.driver == matrix::finding::npos)
				os << finding_line(f) << '\n';
		if (board.error)
			os << visible(board.result.tree + ": not loaded: " + *board.error) << '\n';
	}
	for (const auto &error : run.errors)
		os << "not checked: " << visible(error) << '\n';
}

} // namespace

void print_board_table(std::ostream &os, const matrix::matrix_result &run, const options &opts)
{
	for (const auto &board : run.boards)
		for (std::size_t d = 0; d < board.result.drivers.size(); ++d)
			print_driver(os, board, d, opts);
	print_board_level(os, run);
	const matrix::summary s = matrix::summarize(run);
	// The probe total is the sum of the four verdicts: 5 complete, 2 failing and 1 depending give
	// "8 probes". Counts of declines, unbound drivers and probes reading nothing appear only when
	// they are not zero.
	os << s.completes + s.fails + s.depends + s.declines << " probes: " << s.completes
	   << " complete";
	if (s.nothing_read)
		os << " (" << s.nothing_read << " reading nothing)";
	os << ", " << s.fails << " fail, " << s.depends << " depend";
	if (s.declines)
		os << ", " << s.declines << " decline";
	if (s.not_bound)
		os << "; " << s.not_bound << " drivers not bound";
	os << "; reads: ";
	// The index doubles as the read_status value, so s.reads must be laid out in the order of that
	// enum.
	for (std::size_t i = 0; i < s.reads.size(); ++i)
		os << (i ? ", " : "") << s.reads[i] << " "
		   << probe::status_name(static_cast<read_status>(i));
	os << "; findings: " << s.errors << " errors, " << s.warnings << " warnings, " << s.infos
	   << " info\n";
}

} // namespace tavik::tool::report
