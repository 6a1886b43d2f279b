// SPDX-License-Identifier: GPL-2.0
//
// What a reader costs on the host device tree: by node, by compatible string
// (a whole-tree walk first), and the text table (one service call per string).
#include "host/device_tree.h"
#include "tavik.h"

#include <benchmark/benchmark.h>

namespace {

struct fixture {
	tavik::host::device_tree tree =
		tavik::host::device_tree::from_file(TAVIK_FIXTURES "/cases.dtb");
	tavik::host::live_tree live { tree };
	const device_node *numbers = tree.find_node("/tavik-test/numbers");
	const device_node *text = tree.find_node("/tavik-test/text");
};

fixture &tree()
{
	static fixture f;
	return f;
}

void u32_by_node(benchmark::State &state)
{
	uint32_t value = 0;
	for (auto _ : state) // NOLINT(clang-analyzer-deadcode.DeadStores)
		benchmark::DoNotOptimize(
			tavik_read_u32("bench", tree().numbers, "six-cells", &value, 0));
}
BENCHMARK(u32_by_node);

void u32_array_by_node(benchmark::State &state)
{
	uint32_t cells[6];
	for (auto _ : state) // NOLINT(clang-analyzer-deadcode.DeadStores)
		benchmark::DoNotOptimize(
			tavik_read_u32_array("bench", tree().numbers, "six-cells", cells, 6));
}
BENCHMARK(u32_array_by_node);

void u32_by_compatible(benchmark::State &state)
{
	uint32_t value = 0;
	for (auto _ : state) // NOLINT(clang-analyzer-deadcode.DeadStores)
		benchmark::DoNotOptimize(tavik_read_u32_compatible("bench", "tavik-test,prefixed",
								   "value", &value, 0));
}
BENCHMARK(u32_by_compatible);

void string_array_by_node(benchmark::State &state)
{
	int32_t values[6];
	for (auto _ : state) // NOLINT(clang-analyzer-deadcode.DeadStores)
		benchmark::DoNotOptimize(
			tavik_read_string_array("bench", tree().text, "table-six", values, 3, 2));
}
BENCHMARK(string_array_by_node);

// A failing read with its line switched off costs no formatting.
void u32_fallback_silent(benchmark::State &state)
{
	uint32_t value = 0;
	for (auto _ : state) // NOLINT(clang-analyzer-deadcode.DeadStores)
		benchmark::DoNotOptimize(
			tavik_read_u32("bench", tree().numbers, "missing", &value, 1));
}
BENCHMARK(u32_fallback_silent);

} // namespace

BENCHMARK_MAIN();
