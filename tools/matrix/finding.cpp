// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/finding.h"

#include "tools/matrix/findings.h"

#include <array>

namespace tavik::tool::matrix {

namespace {

// One entry per kind, in the order of finding_kind: adding a kind is its
// entry here and its detector.
constexpr std::array rules = {
	finding_rule { finding_kind::near_miss, "near miss", "near-miss",
		       "A property is written under a name close to one the driver (or the "
		       "power-supply core, on a monitored simple-battery) reads and does not "
		       "find: a '_' for '-', a vendor prefix or a leading word more or less, or "
		       "one or two edits; an error where the read fails for it.",
		       severity::warning, rule_scope::probe, false, detect_near_miss },
	finding_rule { finding_kind::width, "width", "width",
		       "A property is read with another element width than it is written with, "
		       "or as an array whose element size does not divide its length; an error "
		       "where the read is narrower and takes the top bits of the first value.",
		       severity::warning, rule_scope::probe, false, detect_width },
	finding_rule { finding_kind::sign, "sign", "sign",
		       "A value is read as unsigned that is written negative, or the reverse.",
		       severity::warning, rule_scope::probe, false, detect_sign },
	finding_rule { finding_kind::text, "text", "text",
		       "A property that is not text is read as a string.", severity::error,
		       rule_scope::probe, false, detect_text },
	finding_rule { finding_kind::unset, "unset", "unset",
		       "A read's output is used after the read failed or may fail, and nothing "
		       "set it before; an error where it fails on the board.",
		       severity::warning, rule_scope::probe, false, detect_unset },
	finding_rule { finding_kind::outlier, "outlier", "outlier",
		       "A value differs from what at least three quarters of the boards binding "
		       "the same driver set (judged from 5 such boards on).",
		       severity::warning, rule_scope::run, false, nullptr },
	finding_rule { finding_kind::unread, "unread", "unread",
		       "A property of a bound node is read by no driver of the run, nor by a "
		       "kernel core on its behalf (gpios, supplies, interrupts, pinctrl, "
		       "clocks, resets, power domains); not judged where the probe stops "
		       "early (only with --unread; on in the audit).",
		       severity::info, rule_scope::board, true, detect_unread },
};

// Checks at compile time that entry i holds the kind of value i, which rule_of() relies on when it
// indexes the table. With width and sign swapped, rules[1].kind would be 2 and the build would
// stop.
constexpr bool in_enum_order()
{
	for (std::size_t i = 0; i < rules.size(); ++i)
		if (static_cast<std::size_t>(rules[i].kind) != i)
			return false;
	return true;
}
static_assert(in_enum_order(), "the registry lists the kinds in the order of finding_kind");
// The order check alone would accept a table that lacks its last entries. unread has the value 6,
// so seven entries are required; a kind added after unread must take its place here.
static_assert(rules.size() == static_cast<std::size_t>(finding_kind::unread) + 1,
	      "every kind has its entry");

} // namespace

// The span views a constant table with static storage, so callers may keep it, and the references
// from rule_of(), for the whole run.
std::span<const finding_rule> finding_rules()
{
	return rules;
}

// Indexes without a bounds check: @kind must be one of the enumerators, not a number cast from
// input.
const finding_rule &rule_of(finding_kind kind)
{
	return rules[static_cast<std::size_t>(kind)];
}

// The view points at a string literal in the table, so it stays valid after the call.
std::string_view kind_name(finding_kind kind)
{
	return rule_of(kind).name;
}

std::string_view severity_name(severity level)
{
	switch (level) {
	case severity::error:
		return "error";
	case severity::warning:
		return "warning";
	// Leaves the switch for the return below, which also gives a value outside the enumeration a
	// name.
	case severity::info:
		break;
	}
	return "info";
}

// Builds one row per registry entry. The severity shown is the default; a detector may give a
// single finding another one. Texts are inserted unescaped, so a '|' or a line break in a rule's
// text would break its row.
std::string findings_markdown()
{
	std::string table = "| Finding | Default severity | What it finds |\n|---|---|---|\n";
	for (const auto &rule : rules)
		table += "| " + std::string(rule.name) + " | " +
			 std::string(severity_name(rule.level)) + " | " + std::string(rule.text) +
			 " |\n";
	return table;
}

// Walks the same registry as findings_markdown(), so both list the same kinds in the same order.
// An entry reads "  text (error): A property that is not text is read as a string."
std::string findings_help()
{
	std::string text = "Findings (kind, default severity):\n";
	for (const auto &rule : rules)
		text += "  " + std::string(rule.name) + " (" +
			std::string(severity_name(rule.level)) + "): " + std::string(rule.text) +
			"\n";
	return text;
}

} // namespace tavik::tool::matrix
