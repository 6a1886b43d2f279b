// SPDX-License-Identifier: GPL-2.0
//
// What finding a plan's nodes costs: "match:x/child" over a tree of groups
// of bound nodes, each with the child, for growing trees.  Each bound node's
// child is looked for among its own children, so the time grows with the
// tree (benchmark's BigO line says how).
#include "tools/check/targets.h"

#include <benchmark/benchmark.h>
#include <libfdt.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A root with @groups nodes "g<i>", each holding 100 nodes compatible "x"
// with a child "child": 202 nodes a group.
tavik::host::device_tree bound_tree(int groups)
{
	std::vector<std::uint8_t> blob(static_cast<std::size_t>(groups) * 100 * 160 + 4096);
	void *fdt = blob.data();
	fdt_create(fdt, static_cast<int>(blob.size()));
	fdt_finish_reservemap(fdt);
	fdt_begin_node(fdt, "");
	for (int g = 0; g < groups; g++) {
		fdt_begin_node(fdt, ("g" + std::to_string(g)).c_str());
		for (int n = 0; n < 100; n++) {
			fdt_begin_node(fdt, ("n" + std::to_string(n)).c_str());
			fdt_property_string(fdt, "compatible", "x");
			fdt_begin_node(fdt, "child");
			fdt_end_node(fdt);
			fdt_end_node(fdt);
		}
		fdt_end_node(fdt);
	}
	fdt_end_node(fdt);
	if (fdt_finish(fdt) != 0)
		throw std::runtime_error("bench tree: blob too small");
	blob.resize(fdt_totalsize(fdt));
	return tavik::host::device_tree::from_blob(std::move(blob));
}

void match_child(benchmark::State &state)
{
	const tavik::host::device_tree tree = bound_tree(static_cast<int>(state.range(0)));
	for (auto _ : state)
		benchmark::DoNotOptimize(tavik::tool::by_node_targets(tree, "match:x/child"));
	state.SetComplexityN(static_cast<std::int64_t>(tree.nodes().size()));
}

} // namespace

// 10 groups: 2,021 nodes; 100 groups: 20,201 nodes.
BENCHMARK(match_child)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
