// SPDX-License-Identifier: GPL-2.0
#include "tools/report/junit_report.h"
#include "tools/common/text.h"
#include "tools/report/reporter.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace tavik::tool::report {

using matrix::checked_board;
using matrix::matrix_result;
using matrix::value_text;

namespace {

// Writes a run as JUnit XML. write_junit first regroups the results from boards with drivers to
// drivers with boards, turning each probe into a test_case through probe_case, and only then
// prints, because the opening testsuites tag already needs the totals. write_suite prints one
// group and counts its own failures and errors. An empty failure text is what marks a case as
// passed, whatever its kind says.
struct test_case {
	std::string name;
	std::string failure; // message; empty when it passes
	std::string kind;    // "failure" or "error"
	std::string text;    // the reads
};

// Gives "FROM CALL NODE PROPERTY: STATUS VALUE (RESULT) - REASON", leaving out the parts the row
// lacks. The newline is added after visible(), so it remains a real line end.
std::string read_line(const probe::read_row &row)
{
	std::string line = row.from + " " + row.call;
	if (row.node)
		line += " " + *row.node;
	if (row.property)
		line += " " + *row.property;
	line += ": " + std::string(probe::status_name(row.status));
	if (!std::holds_alternative<std::monostate>(row.value))
		line += " " + value_text(row.value);
	if (row.result)
		line += " (" + std::to_string(*row.result) + ")";
	if (row.reason)
		line += " - " + *row.reason;
	return visible(line) + "\n";
}

test_case probe_case(const checked_board &board, std::size_t d, const probe::probe_result &probe)
{
	test_case tc { visible(board.result.tree + " " + probe.node), "", "failure", "" };
	for (const auto &row : probe.reads)
		tc.text += read_line(row);
	for (const auto &f : board.findings)
		if (f.driver == d && f.probe == probe.node)
			tc.text += std::string(matrix::severity_name(f.level)) + " " +
				   std::string(matrix::kind_name(f.kind)) + ": " +
				   visible(f.message) + "\n";
	// Only this verdict fails the test. A probe that depends or declines passes, and findings of
	// any severity only add to the text. A probe stopped at a.c:40 with -22 reads "fails at
	// a.c:40, returns -22".
	if (probe.outcome == probe::verdict::fails) {
		tc.failure = "fails";
		if (probe.at)
			tc.failure += " at " + visible(*probe.at);
		if (probe.returns)
			tc.failure += ", returns " + std::to_string(*probe.returns);
	}
	return tc;
}

void write_suite(std::ostream &out, const std::string &name, const std::vector<test_case> &cases)
{
	std::size_t failures = 0, errors = 0;
	for (const auto &tc : cases) {
		failures += !tc.failure.empty() && tc.kind == "failure";
		errors += !tc.failure.empty() && tc.kind == "error";
	}
	out << "  <testsuite name=\"" << xml_escaped(name) << "\" tests=\"" << cases.size()
	    << "\" failures=\"" << failures << "\" errors=\"" << errors << "\">\n";
	for (const auto &tc : cases) {
		out << "    <testcase classname=\"" << xml_escaped(name) << "\" name=\""
		    << xml_escaped(tc.name) << "\">\n";
		// kind is used as the element name itself, so it has to be "failure" or "error". The reads
		// are repeated in system-out below, which passing cases get too.
		if (!tc.failure.empty())
			out << "      <" << tc.kind << " message=\"" << xml_escaped(tc.failure)
			    << "\" type=\"" << (tc.kind == "error" ? "not loaded" : "probe fails")
			    << "\">" << xml_escaped(tc.text) << "</" << tc.kind << ">\n";
		out << "      <system-out>" << xml_escaped(tc.text) << "</system-out>\n";
		out << "    </testcase>\n";
	}
	out << "  </testsuite>\n";
}

} // namespace

std::string xml_escaped(std::string_view text)
{
	return xml_text(text);
}

void write_junit(std::ostream &out, const matrix_result &result)
{
	// Keyed by driver file, so the same driver on several boards shares one suite and the suites
	// come out sorted by file. Looking up a driver without probes still creates its suite, with no
	// tests.
	std::map<std::string, std::vector<test_case>> suites;
	std::vector<test_case> not_loaded;
	for (const auto &board : result.boards) {
		if (board.error)
			not_loaded.push_back(
				{ visible(board.result.tree), visible(*board.error), "error", "" });
		for (std::size_t d = 0; d < board.result.drivers.size(); d++) {
			const auto &driver = board.result.drivers[d];
			auto &cases = suites[driver.file];
			for (const auto &probe : driver.probes)
				cases.push_back(probe_case(board, d, probe));
		}
	}
	// A board that did not load counts as a test. Suites of 3 and 2 cases plus one such board give
	// tests="6" and errors="1".
	std::size_t tests = not_loaded.size(), failures = 0;
	for (const auto &[name, cases] : suites) {
		tests += cases.size();
		for (const auto &tc : cases)
			failures += !tc.failure.empty();
	}
	out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
	    << "<testsuites name=\"tavik check\" tests=\"" << tests << "\" failures=\"" << failures
	    << "\" errors=\"" << not_loaded.size() << "\">\n";
	for (const auto &[name, cases] : suites)
		write_suite(out, visible(name), cases);
	if (!not_loaded.empty())
		write_suite(out, "boards", not_loaded);
	out << "</testsuites>\n";
}

namespace {

class junit_writer final : public reporter {
public:
	void write(std::ostream &out, const matrix_result &run) const override
	{
		write_junit(out, run);
	}
};

} // namespace

std::unique_ptr<reporter> junit_reporter(const options &)
{
	return std::make_unique<junit_writer>();
}

} // namespace tavik::tool::report
