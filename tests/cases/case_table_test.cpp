// SPDX-License-Identifier: GPL-2.0
//
// Every row of the shared case table on the host device tree: the result,
// every inspected buffer element, the string slot, the exact log records
// (all at level 3), and every node's reference count left where it was.
#include "host_env.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using tavik::cases::host_fixture;

const host_fixture &fixture()
{
	static const host_fixture f(TAVIK_FIXTURES "/cases.dtb");
	return f;
}

std::map<const device_node *, int> refcounts()
{
	std::map<const device_node *, int> counts;
	for (const device_node *np : fixture().tree().nodes())
		counts[np] = tavik::host::node_refcount(np);
	return counts;
}

class case_table : public testing::TestWithParam<unsigned int> {};

TEST_P(case_table, row)
{
	const tavik_case &c = tavik_cases[GetParam()];
	SCOPED_TRACE(std::string(tavik_case_function(&c)) + ": " + c.name);

	const auto refs_before = refcounts();
	tavik::host::clear_log();
	tavik_case_outcome o {};
	tavik_run_case(&c, &fixture().env(), &o);
	const auto records = tavik::host::take_log();

	ASSERT_FALSE(o.node_missing) << c.where;
	EXPECT_EQ(o.result, c.result);
	for (unsigned int i = 0; i < tavik_case_slots(&c); i++) {
		EXPECT_EQ(o.data[i], c.data[i]) << "element " << i;
	}
	if (tavik_case_has_out(&c)) {
		ASSERT_EQ(o.out_written != 0, c.out != nullptr);
		if (c.out) {
			EXPECT_STREQ(o.out, c.out);
		}
	}

	std::vector<std::string> expected;
	for (const char *line : c.log) {
		if (line)
			expected.emplace_back(line);
	}
	std::vector<std::string> logged;
	for (const auto &record : records) {
		EXPECT_EQ(record.level, 3) << record.text;
		logged.push_back(record.text);
	}
	EXPECT_EQ(logged, expected);
	EXPECT_EQ(refcounts(), refs_before) << "node references left unbalanced";
	EXPECT_EQ(tavik::host::log_mask(), TAVIK_CASE_INITIAL_LEVEL);
}

std::string row_name(const testing::TestParamInfo<unsigned int> &info)
{
	std::string name = std::to_string(info.param) + "_";
	for (const char *p = tavik_cases[info.param].name; *p; p++)
		name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	return name;
}

INSTANTIATE_TEST_SUITE_P(rows, case_table, testing::Range(0u, tavik_case_count), row_name);

// A row's transcript carries what the in-kernel run compares: the runner's
// lines around the records the call wrote.
TEST(case_transcript, interleaves_log_records)
{
	unsigned int index = 0;
	while (index < tavik_case_count &&
	       std::string(tavik_cases[index].name) != "u32 count of a length not a multiple of 4")
		index++;
	ASSERT_LT(index, tavik_case_count);

	const auto lines = fixture().transcript(index);
	const std::vector<std::string> expected = {
		"<6>tavik-test: case " + std::to_string(index) +
			" u32 count of a length not a multiple of 4",
		"<3>OF: size of odd-length in node /tavik-test/numbers is not a multiple of 4",
		"<3>[E/tavik] drv: prop odd-length length read fail",
		"<6>tavik-test: result -22",
	};
	EXPECT_EQ(lines, expected);
}

} // namespace
