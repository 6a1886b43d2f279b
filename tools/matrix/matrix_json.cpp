// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/matrix_json.h"

#include "tools/matrix/matrix_summary.h"

namespace tavik::tool::matrix {

namespace {

using nlohmann::json;

// Builds the JSON tree of a run from the inside out: matrix_json() calls board_json() for each
// board, which calls probe_json() for each probe, which calls row_json() for each read. Missing
// optional values become null through or_null(), so an object keeps the same keys whatever the
// data. Each level selects the findings that belong to it, by driver index and node for a probe
// and by finding::npos for the board, while outliers stay at the top. The counts come from the
// summary functions and are not added up here.
template <typename T>
json or_null(const std::optional<T> &value)
{
	return value ? json(*value) : json(nullptr);
}

// The branch is chosen at compile time for each alternative of the variant: the empty one gives
// null, the others use the library's own conversion and keep their JSON type.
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

// @findings is the whole board's list and @driver the index of the probe's driver in that board,
// the same index the findings carry.
json probe_json(const probe::probe_result &probe, const std::vector<finding> &findings,
		std::size_t driver)
{
	// Starting from json::array() makes a probe without reads give [], where a default json would
	// give null.
	json reads = json::array();
	for (const auto &row : probe.reads)
		reads.push_back(row_json(row));
	json found = json::array();
	for (const auto &f : findings)
		if (f.driver == driver && f.probe == probe.node)
			found.push_back(finding_json(f));
	return { { "node", probe.node },
		 { "verdict", verdict_name(probe.outcome) },
		 { "at", or_null(probe.at) },
		 { "returns", or_null(probe.returns) },
		 { "compatible", probe.compatible },
		 { "bounded", probe.bounded },
		 { "reads", std::move(reads) },
		 { "findings", std::move(found) } };
}

json summary_json(const summary &s)
{
	return { { "boards", s.boards },
		 { "not_loaded", s.not_loaded },
		 { "bound", s.bound },
		 { "not_bound", s.not_bound },
		 { "completes", s.completes },
		 { "fails", s.fails },
		 { "depends", s.depends },
		 { "findings",
		   { { "error", s.errors }, { "warning", s.warnings }, { "info", s.infos } } } };
}

} // namespace

// The switch has no default, so a compiler can warn when an enumerator is added. The last status
// leaves the switch and shares the final return, which also covers a value outside the
// enumeration. The words appear in the JUnit text too, so a change here shows in both outputs.
std::string_view status_name(probe::read_status status)
{
	switch (status) {
	case probe::read_status::ok:
		return "ok";
	case probe::read_status::fallback:
		return "fallback";
	case probe::read_status::failed:
		return "failed";
	case probe::read_status::not_reached:
		return "not reached";
	case probe::read_status::not_evaluated:
		break;
	}
	return "not evaluated";
}

std::string_view verdict_name(probe::verdict outcome)
{
	switch (outcome) {
	case probe::verdict::completes:
		return "completes";
	case probe::verdict::fails:
		return "fails";
	case probe::verdict::depends:
		break;
	}
	return "depends";
}

json finding_json(const finding &f)
{
	return { { "kind", kind_name(f.kind) },
		 { "severity", severity_name(f.level) },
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
		 { "status", status_name(row.status) },
		 { "value", value_json(row.value) },
		 { "result", or_null(row.result) },
		 { "log", std::move(log) },
		 { "condition", or_null(row.condition) },
		 { "reason", or_null(row.reason) } };
}

// A board that failed to load still gives a full document: "error" is set, "drivers" is empty and
// the summary counts it as not loaded.
json board_json(const checked_board &board)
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
	// Selected by the missing driver index alone, whatever the kind of finding; those with an
	// index are placed by probe_json().
	json unread = json::array();
	for (const auto &f : board.findings)
		if (f.driver == finding::npos)
			unread.push_back(finding_json(f));
	json doc = { { "tree", board.result.tree },
		     { "error", or_null(board.error) },
		     { "drivers", std::move(drivers) },
		     { "findings", std::move(unread) } };
	doc["summary"] = summary_json(summarize_board(board));
	return doc;
}

json matrix_json(const matrix_result &result)
{
	json boards = json::array();
	for (const auto &board : result.boards)
		boards.push_back(board_json(board));
	json outliers = json::array();
	for (const auto &o : result.outliers) {
		// A finding does not say which board it is about, so the tree is added to its object here;
		// inside a board's document the surrounding "tree" already tells.
		json f = finding_json(o.found);
		f["tree"] = o.board;
		outliers.push_back(std::move(f));
	}
	// The top "findings" holds outliers alone, but the summary beside it counts the boards'
	// findings as well, so its numbers can be larger than this list.
	return { { "boards", std::move(boards) },
		 { "findings", std::move(outliers) },
		 { "errors", result.errors },
		 { "summary", summary_json(summarize(result)) } };
}

} // namespace tavik::tool::matrix
