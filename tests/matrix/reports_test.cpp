// SPDX-License-Identifier: GPL-2.0
//
// The matrix's reports over a hand-made run: the table's order and its
// not-bound line, the JSON document's shape, JUnit's cases and failures, and
// SARIF's two locations per finding.  The files' validity against their
// formats is checked by real parsers in CI.
#include "tools/matrix/matrix_summary.h"
#include "tools/report/json_report.h"
#include "tools/report/junit_report.h"
#include "tools/report/reporter.h"
#include "tools/report/sarif_report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace tavik::tool::matrix;
using namespace tavik::tool::report;
namespace probe = tavik::tool::probe;

// Writes one hand-made run through the table, JSON, JUnit and SARIF reports and looks for the
// parts that matter in each. board() makes a board with one driver, bound or not, and run() puts
// four of them together with one near miss, so the expected counts in the tests follow from run().
// table_of() goes through make_reporter() as text; the other tests call their writers directly.
std::string table_of(const matrix_result &run, bool all = false)
{
	std::ostringstream out;
	options opts;
	opts.all = all;
	make_reporter("table", opts)->write(out, run);
	return out.str();
}

// Without a verdict the driver gets a reason for not being bound and no probe.
checked_board board(const std::string &tree, std::optional<probe::verdict> outcome)
{
	checked_board b;
	b.result.tree = tree;
	probe::driver_result driver;
	driver.file = "drivers/gauge.c";
	driver.compatibles = { "acme,gauge" };
	if (outcome) {
		probe::probe_result p;
		p.node = "/i2c/gauge@36";
		p.outcome = *outcome;
		// Only a failed probe has a place and an error code; for the others both stay unset.
		if (*outcome == probe::verdict::fails) {
			p.at = "drivers/gauge.c:120";
			p.returns = -22;
		}
		probe::read_row row;
		row.from = "drivers/gauge.c:118";
		row.call = "of_property_read_u32";
		row.node = p.node;
		// Holds what XML must escape and a control byte it cannot hold even escaped.
		row.property = "acme,<rsense>&\x01";
		row.status = probe::read_status::failed;
		row.result = -22;
		p.reads.push_back(row);
		driver.probes.push_back(std::move(p));
	} else {
		driver.not_bound = "no enabled node is compatible with acme,gauge";
	}
	b.result.drivers.push_back(std::move(driver));
	return b;
}

// One board completes, one fails and two are not bound: 2 bound, 2 not bound and 1 failure in the
// counts below.
matrix_result run()
{
	matrix_result r;
	r.boards.push_back(board("boards/a.dts", probe::verdict::completes));
	r.boards.push_back(board("boards/b.dts", probe::verdict::fails));
	r.boards.push_back(board("boards/c.dts", std::nullopt));
	r.boards.push_back(board("boards/d.dts", std::nullopt));
	finding f;
	f.kind = finding_kind::near_miss;
	f.node = "/i2c/gauge@36";
	f.property = "rsense";
	f.from = "drivers/gauge.c:118";
	// The space in the path is there for the URI check of the SARIF test.
	f.source = "boards/b dir/b.dtsi:7";
	f.message = "'rsense' is written where the driver reads 'acme,rsense'";
	// The driver's index and the probe's node tie the finding to its place among the results.
	f.driver = 0;
	f.probe = "/i2c/gauge@36";
	r.boards[1].findings.push_back(f);
	return r;
}

// The board that completes comes first in run(), so the table has to reorder them.
TEST(MatrixReports, TableListsFailuresFirstAndCountsNotBoundOnOneLine)
{
	const std::string text = table_of(run());
	const auto fails = text.find("fails at drivers/gauge.c:120 (-22)");
	const auto completes = text.find("completes");
	ASSERT_NE(fails, std::string::npos) << text;
	EXPECT_LT(fails, completes) << text;
	EXPECT_NE(text.find("warning near miss"), std::string::npos) << text;
	EXPECT_NE(text.find("drivers/gauge.c: not bound on 2 boards\n"), std::string::npos) << text;
	EXPECT_EQ(text.find("boards/c.dts"), std::string::npos) << "listed only with --all";
	const std::string all = table_of(run(), true);
	EXPECT_NE(all.find("boards/c.dts: no enabled node"), std::string::npos) << all;
	// With default options, for a run that holds a failed probe and a warning.
	EXPECT_EQ(exit_status(run(), {}), 1);
}

TEST(MatrixReports, JsonHasOneDocumentPerBoardWithFindingsBesideTheProbe)
{
	const auto doc = run_json(run());
	ASSERT_EQ(doc["boards"].size(), 4u);
	const auto &b = doc["boards"][1];
	EXPECT_EQ(b["tree"], "boards/b.dts");
	const auto &p = b["drivers"][0]["probes"][0];
	EXPECT_EQ(p["verdict"], "fails");
	EXPECT_EQ(p["at"], "drivers/gauge.c:120");
	EXPECT_EQ(p["returns"], -22);
	EXPECT_EQ(p["reads"][0]["status"], "failed");
	// A failed read has its value written as null.
	EXPECT_EQ(p["reads"][0]["value"], nullptr);
	ASSERT_EQ(p["findings"].size(), 1u);
	EXPECT_EQ(p["findings"][0]["kind"], "near miss");
	EXPECT_EQ(p["findings"][0]["source"], "boards/b dir/b.dtsi:7");
	EXPECT_TRUE(doc["boards"][0]["drivers"][0]["probes"][0]["findings"].empty());
	EXPECT_EQ(doc["boards"][2]["drivers"][0]["not_bound"],
		  "no enabled node is compatible with acme,gauge");
	EXPECT_EQ(doc["summary"]["bound"], 2);
	EXPECT_EQ(doc["summary"]["not_bound"], 2);
	EXPECT_EQ(doc["summary"]["fails"], 1);
}

TEST(MatrixReports, JunitHasACasePerBoundNodeAndAFailurePerFailedProbe)
{
	std::ostringstream out;
	write_junit(out, run());
	const std::string xml = out.str();
	// The two boards that are not bound make no test case, and the near miss adds no failure.
	EXPECT_NE(xml.find("<testsuites name=\"tavik check\" tests=\"2\" failures=\"1\""),
		  std::string::npos)
		<< xml;
	EXPECT_NE(xml.find("name=\"boards/b.dts /i2c/gauge@36\""), std::string::npos) << xml;
	EXPECT_NE(xml.find("<failure message=\"fails at drivers/gauge.c:120, returns -22\""),
		  std::string::npos)
		<< xml;
	// Looks for the four characters \x01 as text; the check after it makes sure that the byte
	// itself is gone.
	EXPECT_NE(xml.find("acme,&lt;rsense&gt;&amp;\\x01"), std::string::npos)
		<< "escaped, and no control character XML cannot hold";
	EXPECT_EQ(xml.find('\x01'), std::string::npos);
}

TEST(MatrixReports, SarifLocatesEachFindingAtTheCallAndTheBoardLine)
{
	const auto log = sarif_log(run(), "1.0");
	EXPECT_EQ(log["version"], "2.1.0");
	const auto &results = log["runs"][0]["results"];
	ASSERT_EQ(results.size(), 2u); // the failed probe, the near miss
	const auto &miss = results[1];
	EXPECT_EQ(miss["ruleId"], "near-miss");
	EXPECT_EQ(miss["level"], "warning");
	const auto &rules = log["runs"][0]["tool"]["driver"]["rules"];
	// Goes through the index, as a SARIF reader does: it has to point at the rule that ruleId
	// names.
	EXPECT_EQ(rules[miss["ruleIndex"].get<std::size_t>()]["id"], "near-miss");
	ASSERT_EQ(miss["locations"].size(), 2u);
	// The driver's call comes first, split from "drivers/gauge.c:118" into path and line.
	const auto &call = miss["locations"][0]["physicalLocation"];
	EXPECT_EQ(call["artifactLocation"]["uri"], "drivers/gauge.c");
	EXPECT_EQ(call["region"]["startLine"], 118);
	const auto &board_line = miss["locations"][1]["physicalLocation"];
	// The space is encoded and the slash kept; a relative path gets no scheme, while the absolute
	// one below becomes a file URI.
	EXPECT_EQ(board_line["artifactLocation"]["uri"], "boards/b%20dir/b.dtsi");
	EXPECT_EQ(board_line["region"]["startLine"], 7);
	EXPECT_EQ(path_uri("/abs/x y.dts"), "file:///abs/x%20y.dts");
}

} // namespace
