// SPDX-License-Identifier: GPL-2.0
#include "bench/host/timings.h"

#include "bench/host/generated_tree.h"
#include "dt/kernel_services.h"
#include "host/device_tree.h"

#include <benchmark/benchmark.h>
#include <libfdt.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace tavik::bench {

namespace {

constexpr position positions[] = { position::first, position::middle, position::last,
				   position::absent };

// A generated blob and the host tree loaded from it, live while the
// lookups run.
struct sized_tree {
	explicit sized_tree(int n)
	    : nodes(n), blob(generate_tree(n)), tree(host::device_tree::from_blob(blob))
	{
		check_targets();
	}
	int nodes;
	std::vector<std::uint8_t> blob;
	host::device_tree tree;

private:
	// Both lookups find the same node, the one the figures say they visit
	// the whole tree up to; a lookup that finds the wrong node fast would
	// otherwise look good.
	void check_targets() const
	{
		const host::live_tree live(tree);
		const std::vector<device_node *> walk = tree.nodes();
		for (position where : positions) {
			const std::string compat = target_compatible(where);
			device_node *np = of_find_compatible_node(nullptr, nullptr, compat.c_str());
			of_node_put(np);
			const int offset =
				fdt_node_offset_by_compatible(blob.data(), -1, compat.c_str());
			std::string theirs = "(null)";
			char path[1024];
			if (offset >= 0 &&
			    fdt_get_path(blob.data(), offset, path, sizeof(path)) == 0)
				theirs = path;
			const std::string ours = np ? host::node_path(np) : "(null)";
			const bool at_place =
				where == position::absent
					? !np
					: walk.at(static_cast<std::size_t>(
						  nodes_visited(where, nodes) - 1)) == np;
			if (ours != theirs || !at_place)
				throw std::runtime_error(
					compat + " in " + grouped(nodes) + " nodes: tavik finds " +
					ours + ", libfdt " + theirs + "; wanted: walk node " +
					grouped(nodes_visited(where, nodes) - 1) +
					" (0: the root), or none when absent");
		}
	}
};

void tavik_lookup(benchmark::State &state, const sized_tree &t, const std::string &compat)
{
	const host::live_tree live(t.tree);
	for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
		device_node *np = of_find_compatible_node(nullptr, nullptr, compat.c_str());
		benchmark::DoNotOptimize(np);
		of_node_put(np);
	}
}

void libfdt_lookup(benchmark::State &state, const sized_tree &t, const std::string &compat)
{
	for (auto _ : state) // NOLINT(clang-analyzer-deadcode.DeadStores)
		benchmark::DoNotOptimize(
			fdt_node_offset_by_compatible(t.blob.data(), -1, compat.c_str()));
}

// What loading a blob with libfdt alone costs: the full check, then one
// walk reading every node's name and every property's name and value.
int check_and_walk(const std::vector<std::uint8_t> &blob)
{
	const void *fdt = blob.data();
	int err = fdt_check_full(fdt, blob.size());
	if (err)
		return err;
	int seen = 0;
	int depth = 0;
	for (int node = 0; node >= 0 && depth >= 0; node = fdt_next_node(fdt, node, &depth)) {
		seen += fdt_get_name(fdt, node, nullptr) != nullptr;
		int prop = 0;
		fdt_for_each_property_offset(prop, fdt, node)
		{
			const char *name = nullptr;
			int len = 0;
			seen += fdt_getprop_by_offset(fdt, prop, &name, &len) != nullptr;
		}
	}
	return seen;
}

// Times one call with the clock around it alone, so that copying the blob
// in and freeing the tree afterwards stay out of the figure.
template <typename Call>
void timed(benchmark::State &state, Call call)
{
	for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
		const auto start = std::chrono::steady_clock::now();
		call();
		const auto end = std::chrono::steady_clock::now();
		state.SetIterationTime(std::chrono::duration<double>(end - start).count());
	}
}

void tavik_load(benchmark::State &state, const sized_tree &t)
{
	for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores)
		std::vector<std::uint8_t> copy = t.blob;
		const auto start = std::chrono::steady_clock::now();
		host::device_tree tree = host::device_tree::from_blob(std::move(copy));
		benchmark::DoNotOptimize(tree.root());
		const auto end = std::chrono::steady_clock::now();
		state.SetIterationTime(std::chrono::duration<double>(end - start).count());
	}
}

void libfdt_load(benchmark::State &state, const sized_tree &t)
{
	timed(state, [&] { benchmark::DoNotOptimize(check_and_walk(t.blob)); });
}

// Keeps the real time per iteration of every benchmark, by name, the
// fastest of its repetitions (the one least disturbed by other work on the
// machine), and shows the usual console table on stderr.
class collector : public benchmark::ConsoleReporter {
public:
	collector() : ConsoleReporter(OO_Tabular) { SetOutputStream(&std::cerr); }
	void ReportRuns(const std::vector<Run> &runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run &run : runs)
			if (run.run_type == Run::RT_Iteration && !run.error_occurred)
				keep_fastest(run.run_name.function_name,
					     run.GetAdjustedRealTime() * scale(run.time_unit));
	}
	std::map<std::string, double> ns;

private:
	void keep_fastest(const std::string &name, double time)
	{
		const auto [it, added] = ns.emplace(name, time);
		if (!added)
			it->second = std::min(it->second, time);
	}

	static double scale(benchmark::TimeUnit unit)
	{
		switch (unit) {
		case benchmark::kSecond:
			return 1e9;
		case benchmark::kMillisecond:
			return 1e6;
		case benchmark::kMicrosecond:
			return 1e3;
		case benchmark::kNanosecond:
			break;
		}
		return 1;
	}
};

std::string key(const char *what, int nodes, const char *side)
{
	return std::string(what) + "/" + std::to_string(nodes) + "/" + side;
}

void register_size(const sized_tree &t)
{
	for (position where : positions) {
		const std::string compat = target_compatible(where);
		benchmark::RegisterBenchmark(key(position_name(where), t.nodes, "tavik").c_str(),
					     tavik_lookup, std::cref(t), compat);
		benchmark::RegisterBenchmark(key(position_name(where), t.nodes, "libfdt").c_str(),
					     libfdt_lookup, std::cref(t), compat);
	}
	benchmark::RegisterBenchmark(key("load", t.nodes, "tavik").c_str(), tavik_load,
				     std::cref(t))
		->UseManualTime();
	benchmark::RegisterBenchmark(key("load", t.nodes, "libfdt").c_str(), libfdt_load,
				     std::cref(t))
		->UseManualTime();
}

// The time of one run by what it did, the tree's size and the side; none
// when a --benchmark_filter left it out.
using run_times = std::map<std::string, double>;

std::optional<double> time_of(const run_times &ns, const char *what, int n, const char *side)
{
	const auto it = ns.find(key(what, n, side));
	return it == ns.end() ? std::nullopt : std::optional(it->second);
}

void add_lookup_row(std::vector<row> &rows, const run_times &ns, int n, position where)
{
	const auto ours = time_of(ns, position_name(where), n, "tavik");
	const auto theirs = time_of(ns, position_name(where), n, "libfdt");
	if (!ours || !theirs)
		return;
	const int visited = nodes_visited(where, n);
	rows.push_back({ "host lookup by compatible, " + grouped(n) + " nodes, target " +
				 position_name(where) + ": time, tavik / libfdt",
			 *ours / *theirs, 0.5,
			 fixed(*ours / visited, 1) + " ns vs " + fixed(*theirs / visited, 1) +
				 " ns a node visited" });
}

void add_load_row(std::vector<row> &rows, const run_times &ns, int n)
{
	const auto ours = time_of(ns, "load", n, "tavik");
	const auto theirs = time_of(ns, "load", n, "libfdt");
	if (!ours || !theirs)
		return;
	rows.push_back(
		{ "host loading, " + grouped(n) + " nodes: time, tavik / (fdt_check_full + walk)",
		  *ours / *theirs, 1.3,
		  fixed(*ours / 1e3, 1) + " us vs " + fixed(*theirs / 1e3, 1) + " us" });
}

// Time a node visited by a whole-tree lookup that finds nothing.
std::optional<double> ns_per_node(const run_times &ns, int n)
{
	const auto absent = time_of(ns, "absent", n, "tavik");
	return absent ? std::optional(*absent / n) : std::nullopt;
}

void add_per_node_rows(std::vector<row> &rows, const run_times &ns, const std::vector<int> &sizes)
{
	for (int n : sizes)
		if (const auto per_node = ns_per_node(ns, n))
			rows.push_back(
				{ "host lookup, " + grouped(n) +
					  " nodes: time per node visited, ns (target absent)",
				  *per_node, std::nullopt, "" });
	const auto small = ns_per_node(ns, 1000);
	const auto large = ns_per_node(ns, 100000);
	if (small && large)
		rows.push_back({ "host lookup: time per node visited, 100,000 nodes / 1,000 nodes",
				 *large / *small, 2.0, "" });
}

} // namespace

std::vector<row> timing_rows(const std::vector<int> &sizes, int argc, char **argv)
{
	std::vector<std::unique_ptr<sized_tree>> trees;
	for (int n : sizes) {
		trees.push_back(std::make_unique<sized_tree>(n));
		register_size(*trees.back());
	}
	benchmark::Initialize(&argc, argv);
	collector results;
	benchmark::RunSpecifiedBenchmarks(&results);
	benchmark::ClearRegisteredBenchmarks();

	std::vector<row> rows;
	for (int n : sizes) {
		for (position where : positions)
			add_lookup_row(rows, results.ns, n, where);
		add_load_row(rows, results.ns, n);
	}
	add_per_node_rows(rows, results.ns, sizes);
	return rows;
}

} // namespace tavik::bench
