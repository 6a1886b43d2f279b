// SPDX-License-Identifier: GPL-2.0
//
// tavik_kapi_gen: the kernel API calls generated from a seed (kapi_gen.h).
//
//   tavik_kapi_gen dtsi SEED                 the subtree, as a .dtsi fragment
//   tavik_kapi_gen transcript TREE SEED CALLS
//       each call run through the host's model (kernel_api::evaluate) on
//       TREE.dtb, which holds the subtree of the same seed at its root, in
//       the lines the KUnit module prints for the kernel's own run: the
//       call, the log records it wrote, what it returned, stored and handed
//       back, and each node whose reference count it changed (by how much).
#include "api_call.h"
#include "host/device_tree.h"
#include "host/kernel_api/linux_of.h"
#include "host/kernel_log.h"
#include "host/node.h"
#include "host/test_hooks.h"
#include "kapi_gen.h"
#include "kapi_tree_writer.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace api = tavik::host::kernel_api;

struct device_node *find_node(const char *path)
{
	return of_find_node_by_path(path);
}

// The facade's outcome as the KUnit module's runner reports it.
kapi_outcome runner_outcome(const api::outcome &o)
{
	kapi_outcome r {};
	r.result = static_cast<int>(o.result);
	if (!o.strings.empty()) {
		for (const std::string &s : o.strings)
			if (r.stored < KAPI_STORED)
				r.strs[r.stored++] = s.c_str();
	} else {
		for (const api::integer &v : o.values)
			if (r.stored < KAPI_STORED)
				r.data[r.stored++] = v.as_signed();
	}
	if (o.node)
		std::snprintf(r.found, sizeof(r.found), "%s", tavik::host::node_path(o.node).c_str());
	return r;
}

std::vector<int> refcounts(const tavik::host::device_tree &tree)
{
	std::vector<int> counts;
	for (const device_node *np : tree.nodes())
		counts.push_back(tavik::host::node_refcount(np));
	return counts;
}

// One call's lines, in the kernel run's order.
void transcript(const tavik::host::device_tree &tree, const kapi_gen_tree &shape,
		unsigned int index)
{
	kapi_gen_call gen;
	kapi_gen_make_call(&shape, index, &gen);
	std::cout << "<6>tavik-test: case " << gen.name << '\n';
	const api::function *fn = api::find_function(gen.function);
	if (!fn) {
		std::cout << "<6>tavik-test: k" << index << " not modelled\n";
		return;
	}
	const std::vector<int> before = refcounts(tree);
	tavik::host::clear_log();
	api::call call = tavik::kapi_test::call_of(gen.row, fn, find_node);
	const api::outcome o = api::evaluate(call);
	const std::vector<tavik::host::log_record> log = tavik::host::take_log();
	for (const auto &record : log)
		std::cout << tavik::host::dmesg_line(record) << '\n';
	if (!o.not_known.empty() || o.dereferences_null) {
		std::cout << "<6>tavik-test: k" << index << " not known: "
			  << (o.dereferences_null ? "stores through NULL" : o.not_known) << '\n';
	} else {
		const kapi_outcome r = runner_outcome(o);
		char line[KAPI_GEN_LINE];
		kapi_gen_format(&gen, index, &r, line, sizeof(line));
		std::cout << "<6>tavik-test: " << line << '\n';
	}
	of_node_put(o.node);
	of_node_put(call.node);
	of_node_put(call.from);
	const std::vector<int> after = refcounts(tree);
	const std::vector<device_node *> nodes = tree.nodes();
	for (std::size_t i = 0; i < nodes.size(); i++)
		if (before[i] != after[i])
			std::cout << "<6>tavik-test: k" << index << " refcount "
				  << tavik::host::node_path(nodes[i]) << ' ' << std::showpos
				  << after[i] - before[i] << std::noshowpos << '\n';
}

} // namespace

int main(int argc, char **argv)
{
	CLI::App app { "The kernel API calls generated from a seed: the subtree they run on, "
		       "and the host model's transcript of them." };
	app.require_subcommand(1);
	std::uint64_t seed = 0;
	unsigned int calls = 0;
	std::string dtb;
	CLI::App *dtsi = app.add_subcommand("dtsi", "print the subtree generated from SEED");
	dtsi->add_option("SEED", seed, "the generator's seed")->required();
	CLI::App *run = app.add_subcommand("transcript", "print the host's transcript of the calls");
	run->add_option("TREE", dtb, "a .dtb holding the subtree of SEED at its root")
		->required()
		->check(CLI::ExistingFile);
	run->add_option("SEED", seed, "the generator's seed")->required();
	run->add_option("CALLS", calls, "how many calls")->required();
	CLI11_PARSE(app, argc, argv);

	auto shape = std::make_unique<kapi_gen_tree>();
	kapi_gen_make_tree(shape.get(), seed);
	if (dtsi->parsed()) {
		std::cout << tavik::gen::kapi_subtree_dtsi(*shape);
		return 0;
	}
	try {
		const auto tree = tavik::host::device_tree::from_file(dtb);
		const tavik::host::live_tree live(tree);
		for (unsigned int i = 0; i < calls; i++)
			transcript(tree, *shape, i);
	} catch (const std::exception &e) {
		std::fprintf(stderr, "tavik_kapi_gen: %s\n", e.what());
		return 2;
	}
	return 0;
}
