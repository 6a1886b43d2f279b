// SPDX-License-Identifier: GPL-2.0
//
// Every row of the kernel API case table on the host tree, through the
// host's functions of the kernel's names: the result, every byte of the
// buffer, the strings stored, the node handed back, the exact log records,
// and every node's reference count left as it was.  A fwnode_ row runs a
// second time through its device_ form, which must give the same.
#include "api_cases_host.h"

#include <gtest/gtest.h>

namespace tavik::kapi_test {
namespace {

class api_case : public testing::TestWithParam<unsigned int> {};

void expect_row(const kapi_case &c, bool device_form)
{
	const refcounts before = node_refcounts();
	host::clear_log();
	kapi_outcome o {};
	kapi_run(&c, device_form ? &device_env : &fwnode_env, &o);
	const std::vector<host::log_record> log = host::take_log();

	SCOPED_TRACE(std::string(device_form ? kapi_device_name(c.fn) : kapi_fn_name(c.fn)) + ": " +
		     c.name);
	ASSERT_FALSE(o.node_missing) << "a node of the row is not in the fixture";
	ASSERT_FALSE(o.unsupported);
	EXPECT_EQ(o.result, c.result);
	expect_stored(c, o);
	EXPECT_EQ(std::string(o.found), c.found ? c.found : "");
	ASSERT_EQ(log.size(), c.log ? 1u : 0u);
	if (c.log) {
		EXPECT_EQ(log[0].level, 3);
		EXPECT_EQ(log[0].text, c.log);
	}
	EXPECT_EQ(node_refcounts(), before) << "a reference count changed";
}

TEST_P(api_case, row)
{
	const kapi_case &c = kapi_cases[GetParam()];
	expect_row(c, false);
	if (kapi_device_name(c.fn))
		expect_row(c, true);
}

INSTANTIATE_TEST_SUITE_P(rows, api_case, testing::Range(0u, kapi_case_count), row_name);

} // namespace
} // namespace tavik::kapi_test
