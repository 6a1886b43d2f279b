// SPDX-License-Identifier: GPL-2.0
//
// The finding kinds' registry is the one place a kind is described: the
// names, the SARIF rules, --help and the table of docs/output.md all come from
// it.
#include "tools/matrix/finding.h"
#include "tools/report/sarif_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

using namespace tavik::tool::matrix;

// Checks that the registry of finding kinds is consistent in itself and agrees with the table in
// docs/output.md and the rules of the SARIF log. documented_table() cuts out the text between the
// two markers, and the comparison is exact, white space included. When the file does not open, a
// marker is absent or the two are swapped, it returns a fixed phrase, so the comparison fails.
std::string documented_table()
{
	std::ifstream in(std::string(TAVIK_SOURCE_DIR) + "/docs/output.md");
	std::stringstream text;
	text << in.rdbuf();
	const std::string doc = text.str();
	const std::string begin = "<!-- finding kinds -->\n", end = "<!-- end of finding kinds -->";
	const std::size_t from = doc.find(begin), to = doc.find(end);
	if (from == std::string::npos || to == std::string::npos || to < from)
		return "(no finding kinds section)";
	return doc.substr(from + begin.size(), to - from - begin.size());
}

TEST(FindingRegistry, DocumentedTableIsTheRegistrys)
{
	EXPECT_EQ(documented_table(), findings_markdown())
		<< "docs/output.md's table between the finding kinds markers should read:\n"
		<< findings_markdown();
}

TEST(FindingRegistry, EachKindHasOneEntryAndItsSarifRule)
{
	std::set<std::string_view> names, ids;
	for (const auto &rule : finding_rules()) {
		// Compares addresses: two entries for one kind could not both pass.
		EXPECT_EQ(&rule_of(rule.kind), &rule);
		EXPECT_EQ(kind_name(rule.kind), rule.name);
		EXPECT_TRUE(names.insert(rule.name).second) << rule.name;
		EXPECT_TRUE(ids.insert(rule.id).second) << rule.id;
		// Kinds of run scope have no detect function; the others must have one.
		EXPECT_EQ(rule.detect == nullptr, rule.scope == rule_scope::run) << rule.name;
		EXPECT_NE(findings_help().find(std::string(rule.name) + " ("), std::string::npos);
	}
	const auto log = tavik::tool::report::sarif_log({}, "1.0");
	const auto &sarif_rules = log["runs"][0]["tool"]["driver"]["rules"];
	ASSERT_EQ(sarif_rules.size(), finding_rules().size() + 1); // and probe-fails
	for (const auto &rule : finding_rules()) {
		// The kind's number is the index, one further on because probe-fails comes first: kind 0
		// is at 1.
		const auto &entry = sarif_rules[static_cast<std::size_t>(rule.kind) + 1];
		EXPECT_EQ(entry["id"], rule.id);
		EXPECT_EQ(entry["shortDescription"]["text"], rule.text);
	}
}

} // namespace
