// SPDX-License-Identifier: GPL-2.0
//
// Every row of the shared case table on the host device tree, checked
// against everything the row expects (row_check.h).
#include "row_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using tavik::cases::host_fixture;

const host_fixture &fixture()
{
	static const host_fixture f(TAVIK_FIXTURES "/cases.dtb");
	return f;
}

class case_table : public testing::TestWithParam<unsigned int> {};

TEST_P(case_table, row)
{
	tavik::cases::expect_row(fixture(), tavik_cases[GetParam()]);
}

std::string test_name(unsigned int index, const char *row)
{
	std::string name = std::to_string(index) + "_";
	for (const char *p = row; *p; p++)
		name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	return name;
}

std::string row_name(const testing::TestParamInfo<unsigned int> &info)
{
	return test_name(info.param, tavik_cases[info.param].name);
}

INSTANTIATE_TEST_SUITE_P(rows, case_table, testing::Range(0u, tavik_case_count), row_name);

class fault_table : public testing::TestWithParam<unsigned int> {};

TEST_P(fault_table, row)
{
	tavik::cases::expect_row(fixture(), tavik_fault_cases[GetParam()]);
}

std::string fault_name(const testing::TestParamInfo<unsigned int> &info)
{
	return test_name(info.param, tavik_fault_cases[info.param].name);
}

INSTANTIATE_TEST_SUITE_P(faults, fault_table, testing::Range(0u, tavik_fault_case_count),
			 fault_name);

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
