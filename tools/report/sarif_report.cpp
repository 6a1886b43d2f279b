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

struct rule {
	std::string_view id, text;
};

constexpr std::array rules = {
	rule { "probe-fails", "The driver's probe fails on this board." },
	rule { "near-miss", "A property is written under a name close to one the driver reads and "
			    "does not find." },
	rule { "width", "A property is read with another element width than it is written with." },
	rule { "sign", "A value is read as unsigned that is written negative, or the reverse." },
	rule { "text", "A property that is not text is read as a string." },
	rule { "unset", "A read's output is used after the read failed or may fail, and nothing "
			"set it before." },
	rule { "outlier", "A value differs from what most boards binding the same driver set." },
	rule { "unread", "A property of a bound node is read by no driver of the run." },
};

std::size_t rule_index(finding_kind kind)
{
	return static_cast<std::size_t>(kind) + 1;
}

std::string_view sarif_level(severity level)
{
	switch (level) {
	case severity::error:
		return "error";
	case severity::warning:
		return "warning";
	case severity::info:
		break;
	}
	return "note";
}

// "FILE:LINE" as a physical location; none when it is not of that form.
std::optional<json> location(const std::optional<std::string> &at)
{
	if (!at)
		return std::nullopt;
	const std::size_t colon = at->rfind(':');
	if (colon == std::string::npos || colon == 0)
		return std::nullopt;
	int line = 0;
	try {
		line = std::stoi(at->substr(colon + 1));
	} catch (const std::exception &) {
		return std::nullopt;
	}
	if (line < 1)
		return std::nullopt;
	return json { { "physicalLocation",
			{ { "artifactLocation", { { "uri", path_uri(at->substr(0, colon)) } } },
			  { "region", { { "startLine", line } } } } } };
}

json result_of(std::size_t rule, std::string_view level, const std::string &message,
	       const std::optional<std::string> &from, const std::optional<std::string> &source,
	       const std::string &board)
{
	json locations = json::array();
	for (const auto &at : { from, source })
		if (auto loc = location(at))
			locations.push_back(std::move(*loc));
	json r = { { "ruleId", rules[rule].id },
		   { "ruleIndex", rule },
		   { "level", level },
		   { "message", { { "text", message } } },
		   { "properties", { { "board", board } } } };
	if (!locations.empty())
		r["locations"] = std::move(locations);
	return r;
}

json finding_result(const finding &f, const std::string &board)
{
	std::string message = f.node;
	if (f.property)
		message += " " + *f.property;
	message += ": " + f.message + " (" + board + ")";
	return result_of(rule_index(f.kind), sarif_level(f.level), message, f.from, f.source,
			 board);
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
		const auto u = static_cast<unsigned char>(c);
		if (std::isalnum(u) ||
		    std::string_view("-._~/").find(c) != std::string_view::npos) {
			out += c;
		} else {
			char hex[4];
			std::snprintf(hex, sizeof hex, "%%%02X", u);
			out += hex;
		}
	}
	return out;
}

json sarif_log(const matrix_result &result, const std::string &version)
{
	json rule_list = json::array();
	for (const auto &r : rules)
		rule_list.push_back(
			{ { "id", r.id }, { "shortDescription", { { "text", r.text } } } });
	json results = json::array();
	for (const auto &board : result.boards) {
		const std::string &tree = board.result.tree;
		for (const auto &driver : board.result.drivers)
			for (const auto &probe : driver.probes)
				if (probe.outcome == probe::verdict::fails)
					results.push_back(result_of(
						0, "error",
						driver.file + " fails on " + tree + " at " +
							probe.node,
						probe.at, node_source(board, probe.node), tree));
		for (const auto &f : board.findings)
			results.push_back(finding_result(f, tree));
	}
	for (const auto &o : result.outliers)
		results.push_back(finding_result(o.found, o.board));
	return { { "version", "2.1.0" },
		 { "runs", json::array({ { { "tool",
					     { { "driver",
						 { { "name", "tavik" },
						   { "version", version },
						   { "rules", std::move(rule_list) } } } } },
					   { "results", std::move(results) } } }) } };
}

namespace {

class sarif_writer final : public reporter {
public:
	explicit sarif_writer(std::string version) : version_(std::move(version)) {}

	void write(std::ostream &out, const matrix_result &run) const override
	{
		out << utf8_dump(sarif_log(run, version_)) << '\n';
	}

private:
	std::string version_;
};

} // namespace

std::unique_ptr<reporter> sarif_reporter(const options &opts)
{
	return std::make_unique<sarif_writer>(opts.version);
}

} // namespace tavik::tool::report
