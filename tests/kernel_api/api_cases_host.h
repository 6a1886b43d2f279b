// SPDX-License-Identifier: GPL-2.0
//
// The kernel API case table on the host: the fixture tree made live, the
// runner's environment, and the checks every way of running a row shares.
#pragma once

#include "api_runner.h"
#include "host/device_tree.h"
#include "host/kernel_api/linux_of.h"
#include "host/kernel_log.h"
#include "host/test_hooks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace tavik::kapi_test {

// The fixture, loaded once and live for the whole test program.
inline const host::device_tree &fixture_tree()
{
	static const host::device_tree tree =
		host::device_tree::from_file(TAVIK_FIXTURES "/kernel_api.dtb");
	static const host::live_tree live(tree);
	return tree;
}

inline struct device_node *find_node(const char *path)
{
	fixture_tree();
	return of_find_node_by_path(path);
}

inline void node_path(const struct device_node *np, char *buf, unsigned int size)
{
	std::snprintf(buf, size, "%s", host::node_path(np).c_str());
}

inline const kapi_env fwnode_env = { find_node, node_path, 0 };
inline const kapi_env device_env = { find_node, node_path, 1 };

using refcounts = std::vector<int>;

inline refcounts node_refcounts()
{
	refcounts counts;
	for (const device_node *np : fixture_tree().nodes())
		counts.push_back(host::node_refcount(np));
	return counts;
}

// What a row stores: the leading elements or pointers, nothing after them.
inline void expect_stored(const kapi_case &c, const kapi_outcome &o)
{
	EXPECT_EQ(o.stored, c.stored);
	for (unsigned int i = 0; i < c.stored && i < o.stored && i < KAPI_SLOTS; i++) {
		if (c.strs[i]) {
			EXPECT_STREQ(o.strs[i], c.strs[i]) << "string " << i;
		} else {
			EXPECT_EQ(o.data[i], c.data[i]) << "element " << i;
		}
	}
	EXPECT_EQ(o.clobbered, 0u) << "bytes stored past the expected elements";
}

inline std::string row_name(const testing::TestParamInfo<unsigned int> &info)
{
	std::string name = std::to_string(info.param) + "_";
	for (const char *p = kapi_cases[info.param].name; *p; p++)
		name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
	return name;
}

} // namespace tavik::kapi_test
