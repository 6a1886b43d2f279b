// SPDX-License-Identifier: GPL-2.0
#include "tools/trace/trace_report.h"

#include "tools/common/json_text.h"
#include "tools/trace/compare_values.h"

#include <nlohmann/json.hpp>

#include <array>
#include <map>
#include <set>

namespace tavik::tool::trace {

namespace {

using json = nlohmann::ordered_json;

// Turns a finished trace_comparison into a text table or a JSON document. Both printers walk the
// probes, then the drivers that bind nothing and the reads outside any probe, and take their
// closing totals from count(). The table builds its lines with verdict_line() and print_rows();
// the JSON form parses the prediction's document, hangs results on its probes and reads by index,
// and lists apart what has no place there. No state is kept between calls.
struct tally {
	std::map<outcome, std::size_t> rows, verdicts;
};

// Foreign rows are counted too, so the totals can exceed the rows the table shows one by one. An
// outcome that never occurs gets no key, which readers must take as zero.
tally count(const trace_comparison &c)
{
	tally t;
	for (const auto &p : c.probes) {
		++t.verdicts[p.verdict.outcome];
		for (const auto &r : p.rows)
			++t.rows[r.outcome];
	}
	for (const auto &r : c.outside)
		++t.rows[r.outcome];
	return t;
}

// Fixes the order of the totals in both formats. An outcome left out here would be counted but not
// printed.
constexpr std::array all_outcomes { outcome::agrees, outcome::differs, outcome::predicted_not_run,
				    outcome::run_not_predicted, outcome::not_compared };

// Zero counts are printed too: three agreeing and one differing give "3 agree, 1 differ, 0 ...",
// so the summary keeps its shape.
std::string counts_text(const std::map<outcome, std::size_t> &n)
{
	std::string text;
	for (const outcome o : all_outcomes) {
		const auto it = n.find(o);
		const std::string name = o == outcome::agrees	 ? "agree"
					 : o == outcome::differs ? "differ"
								 : outcome_name(o);
		text += (text.empty() ? "" : ", ") +
			std::to_string(it == n.end() ? 0 : it->second) + " " + name;
	}
	return text;
}

// Width is in bytes. Text at or over it comes back uncut, so a width of 0 means no padding.
std::string padded(const std::string &s, std::size_t width)
{
	return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

using line = std::array<std::string, 6>;

// The prediction supplies place, node and property where there is one, else the trace's record
// does; a row without a prediction must therefore carry a record.
line row_line(const row_comparison &r)
{
	const std::string from = r.row ? r.row->from : r.from;
	const auto node = r.row ? r.row->node : r.record->node;
	const auto prop = r.row ? r.row->property : r.record->prop;
	std::string detail;
	if (r.outcome == outcome::differs)
		detail = r.field + ": kernel " + r.kernel + ", tool " + r.tool;
	else if (r.outcome == outcome::not_compared)
		detail = r.reason;
	else if (r.outcome == outcome::run_not_predicted)
		detail = r.record->fn + " returned " + ret_text(r.record->ret);
	// With no source position known, the caller as traced stands in for it.
	return { from.empty() ? r.record->caller : from,
		 node.value_or("-"),
		 prop.value_or("-"),
		 outcome_name(r.outcome),
		 detail,
		 r.record ? std::to_string(r.record->line) : "" };
}

// One line for the reads the kernel's own code made in the probe (the
// driver core, a subsystem), with the files they are in.
void print_foreign(std::ostream &os, const std::vector<row_comparison> &rows)
{
	std::set<std::string> files;
	std::size_t count = 0;
	for (const auto &r : rows)
		if (r.foreign) {
			++count;
			// Cuts at the last colon: "a/b.c:12" becomes "a/b.c". The set names a file once,
			// however many of its reads are counted.
			files.insert(r.from.substr(0, r.from.rfind(':')));
		}
	if (count == 0)
		return;
	std::string list;
	for (const auto &f : files)
		list += (list.empty() ? "" : ", ") + f;
	os << "    " << count
	   << " reads by files the prediction does not name, not compared: " << list << '\n';
}

void print_rows(std::ostream &os, const std::vector<row_comparison> &rows)
{
	// The headings are a line like the others, so they take part in the column widths.
	std::vector<line> lines { { "FROM", "NODE", "PROPERTY", "TRACE", "DETAIL", "LINE" } };
	for (const auto &r : rows)
		if (!r.foreign)
			lines.push_back(row_line(r));
	std::array<std::size_t, 6> width {};
	for (const auto &l : lines)
		for (std::size_t i = 0; i < l.size(); ++i)
			width[i] = std::max(width[i], l[i].size());
	for (const auto &l : lines) {
		std::string text = "    ";
		// The trace's line number goes before the detail, which may be long.
		for (const std::size_t i : { 0, 1, 2, 3, 5, 4 })
			text += padded(l[i], i == 4 ? 0 : width[i] + 2);
		// An empty detail would leave the padding of the column before it at the end of the line.
		while (!text.empty() && text.back() == ' ')
			text.pop_back();
		os << text << '\n';
	}
	print_foreign(os, rows);
}

// Parts with no text are left out; earlier results of -517 and 0 add "; earlier probes returned
// -517 0".
std::string verdict_line(const probe_comparison &p)
{
	const verdict_comparison &v = p.verdict;
	std::string text =
		"  " + p.node + " (" + p.driver + "): verdict " + outcome_name(v.outcome);
	if (!v.tool.empty())
		text += "; the check: " + v.tool;
	if (!v.kernel.empty())
		text += "; the kernel's probe returned " + v.kernel;
	if (!v.reason.empty())
		text += " (" + v.reason + ")";
	if (!p.earlier.empty()) {
		text += "; earlier probes returned";
		for (const auto ret : p.earlier)
			text += " " + std::to_string(ret);
	}
	return text;
}

// Keys are always present, with null for an empty text or a missing record.
json row_json(const row_comparison &r)
{
	json j = { { "outcome", outcome_name(r.outcome) } };
	j["field"] = r.field.empty() ? json(nullptr) : json(r.field);
	j["kernel"] = r.kernel.empty() ? json(nullptr) : json(r.kernel);
	j["tool"] = r.tool.empty() ? json(nullptr) : json(r.tool);
	j["reason"] = r.reason.empty() ? json(nullptr) : json(r.reason);
	j["line"] = r.record ? json(r.record->line) : json(nullptr);
	return j;
}

// Needs r.record set; unpredicted_rows() passes only rows that have no prediction.
json record_json(const row_comparison &r)
{
	const read_record &t = *r.record;
	return { { "from", r.from.empty() ? json(nullptr) : json(r.from) },
		 { "caller", t.caller },
		 { "fn", t.fn },
		 { "node", t.node ? json(*t.node) : json(nullptr) },
		 { "property", t.prop ? json(*t.prop) : json(nullptr) },
		 { "ret", t.ret ? json(*t.ret) : json(nullptr) },
		 { "value", value_text(kernel_value(t.value), {}) },
		 { "trace", row_json(r) } };
}

// The kernel's result is the traced number itself, not the text the table shows.
json verdict_json(const probe_comparison &p)
{
	const verdict_comparison &v = p.verdict;
	return { { "outcome", outcome_name(v.outcome) },
		 { "kernel", p.traced ? json(p.traced->ret) : json(nullptr) },
		 { "tool", v.tool.empty() ? json(nullptr) : json(v.tool) },
		 { "reason", v.reason.empty() ? json(nullptr) : json(v.reason) },
		 { "earlier", p.earlier },
		 { "line", p.traced ? json(p.traced->line) : json(nullptr) } };
}

json unpredicted_rows(const std::vector<row_comparison> &rows)
{
	// Starts as an array so that no rows gives [] and not null.
	json out = json::array();
	for (const auto &r : rows)
		if (!r.row)
			out.push_back(record_json(r));
	return out;
}

} // namespace

void print_comparison_table(std::ostream &os, const trace_comparison &c)
{
	for (const auto &p : c.probes) {
		os << verdict_line(p) << '\n';
		if (!p.rows.empty())
			print_rows(os, p.rows);
	}
	for (const auto &u : c.unbound)
		os << "  " << u.driver << ": binds nothing ("
		   << (u.outcome == outcome::agrees ? "and the trace holds no probe of it"
						    : "but the trace holds its probe")
		   << "): " << u.why << '\n';
	if (!c.outside.empty()) {
		os << "  reads outside any probe\n";
		print_rows(os, c.outside);
	}
	const tally t = count(c);
	os << "trace: rows: " << counts_text(t.rows) << "; verdicts: " << counts_text(t.verdicts);
	if (c.other_probes)
		os << "; " << c.other_probes << " probes of drivers not given";
	os << '\n';
	if (c.probes.empty() && c.outside.empty() && c.unbound.empty())
		os << "nothing compared: the trace holds no probe or read of the given drivers, "
		      "and the check predicts no probe\n";
}

void print_comparison_json(std::ostream &os, const trace_comparison &c, const trace_log &log,
			   const std::string &prediction)
{
	// Throws if the prediction is not valid JSON.
	json doc = json::parse(prediction);
	json unpredicted_probes = json::array();
	for (const auto &p : c.probes) {
		// Such a probe has no entry in the document, so it goes to a list of its own, built from
		// its trace, which must be set.
		if (!p.predicted) {
			unpredicted_probes.push_back({ { "driver", p.driver },
						       { "node", p.node },
						       { "dev", p.traced->dev },
						       { "drv", p.traced->drv },
						       { "trace", verdict_json(p) },
						       { "reads", unpredicted_rows(p.rows) } });
			continue;
		}
		// The indices must come from this same prediction: indexing past the end of an array would
		// extend it, not fail.
		json &probe = doc["drivers"][p.driver_index]["probes"][p.probe_index];
		probe["trace"] = verdict_json(p);
		// Relies on the rows starting with one per predicted read, in the prediction's order; rows
		// for unpredicted reads can only follow them.
		for (std::size_t k = 0; k < p.predicted->reads.size(); ++k)
			probe["reads"][k]["trace"] = row_json(p.rows[k]);
		probe["unpredicted"] = unpredicted_rows(p.rows);
	}
	for (const auto &u : c.unbound)
		doc["drivers"][u.driver_index]["trace"] = { { "outcome", outcome_name(u.outcome) },
							    { "reason", u.why } };
	const tally t = count(c);
	json rows, verdicts;
	for (const outcome o : all_outcomes) {
		rows[outcome_name(o)] = t.rows.contains(o) ? t.rows.at(o) : 0;
		verdicts[outcome_name(o)] = t.verdicts.contains(o) ? t.verdicts.at(o) : 0;
	}
	doc["trace"] = { { "file", log.file },
			 { "release", log.start.release },
			 { "model", log.start.model ? json(*log.start.model) : json(nullptr) },
			 { "unpredicted_probes", unpredicted_probes },
			 { "outside", unpredicted_rows(c.outside) },
			 { "other_probes", c.other_probes },
			 { "summary", { { "rows", rows }, { "verdicts", verdicts } } },
			 { "exit", comparison_exit_status(c) } };
	os << utf8_dump(std::move(doc)) << '\n';
}

} // namespace tavik::tool::trace
