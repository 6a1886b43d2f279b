// SPDX-License-Identifier: GPL-2.0
#include "tools/report/json_report.h"

#include "tools/common/json_text.h"
#include "tools/matrix/matrix_summary.h"
#include "tools/report/reporter.h"

namespace tavik::tool::report {

namespace {

using json = ordered_json;

// Turns a run into one JSON document and writes it out. run_json builds the whole tree in memory
// from board_json, which nests probe_json, row_json and finding_json, and json_writer then dumps
// it in one go. Objects are ordered_json, so keys come out in the order they are added here, and
// reordering an initializer changes the output. Absent data is written as null by the or_null
// overloads instead of dropping the key, so an object of a given kind keeps the same keys.
template <typename T>
json or_null(const std::optional<T> &value)
{
	return value ? json(*value) : json(nullptr);
}

// Plain strings have no separate "absent" state, so empty stands for it and becomes null. An
// optional string goes to the template instead, where a present but empty text stays "".
json or_null(const std::string &text)
{
	return text.empty() ? json(nullptr) : json(text);
}

// The JSON type follows the alternative held: a number, a string or an array, and null for a read
// with no value. An empty list stays [] and so differs from null.
json value_json(const probe::read_value &value)
{
	return std::visit(
		[](const auto &v) -> json {
			if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
				return nullptr;
			else
				return v;
		},
		value);
}

// "string" is true for a single string and for a string list alike.
json type_json(const probe::read_type &type)
{
	return {
		{ "bits", type.bits },	       { "signed", type.is_signed },
		{ "array", type.is_array },    { "string", type.is_string || type.is_string_array },
		{ "flag", type.is_flag },      { "count", type.is_count },
		{ "phandle", type.is_phandle }
	};
}

// Starting from json::array() makes an empty list print as []; a default json would print as null.
// The same holds for the other arrays built in these functions.
json checks_json(const std::vector<probe::value_check> &checks)
{
	json out = json::array();
	for (const auto &c : checks)
		out.push_back({ { "op", c.op },
				{ "constant", c.constant },
				{ "rejects", c.rejects },
				{ "compatible", or_null(c.compatible) },
				{ "from", c.from } });
	return out;
}

// Takes the whole board's findings and keeps those whose driver index and node match this probe.
// @driver must therefore be the probe's position in board.result.drivers.
json probe_json(const probe::probe_result &probe, const std::vector<matrix::finding> &findings,
		std::size_t driver)
{
	json reads = json::array();
	for (const auto &row : probe.reads)
		reads.push_back(row_json(row));
	json found = json::array();
	for (const auto &f : findings)
		if (f.driver == driver && f.probe == probe.node)
			found.push_back(finding_json(f));
	// "bounded" is not a boolean: it carries probe.bound when the probe was bounded and null when
	// it was not.
	return { { "node", probe.node },
		 { "verdict", probe::verdict_name(probe.outcome) },
		 { "at", or_null(probe.at) },
		 { "returns", or_null(probe.returns) },
		 { "compatible", or_null(probe.compatible) },
		 { "depends_on", or_null(probe.depends_on) },
		 { "bounded", probe.bounded ? json(probe.bound) : json(nullptr) },
		 { "nothing_read", matrix::reads_nothing(probe) },
		 { "reads", std::move(reads) },
		 { "findings", std::move(found) } };
}

json summary_json(const matrix::summary &s)
{
	json reads;
	// reads starts as null and becomes an object at the first key. The index is cast to
	// read_status for its name, so s.reads must follow the enum's order.
	for (std::size_t i = 0; i < s.reads.size(); ++i)
		reads[std::string(probe::status_name(static_cast<probe::read_status>(i)))] =
			s.reads[i];
	return { { "boards", s.boards },
		 { "not_loaded", s.not_loaded },
		 { "bound", s.bound },
		 { "not_bound", s.not_bound },
		 { "probes", s.completes + s.fails + s.depends + s.declines },
		 { "completes", s.completes },
		 { "fails", s.fails },
		 { "depends", s.depends },
		 { "declines", s.declines },
		 { "nothing_read", s.nothing_read },
		 { "reads", std::move(reads) },
		 { "findings",
		   { { "error", s.errors }, { "warning", s.warnings }, { "info", s.infos } } } };
}

class json_writer final : public reporter {
public:
	void write(std::ostream &out, const matrix::matrix_result &run) const override
	{
		out << utf8_dump(run_json(run)) << '\n';
	}
};

} // namespace

json finding_json(const matrix::finding &f)
{
	return { { "kind", matrix::kind_name(f.kind) },
		 { "severity", matrix::severity_name(f.level) },
		 { "node", f.node },
		 { "property", or_null(f.property) },
		 { "from", or_null(f.from) },
		 { "source", or_null(f.source) },
		 { "message", f.message } };
}

json row_json(const probe::read_row &row)
{
	json log = json::array();
	for (const auto &line : row.log)
		log.push_back({ { "level", line.level }, { "text", line.text } });
	return { { "from", row.from },
		 { "call", row.call },
		 { "node", or_null(row.node) },
		 { "property", or_null(row.property) },
		 { "status", probe::status_name(row.status) },
		 { "value", value_json(row.value) },
		 { "result", or_null(row.result) },
		 { "log", std::move(log) },
		 { "condition", or_null(row.condition) },
		 { "reason", or_null(row.reason) },
		 { "type", type_json(row.type) },
		 { "fallback", or_null(row.fallback) },
		 { "checks", checks_json(row.checks) },
		 { "used_unset", row.used_unset },
		 { "comment", or_null(row.comment) } };
}

// Findings are split in two: those of a driver go inside the matching probe, those marked npos
// into the board's own "findings". The index d is what ties a driver to its findings.
json board_json(const matrix::checked_board &board)
{
	json drivers = json::array();
	for (std::size_t d = 0; d < board.result.drivers.size(); d++) {
		const auto &driver = board.result.drivers[d];
		json probes = json::array();
		for (const auto &probe : driver.probes)
			probes.push_back(probe_json(probe, board.findings, d));
		drivers.push_back({ { "file", driver.file },
				    { "compatibles", driver.compatibles },
				    { "not_bound", or_null(driver.not_bound) },
				    { "probes", std::move(probes) } });
	}
	json unread = json::array();
	for (const auto &f : board.findings)
		if (f.driver == matrix::finding::npos)
			unread.push_back(finding_json(f));
	json doc = { { "tree", board.result.tree },
		     { "error", or_null(board.error) },
		     { "drivers", std::move(drivers) },
		     { "findings", std::move(unread) } };
	// Added after the initializer, so it is the last key of the board's document.
	doc["summary"] = summary_json(matrix::summarize_board(board));
	return doc;
}

// Exactly one board gives the bare board document. No boards at all takes the matrix form as well,
// with "boards" as an empty array.
json run_json(const matrix::matrix_result &run)
{
	if (run.boards.size() == 1)
		return board_json(run.boards.front());
	json boards = json::array();
	for (const auto &board : run.boards)
		boards.push_back(board_json(board));
	json outliers = json::array();
	for (const auto &o : run.outliers) {
		json f = finding_json(o.found);
		// A finding does not name its board, and these stand outside the board documents, so the
		// tree's path is added as a last key.
		f["tree"] = o.board;
		outliers.push_back(std::move(f));
	}
	return { { "boards", std::move(boards) },
		 { "findings", std::move(outliers) },
		 { "errors", run.errors },
		 { "summary", summary_json(matrix::summarize(run)) } };
}

std::unique_ptr<reporter> json_reporter(const options &)
{
	return std::make_unique<json_writer>();
}

} // namespace tavik::tool::report
