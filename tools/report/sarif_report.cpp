// SPDX-License-Identifier: GPL-2.0
#include "tools/report/sarif_report.h"
#include "tools/common/json_text.h"
#include "tools/report/reporter.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace tavik::tool::report {

using matrix::checked_board;
using matrix::finding;
using matrix::finding_kind;
using matrix::matrix_result;
using matrix::severity;

namespace {

using nlohmann::json;

// The rule of a failed probe, before the registry's finding kinds.
constexpr std::string_view probe_fails_id = "probe-fails";
constexpr std::string_view probe_fails_text = "The driver's probe fails on this board.";

// Index 0 of the rule list belongs to the failed probe, so a finding kind sits one past its enum
// value: a kind of value 2 gets index 3. The subtraction in rule_id() undoes this, which holds
// only while finding_rules() is in the enum's order.
std::size_t rule_index(finding_kind kind)
{
	return static_cast<std::size_t>(kind) + 1;
}

std::string_view rule_id(std::size_t index)
{
	return index == 0 ? probe_fails_id : matrix::finding_rules()[index - 1].id;
}

std::string_view sarif_level(severity level)
{
	switch (level) {
	case severity::error:
		return "error";
	case severity::warning:
		return "warning";
	// SARIF has no "info" level, so it leaves the switch and becomes "note".
	case severity::info:
		break;
	}
	return "note";
}

json artifact(const std::string &file, const path_roots &roots)
{
	json where = { { "uri", path_uri(file) } };
	if (!file.starts_with("/"))
		where["uriBaseId"] = roots.base_of(file);
	return where;
}

// A folder as a base URI: absolute, ending in '/'.
std::string base_uri(const std::filesystem::path &folder)
{
	std::string uri = path_uri(folder.string());
	return uri.ends_with("/") ? uri : uri + "/";
}

// "FILE:LINE" as a physical location; none when it is not of that form.
std::optional<json> location(const std::optional<std::string> &at, const path_roots &roots)
{
	if (!at)
		return std::nullopt;
	// The last colon splits the text, so colons in the file name survive: "a:b.c:12" gives "a:b.c"
	// and 12. A colon in first place leaves no file name and gives no location.
	const std::size_t colon = at->rfind(':');
	if (colon == std::string::npos || colon == 0)
		return std::nullopt;
	int line = 0;
	try {
		// stoi throws when no number follows the colon or it does not fit an int; both mean no
		// location, not an error of the report.
		line = std::stoi(at->substr(colon + 1));
	} catch (const std::exception &) {
		return std::nullopt;
	}
	// SARIF counts lines from 1.
	if (line < 1)
		return std::nullopt;
	return json { { "physicalLocation",
			{ { "artifactLocation", artifact(at->substr(0, colon), roots) },
			  { "region", { { "startLine", line } } } } } };
}

json result_of(std::size_t rule, std::string_view level, const std::string &message,
	       const std::optional<std::string> &from, const std::optional<std::string> &source,
	       const std::string &board, const path_roots &roots)
{
	json locations = json::array();
	// The driver's call comes first, the board's source line second. Either is skipped when it
	// yields no location, so there are zero to two entries.
	for (const auto &at : { from, source })
		if (auto loc = location(at, roots))
			locations.push_back(std::move(*loc));
	// One index gives both ruleId and ruleIndex, so the two agree as long as sarif_log() lists the
	// rules in the order rule_id() uses.
	json r = { { "ruleId", rule_id(rule) },
		   { "ruleIndex", rule },
		   { "level", level },
		   { "message", { { "text", message } } },
		   { "properties", { { "board", board } } } };
	if (!locations.empty())
		r["locations"] = std::move(locations);
	return r;
}

json finding_result(const finding &f, const std::string &board, const path_roots &roots)
{
	std::string message = f.node;
	if (f.property)
		message += " " + *f.property;
	message += ": " + f.message + " (" + board + ")";
	return result_of(rule_index(f.kind), sarif_level(f.level), message, f.from, f.source, board,
			 roots);
}

std::optional<std::string> node_source(const checked_board &board, const std::string &node)
{
	const auto it = board.node_sources.find(node);
	if (it == board.node_sources.end())
		return std::nullopt;
	return it->second;
}

} // namespace

std::string path_uri(const std::string &path)
{
	std::string out = path.starts_with("/") ? "file://" : "";
	for (const char c : path) {
		// A plain char may be negative, which isalnum() does not accept and which would print as
		// more than two hex digits. As unsigned, the UTF-8 bytes of "é" become %C3%A9.
		const auto u = static_cast<unsigned char>(c);
		if (std::isalnum(u) ||
		    std::string_view("-._~/").find(c) != std::string_view::npos) {
			out += c;
		} else {
			// Room for the percent sign, two digits and the terminating null.
			char hex[4];
			std::snprintf(hex, sizeof hex, "%%%02X", u);
			out += hex;
		}
	}
	return out;
}

json sarif_log(const matrix_result &result, const std::string &version, const path_roots &roots)
{
	// The failed probe's rule must go in first and the finding kinds after it in registry order,
	// since ruleIndex in each result is a position in this list.
	json rule_list = json::array();
	rule_list.push_back({ { "id", probe_fails_id },
			      { "shortDescription", { { "text", probe_fails_text } } } });
	for (const auto &r : matrix::finding_rules())
		rule_list.push_back(
			{ { "id", r.id },
			  { "shortDescription", { { "text", r.text } } },
			  { "defaultConfiguration", { { "level", sarif_level(r.level) } } } });
	json results = json::array();
	for (const auto &board : result.boards) {
		const std::string &tree = board.result.tree;
		for (const auto &driver : board.result.drivers)
			for (const auto &probe : driver.probes)
				if (probe.outcome == probe::verdict::fails)
					results.push_back(
						result_of(0, "error",
							  driver.file + " fails on " + tree +
								  " at " + probe.node,
							  probe.at, node_source(board, probe.node),
							  tree, roots));
		for (const auto &f : board.findings)
			results.push_back(finding_result(f, tree, roots));
	}
	// Outliers belong to the run, not to one board's findings, so each brings its own board name.
	for (const auto &o : result.outliers)
		results.push_back(finding_result(o.found, o.board, roots));
	json bases = { { "WORKDIR", { { "uri", base_uri(roots.workdir) } } } };
	if (roots.source)
		bases["SRCROOT"] = { { "uri", base_uri(*roots.source) } };
	// json::array() makes "runs" a list of one run; a bare brace list of key and value pairs would
	// become an object.
	return { { "version", "2.1.0" },
		 { "runs", json::array({ { { "tool",
					     { { "driver",
						 { { "name", "tavik" },
						   { "version", version },
						   { "rules", std::move(rule_list) } } } } },
					   { "originalUriBaseIds", std::move(bases) },
					   { "results", std::move(results) } } }) } };
}

namespace {

class sarif_writer final : public reporter {
public:
	explicit sarif_writer(const options &opts) : version_(opts.version), roots_(opts.roots) {}

	void write(std::ostream &out, const matrix_result &run) const override
	{
		out << utf8_dump(sarif_log(run, version_, roots_)) << '\n';
	}

private:
	std::string version_;
	path_roots roots_;
};

} // namespace

std::unique_ptr<reporter> sarif_reporter(const options &opts)
{
	return std::make_unique<sarif_writer>(opts);
}

} // namespace tavik::tool::report
