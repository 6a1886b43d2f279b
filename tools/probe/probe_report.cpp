// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/probe_report.h"

#include "tools/common/json_text.h"
#include "tools/common/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace tavik::tool::probe {

// Turns the probe results of one board into a text table, a JSON document or an exit status. The
// table goes from driver to bound node to read, with the verdict as one sentence and each read as
// a row with its notes below. The JSON nests the same way and also carries each read's type,
// fallback and checks. Both end with totals from the same count, and nothing is kept between
// calls.
std::string status_name(read_status status)
{
	switch (status) {
	case read_status::ok:
		return "ok";
	case read_status::fallback:
		return "fallback";
	case read_status::failed:
		return "failed";
	case read_status::not_reached:
		return "not reached";
	case read_status::not_evaluated:
		break;
	}
	return "not evaluated";
}

std::string verdict_name(verdict v)
{
	switch (v) {
	case verdict::completes:
		return "completes";
	case verdict::fails:
		return "fails";
	case verdict::depends:
		break;
	}
	return "depends";
}

namespace {

// Longest value the table shows uncut, measured with its quotes or angle brackets.
constexpr std::size_t value_width = 48;

// A value that holds nothing matches none of the branches and gives an empty text.
std::string value_text(const read_value &v, bool wide)
{
	std::string text;
	// Stays 0 for a single string, which makes the note on a cut value give characters instead of
	// values.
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
	// Thirty one-digit integers take 61 characters with spaces and brackets: the first 45 are kept
	// and "... (30 values)" follows. That note comes on top of value_width, so a cut cell ends up
	// wider than 48.
	return text.substr(0, value_width - 3) + "... (" +
	       std::to_string(count ? count : text.size()) + (count ? " values)" : " characters)");
}

std::string padded(const std::string &s, std::size_t width)
{
	return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// Builds the text of all cells before printing, because a column's width is known only once its
// longest cell is.
void print_rows(std::ostream &os, const std::vector<read_row> &rows, const report_options &opts)
{
	std::vector<std::array<std::string, 6>> lines { { "FROM", "CALL", "NODE", "PROPERTY",
							  "STATUS", "VALUE" } };
	for (const auto &r : rows)
		lines.push_back({ r.from, r.call, r.node.value_or("-"), r.property.value_or("-"),
				  status_name(r.status), value_text(r.value, opts.wide) });
	std::array<std::size_t, 6> width {};
	for (const auto &l : lines)
		for (std::size_t i = 0; i < 6; ++i)
			width[i] = std::max(width[i], l[i].size());
	for (std::size_t k = 0; k < lines.size(); ++k) {
		std::string text = "    ";
		for (std::size_t i = 0; i < 6; ++i)
			text += i == 5 ? lines[k][i] : padded(lines[k][i], width[i]) + "  ";
		// An empty value would leave the STATUS column's padding and separator at the end of the
		// line.
		while (!text.empty() && text.back() == ' ')
			text.pop_back();
		os << visible(text) << '\n';
		if (k == 0)
			continue;
		const read_row &r = rows[k - 1];
		if (r.condition)
			os << "      if " << visible(*r.condition) << '\n';
		if (r.reason && r.status != read_status::ok)
			os << "      " << visible(*r.reason) << '\n';
		for (const auto &l : r.log)
			os << "      <" << l.level << ">" << visible(l.text) << '\n';
	}
}

// A failure reads like "/charger: the probe fails at a.c:40, returning -22". An unknown place is
// shown as "?", and an unknown return value is left out.
std::string verdict_line(const probe_result &p)
{
	std::string line = p.node + ": the probe " + verdict_name(p.outcome);
	if (p.outcome == verdict::fails) {
		line += " at " + p.at.value_or("?");
		if (p.returns)
			line += ", returning " + std::to_string(*p.returns);
	}
	if (p.outcome == verdict::completes)
		line += " its device-tree reads";
	if (p.outcome == verdict::depends)
		line += " on " + (p.depends_on.empty()
					  ? std::string("conditions the board does not decide")
					  : p.depends_on);
	// Added whatever the verdict is, since the bound is recorded apart from the outcome.
	if (p.bounded)
		line += " (exploration stopped: " + p.bound + ")";
	return line;
}

struct tally {
	std::size_t probes = 0, completes = 0, fails = 0, depends = 0, not_bound = 0;
	// Indexed by the numeric value of read_status, from ok at 0 to not_evaluated at 4. Both
	// printers pick the slots by number, so a change to the enumeration's order or length must be
	// carried through here and in each of them.
	std::array<std::size_t, 5> reads {};
};

tally count(const board_result &board)
{
	tally t;
	for (const auto &d : board.drivers) {
		// A true comparison adds 1. What counts is that the driver has no probes, not whether a
		// reason is recorded in not_bound.
		t.not_bound += d.probes.empty();
		for (const auto &p : d.probes) {
			++t.probes;
			t.completes += p.outcome == verdict::completes;
			t.fails += p.outcome == verdict::fails;
			t.depends += p.outcome == verdict::depends;
			for (const auto &r : p.reads)
				++t.reads[std::size_t(r.status)];
		}
	}
	return t;
}

} // namespace

void print_probe_table(std::ostream &os, const board_result &board, const report_options &opts)
{
	for (const auto &d : board.drivers) {
		std::string compat;
		for (const auto &c : d.compatibles)
			compat += (compat.empty() ? "" : ", ") + c;
		os << d.file << (compat.empty() ? "" : " (" + compat + ")") << '\n';
		if (d.probes.empty())
			os << "  not bound: " << visible(d.not_bound.value_or("nothing binds"))
			   << '\n';
		for (const auto &p : d.probes) {
			os << "  " << visible(verdict_line(p)) << '\n';
			print_rows(os, p.reads, opts);
		}
	}
	const tally t = count(board);
	os << t.probes << " probes: " << t.completes << " complete, " << t.fails << " fail, "
	   << t.depends << " depend";
	if (t.not_bound)
		os << "; " << t.not_bound << " drivers not bound";
	os << "; reads: " << t.reads[0] << " ok, " << t.reads[1] << " fallback, " << t.reads[2]
	   << " failed, " << t.reads[3] << " not reached, " << t.reads[4] << " not evaluated\n";
}

namespace {

using json = nlohmann::ordered_json;

// The lambda is instantiated for every alternative of the variant, so monostate, which has no JSON
// form, is split off at compile time and becomes null. Integers become numbers and lists become
// arrays.
json value_json(const read_value &v)
{
	return std::visit(
		[](const auto &x) -> json {
			using T = std::decay_t<decltype(x)>;
			if constexpr (std::is_same_v<T, std::monostate>)
				return nullptr;
			else
				return x;
		},
		v);
}

// An absent value is written as null instead of dropping its key, so readers of the document find
// the same keys in every row.
template <typename T>
json optional_json(const std::optional<T> &v)
{
	return v ? json(*v) : json(nullptr);
}

json row_json(const read_row &r)
{
	json row;
	row["from"] = r.from;
	row["call"] = r.call;
	row["node"] = optional_json(r.node);
	row["property"] = optional_json(r.property);
	row["status"] = status_name(r.status);
	row["value"] = value_json(r.value);
	row["result"] = optional_json(r.result);
	// Set up as an array first, so that a read without log records gives [] and not null; the
	// checks below do the same.
	row["log"] = json::array();
	for (const auto &l : r.log)
		row["log"].push_back({ { "level", l.level }, { "text", l.text } });
	row["condition"] = optional_json(r.condition);
	row["reason"] = optional_json(r.reason);
	// What the matrix and the derived binding read beyond the table.
	json type = { { "bits", r.type.bits },
		      { "signed", r.type.is_signed },
		      { "array", r.type.is_array },
		      { "string", r.type.is_string || r.type.is_string_array },
		      { "flag", r.type.is_flag },
		      { "count", r.type.is_count },
		      { "phandle", r.type.is_phandle } };
	row["type"] = type;
	row["fallback"] = optional_json(r.fallback);
	row["checks"] = json::array();
	for (const auto &c : r.checks)
		row["checks"].push_back(
			{ { "op", c.op },
			  { "constant", c.constant },
			  { "rejects", c.rejects },
			  { "compatible",
			    c.compatible.empty() ? json(nullptr) : json(c.compatible) },
			  { "from", c.from } });
	row["used_unset"] = r.used_unset;
	row["comment"] = r.comment.empty() ? json(nullptr) : json(r.comment);
	return row;
}

} // namespace

// Works from the inside out: a probe's reads are complete before they are copied into the probe,
// and the probes before they are copied into the driver.
void print_probe_json(std::ostream &os, const board_result &board, const report_options &opts)
{
	json drivers = json::array();
	for (const auto &d : board.drivers) {
		json probes = json::array();
		for (const auto &p : d.probes) {
			json reads = json::array();
			for (const auto &r : p.reads)
				reads.push_back(row_json(r));
			// The "bounded" entry holds the text of the bound that was hit, or null, rather than
			// true or false.
			probes.push_back(
				{ { "node", p.node },
				  { "verdict", verdict_name(p.outcome) },
				  { "at", optional_json(p.at) },
				  { "returns", optional_json(p.returns) },
				  { "depends_on",
				    p.depends_on.empty() ? json(nullptr) : json(p.depends_on) },
				  { "bounded", p.bounded ? json(p.bound) : json(nullptr) },
				  { "reads", reads } });
		}
		drivers.push_back({ { "file", d.file },
				    { "compatibles", d.compatibles },
				    { "not_bound", optional_json(d.not_bound) },
				    { "probes", probes } });
	}
	const tally t = count(board);
	// The "exit" entry follows opts.strict, so the same board can give 0 in one document and 1 in
	// another.
	const json summary = { { "probes", t.probes },
			       { "completes", t.completes },
			       { "fails", t.fails },
			       { "depends", t.depends },
			       { "not_bound", t.not_bound },
			       { "ok", t.reads[0] },
			       { "fallback", t.reads[1] },
			       { "failed", t.reads[2] },
			       { "not reached", t.reads[3] },
			       { "not evaluated", t.reads[4] },
			       { "exit", probe_exit_status(board, opts.strict) } };
	const json doc = { { "tree", board.tree }, { "drivers", drivers }, { "summary", summary } };
	os << utf8_dump(doc) << '\n';
}

// Looks at whether a file registers a driver, not at whether it was bound: a driver that binds
// nothing on this board gives 0, while helper files without a single read give 2, as does an empty
// driver list.
int probe_exit_status(const board_result &board, bool strict)
{
	bool any_probe = false, any_read = false, bad = false;
	for (const auto &d : board.drivers) {
		any_probe = any_probe || d.registers_driver;
		any_read = any_read || !d.file_reads.empty();
		for (const auto &p : d.probes) {
			// With strict set, one probe that depends is enough for 1, and so is one read not
			// evaluated inside a probe that completes. Reads listed only in file_reads do not
			// count here.
			bad = bad || p.outcome == verdict::fails ||
			      (strict && p.outcome == verdict::depends);
			for (const auto &r : p.reads)
				bad = bad || (strict && r.status == read_status::not_evaluated);
		}
	}
	if (!any_probe && !any_read)
		return 2;
	return bad ? 1 : 0;
}

} // namespace tavik::tool::probe
