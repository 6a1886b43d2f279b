// SPDX-License-Identifier: GPL-2.0
#include "tools/check/report.h"
#include "host/kernel_log.h"

#include "tools/common/json_text.h"
#include "tools/common/text.h"
#include "tools/read/output.h"
#include "tools/read/parameters.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>

namespace tavik::tool {

namespace {

// The call as the table shows it: the reader, the compatible text, the
// property and the numeric parameters the reader takes.
std::string call_text(const check_row &row)
{
	const plan_read &read = *row.read;
	// Without a reader entry, or with anything in unplanned, the arguments are not spelled out,
	// but the row still names the function.
	if (!read.entry || !read.unplanned.empty())
		return read.function + "(...)";
	std::string text = std::string(read.entry->name) + "(";
	if (read.entry->by_compatible)
		text += c_quote(read.where) + ", ";
	text += c_quote(read.args.prop);
	// A parameter is shown only if plans may give it and this reader takes it. p.value is a
	// pointer to the member of read.args that holds the number, so one loop serves them all.
	for (const auto &p : call_parameters)
		if (p.in_plans && takes(*read.entry, p))
			text += ", " + std::string(p.name) + "=" +
				std::to_string(read.args.*p.value);
	return text + ")";
}

// A negative value is written as a sign and its magnitude, so -22 becomes -0x16 and not sixteen
// digits of two's complement.
std::string hex(std::int64_t value)
{
	// The longest text is a sign, 0x, sixteen digits and the terminator: 20 bytes.
	char buf[24];
	std::snprintf(buf, sizeof buf, value < 0 ? "-0x%llx" : "0x%llx",
		      static_cast<unsigned long long>(value < 0 ? -value : value));
	return buf;
}

// A single 16 gives 16 (0x10). Any other number of values goes in angle brackets, decimal first
// and then hex in parentheses; an empty list leaves both groups empty.
std::string numbers_text(const std::vector<std::int64_t> &values)
{
	if (values.size() == 1)
		return std::to_string(values[0]) + " (" + hex(values[0]) + ")";
	std::string dec, hx;
	for (const auto v : values) {
		dec += (dec.empty() ? "" : " ") + std::to_string(v);
		hx += (hx.empty() ? "" : " ") + hex(v);
	}
	return "<" + dec + "> (" + hx + ")";
}

std::string value_text(const check_row &row)
{
	// Status is tested before the output kind, because a read that could not be evaluated has only
	// its reason to show, and a failed one shows the reader's return value in place of data.
	if (row.status == read_status::not_evaluated)
		return row.reason;
	const call_outcome &outcome = row.outcome;
	if (row.status == read_status::failed)
		return "result " + std::to_string(outcome.result);
	switch (outcome.output) {
	case output_kind::string:
		return outcome.out ? c_quote(*outcome.out) : "NULL";
	// A count is the return value itself, whereas scalars and arrays are taken from data.
	case output_kind::count:
		return numbers_text({ outcome.result });
	default:
		return numbers_text(outcome.data);
	}
}

// The sequences are ANSI terminal codes: green, yellow, red, and dim for a read not reached or not
// evaluated. The caller must write reset after the text, or the colour runs on.
std::string_view colour_of(read_status status)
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

constexpr std::string_view reset = "\033[0m";

struct table_line {
	std::array<std::string, 5> cells; // from, call, node, status, value
	// Null marks the heading line, which gets no colour, log lines or expectation note.
	const check_row *row;
};

std::string padded(std::string text, std::size_t width)
{
	// std::max keeps text that is longer than the width whole, since resize() would cut it.
	text.resize(std::max(width, text.size()), ' ');
	return text;
}

void print_line(std::ostream &os, const table_line &line, const std::array<std::size_t, 5> &width,
		bool colour)
{
	// A zero FROM width means that no row has an origin, so starting at cell 1 drops the column
	// together with its heading.
	const bool has_from = width[0] > 0;
	for (std::size_t i = has_from ? 0 : 1; i < 4; ++i) {
		// Only the status cell is coloured. Its text is padded before the escape sequences go
		// round it, so they do not count towards the width.
		const bool coloured = i == 3 && colour && line.row;
		if (coloured)
			os << colour_of(line.row->status);
		os << padded(line.cells[i], width[i]) + "  ";
		if (coloured)
			os << reset;
	}
	os << line.cells[4];
	if (line.row && !line.row->met) {
		const std::string note = "  <- expected " + line.row->missed;
		os << (colour ? "\033[1;31m" + note + std::string(reset) : note);
	}
	os << '\n';
}

std::string summary(const std::vector<check_row> &rows)
{
	// not_reached has no figure of its own, so with such rows the listed counts add up to less
	// than the total in front.
	constexpr std::array shown = { read_status::ok, read_status::fallback, read_status::failed,
				       read_status::not_evaluated };
	// A miss is counted from met alone, whatever the status, so a row can add to a status count
	// and to this one.
	std::size_t missed = 0;
	for (const auto &row : rows)
		missed += !row.met;
	std::string text = std::to_string(rows.size()) + " reads: ";
	for (const read_status status : shown)
		text += (status == shown.front() ? "" : ", ") +
			std::to_string(std::count_if(
				rows.begin(), rows.end(),
				[&](const check_row &row) { return row.status == status; })) +
			" " + std::string(probe::status_name(status));
	return text + "; " +
	       (missed ? std::to_string(missed) + " not as expected" : "all as expected");
}

} // namespace

void print_table(std::ostream &os, const std::vector<check_row> &rows, bool colour)
{
	std::vector<table_line> lines { { { "FROM", "CALL", "NODE", "STATUS", "VALUE" },
					  nullptr } };
	// Each line keeps a pointer into rows, which must stay unchanged until the table is printed.
	for (const auto &row : rows)
		lines.push_back({ { row.read->from, call_text(row), row.node,
				    std::string(probe::status_name(row.status)), value_text(row) },
				  &row });
	std::array<std::size_t, 5> width {};
	// The heading line is skipped in this pass so that width[0] stays 0 when no row has an origin;
	// the next loop adds the headings of the other columns only.
	for (std::size_t i = 0; i < width.size(); ++i)
		for (const auto &line : lines)
			if (line.row)
				width[i] = std::max(width[i], line.cells[i].size());
	for (std::size_t i = 1; i < width.size(); ++i)
		width[i] = std::max(width[i], lines[0].cells[i].size());
	// 4 is the length of FROM, applied only when the column is shown at all.
	if (width[0])
		width[0] = std::max<std::size_t>(width[0], 4);
	for (const auto &line : lines) {
		print_line(os, line, width, colour);
		if (line.row)
			for (const auto &record : line.row->log)
				os << "    " << visible(host::dmesg_line(record)) << '\n';
	}
	os << summary(rows) << '\n';
}

namespace {

using ordered = nlohmann::ordered_json;

// What the driver ends up with: the value read, or the default a reader
// stored; nothing for a read that failed or did not run.
ordered row_value(const check_row &row)
{
	// JSON null keeps a read without a value apart from one that read 0 or an empty string.
	if (!row.ran || (row.status != read_status::ok && row.status != read_status::fallback))
		return nullptr;
	const call_outcome &o = row.outcome;
	switch (o.output) {
	case output_kind::scalar:
		return o.data.empty() ? ordered(nullptr) : ordered(o.data[0]);
	case output_kind::array:
		return o.data;
	case output_kind::string:
		return o.out ? ordered(*o.out) : ordered(nullptr);
	case output_kind::count:
		break;
	}
	return o.result;
}

// The row as a driver's interpreted probe shows it (see probe_report),
// with the plan's own text and expectation.
ordered row_json(const check_row &row)
{
	ordered item;
	item["from"] = row.read->from.empty() ? ordered(nullptr) : ordered(row.read->from);
	item["call"] = row.outcome.function;
	item["node"] = row.node_path ? ordered(*row.node_path) : ordered(nullptr);
	item["property"] =
		row.read->args.prop.empty() ? ordered(nullptr) : ordered(row.read->args.prop);
	item["status"] = std::string(probe::status_name(row.status));
	item["value"] = row_value(row);
	item["result"] = row.ran ? ordered(row.outcome.result) : ordered(nullptr);
	// Starting from an array makes a row without log records give [] and not null.
	item["log"] = ordered::array();
	for (const auto &record : row.log)
		item["log"].push_back({ { "level", record.level }, { "text", record.text } });
	item["condition"] = nullptr;
	// Without a node path, row.node holds the explanation, and the two tests below copy it whether
	// or not the reader ran. A reason the row already has is kept.
	std::string reason = row.reason;
	if (reason.empty() && !row.node_path && !row.node.empty() && !row.ran)
		reason = row.node;
	if (reason.empty() && !row.node_path && row.ran)
		reason = row.node; // no node: the reader ran on NULL
	item["reason"] = reason.empty() ? ordered(nullptr) : ordered(reason);
	item["text"] = call_text(row);
	item["met"] = row.met;
	// The key exists only on rows that missed, so a consumer should test met first.
	if (!row.met)
		item["expected"] = row.missed;
	return item;
}

} // namespace

void print_json(std::ostream &os, const std::vector<check_row> &rows)
{
	ordered reads = ordered::array();
	// The figures start at 0 so that they appear even when no row adds to them, and ordered_json
	// keeps the keys in this order.
	ordered counts = { { "reads", rows.size() }, { "ok", 0 },
			   { "fallback", 0 },	     { "failed", 0 },
			   { "not evaluated", 0 },   { "not as expected", 0 } };
	for (const auto &row : rows) {
		const std::string status = std::string(probe::status_name(row.status));
		counts[status] = counts[status].get<int>() + 1;
		if (!row.met)
			counts["not as expected"] = counts["not as expected"].get<int>() + 1;
		reads.push_back(row_json(row));
	}
	const ordered doc = { { "reads", reads }, { "summary", counts } };
	os << utf8_dump(doc) << '\n';
}

} // namespace tavik::tool
