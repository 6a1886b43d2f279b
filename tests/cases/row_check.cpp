// SPDX-License-Identifier: GPL-2.0
#include "row_check.h"
#include "host/kernel_log.h"
#include "host/test_hooks.h"
#include "src/log/log_tag.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tavik::cases {
namespace {

// Snapshots the count of each node in the tree, so that comparing two maps shows a reference kept
// or dropped on any node, not just the row's own.
std::map<const device_node *, int> refcounts(const host_fixture &fixture)
{
	std::map<const device_node *, int> counts;
	for (const device_node *np : fixture.tree().nodes())
		counts[np] = host::node_refcount(np);
	return counts;
}

std::vector<std::string> expected_log(const tavik_case &c)
{
	std::vector<std::string> lines;
	for (const char *line : c.log) {
		// Unused slots are null; a row that names no record therefore expects an empty log.
		if (line)
			lines.emplace_back(line);
	}
	return lines;
}

void expect_log(const tavik_case &c, const std::vector<host::log_record> &records)
{
	std::vector<std::string> logged;
	for (const auto &record : records) {
		EXPECT_EQ(record.level, 3) << record.text;
		logged.push_back(record.text);
	}
	EXPECT_EQ(logged, expected_log(c));
}

} // namespace

void expect_row(const host_fixture &fixture, const tavik_case &c)
{
	SCOPED_TRACE(std::string(tavik_case_function(&c)) + ": " + c.name);

	const auto refs_before = refcounts(fixture);
	host::clear_log();
	// Set right before the run, as the number counts from the reader's first call; 0 fails none.
	host::fail_service_call(c.fail_call);
	const unsigned long calls_before = host::service_calls();
	tavik_case_outcome o {};
	tavik_run_case(&c, &fixture.env(), &o);
	const unsigned long calls = host::service_calls() - calls_before;
	// Disarms a failure the row never reached, such as fail_call 8 on a reader that makes 7 calls,
	// before it can hit a later row.
	host::fail_service_call(0);
	const auto records = host::take_log();

	ASSERT_FALSE(o.node_missing) << c.where;
	EXPECT_EQ(o.result, c.result);
	for (unsigned int i = 0; i < tavik_case_slots(&c); i++) {
		// Elements the call left alone must still hold the fill: a string array failing at string
		// 1 gives 10, then 0xa5a5a5a5 twice.
		EXPECT_EQ(o.data[i], c.data[i]) << "element " << i;
	}
	if (tavik_case_has_out(&c)) {
		// Stops here on a mismatch, because an unwritten slot still points at the runner's
		// placeholder text.
		ASSERT_EQ(o.out_written != 0, c.out != nullptr);
		if (c.out) {
			EXPECT_STREQ(o.out, c.out);
		}
	}
	expect_log(c, records);
	if (c.check_calls) {
		EXPECT_EQ(calls, c.calls) << "device-tree and kstrtoint calls";
	}
	EXPECT_EQ(refcounts(fixture), refs_before) << "node references left unbalanced";
	EXPECT_EQ(tavik_log_mask(), TAVIK_LOG_DEFAULT_MASK);
}

} // namespace tavik::cases
