// SPDX-License-Identifier: GPL-2.0
//
// device_tree::find_node() against what of_find_node_opts_by_path() finds.
#include "fixture.h"

namespace tavik::host::test {
namespace {

TEST(HostTreePath, FindsWhatTheKernelsPathLookupFinds)
{
	const device_tree tree = device_tree::from_file(fixture_path("paths.dtb"));
	struct row {
		const char *path;
		const char *found; // nullptr: nothing
	} const rows[] = {
		{ "/", "" },
		{ "/soc/uart@100", "/soc/uart@100" },
		{ "/soc/uart", nullptr }, // whole names, unit address included
		{ "/soc/", nullptr },
		{ "//soc", nullptr },
		{ "serial0", "/soc/uart@100" },
		{ "serial0/child", "/soc/uart@100/child" },
		{ "serial0/", nullptr },
		{ "serial0/none", nullptr },
		{ "soc/uart@200", "/soc/uart@200" },
		{ "serial", nullptr }, // whole alias names
		{ "serial1", nullptr },
		{ "console", "/soc/uart@100" }, // an alias naming another alias
		{ "with-options", "/soc/uart@200" },
		// ":options" end the path; what follows is not walked.
		{ "serial0:115200n8", "/soc/uart@100" },
		{ "serial0/child:opt", "/soc/uart@100/child" },
		{ "/soc/uart@100:opt/child", "/soc/uart@100" },
		{ "/soc:uart@100", "/soc" },
		{ "/:opt", nullptr }, // only "/" itself is the root
		{ "dangling", nullptr },
		// The kernel recurses on these until its stack overflows.
		{ "loop", nullptr },
		{ "ping", nullptr },
		{ "", nullptr },
	};
	for (const auto &r : rows) {
		const device_node *np = tree.find_node(r.path);
		if (r.found)
			EXPECT_EQ(node_path(np), r.found) << '"' << r.path << '"';
		else
			EXPECT_EQ(np, nullptr) << '"' << r.path << "\" found " << node_path(np);
	}
}

TEST(HostTreePath, NoAliasesNodeMeansNoAliases)
{
	EXPECT_EQ(fixture_tree().find_node("soc"), nullptr);
}

} // namespace
} // namespace tavik::host::test
