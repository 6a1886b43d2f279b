// SPDX-License-Identifier: GPL-2.0
//
// A finding: something a board and a driver do together that is likely a
// fault although every read may succeed, with a kind, a severity and one line.
// Each kind is one entry of the registry (finding_rules()): its name in JSON
// and tables, its SARIF rule, its text for --help and docs/output.md, its
// default severity and its detector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavik::tool::matrix {

enum class finding_kind : std::uint8_t {
	near_miss,
	width,
	sign,
	text,
	unset,
	outlier,
	unread
};
enum class severity : std::uint8_t {
	error,
	warning,
	info
};

struct finding {
	finding_kind kind = finding_kind::near_miss;
	severity level = severity::warning;
	std::string node;
	std::optional<std::string> property;
	std::optional<std::string> from;   // "FILE:LINE" of the driver's read
	std::optional<std::string> source; // "FILE:LINE" in the board's sources
	std::string message;
	// The probe it belongs to: the driver's index in the board's result and
	// the bound node; npos for a board-level finding (unread).
	std::size_t driver = npos;
	std::string probe;

	static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

struct board_view;
struct detector_input;

// What a detector looks at: one bound probe of a board (probe rules), or the
// whole board (board rules); the run's outliers are judged over every board
// at once instead (run rules, see outlier_findings()).
enum class rule_scope : std::uint8_t {
	probe,
	board,
	run
};

struct finding_rule {
	finding_kind kind;
	std::string_view name; // as JSON and the tables name it: "near miss"
	std::string_view id;   // SARIF's ruleId: "near-miss"
	std::string_view text; // one sentence: SARIF's rule, --help, docs/output.md
	severity level;	       // the severity a finding of the kind gets by default
	rule_scope scope;
	bool opt_in; // judged only when asked (--unread)
	// Appends what it finds; none for run rules.
	void (*detect)(const detector_input &in);
};

// Every kind, in the order of finding_kind.
std::span<const finding_rule> finding_rules();
const finding_rule &rule_of(finding_kind kind);

// "near miss", "width", ..., as the JSON document names the kinds.
std::string_view kind_name(finding_kind kind);
// "error", "warning", "info".
std::string_view severity_name(severity level);

// The kinds as a Markdown table (kind, severity, what it finds), as
// docs/output.md shows them.
std::string findings_markdown();
// The kinds as --help lists them, one paragraph each.
std::string findings_help();

} // namespace tavik::tool::matrix
