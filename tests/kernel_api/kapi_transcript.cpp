// SPDX-License-Identifier: GPL-2.0
//
// tavik_kapi_gen: the kernel API calls generated from a seed (kapi_gen.h).
//
//   tavik_kapi_gen dtsi SEED                 the subtree, as a .dtsi fragment
//   tavik_kapi_gen consumers TREE
//       the gpio, regulator and battery lookups of consumer_calls.c through
//       the host's model on TREE.dtb (the providers' fixture at its root),
//       in the lines the KUnit module prints for the real providers
//   tavik_kapi_gen transcript TREE SEED CALLS
//       each call run through the host's model (kernel_api::evaluate) on
//       TREE.dtb, which holds the subtree of the same seed at its root, in
//       the lines the KUnit module prints for the kernel's own run: the
//       call, the log records it wrote, what it returned, stored and handed
//       back, and each node whose reference count it changed (by how much).
#include "consumer_calls.h"
#include "host/device_tree.h"
#include "kapi_consumers_host.h"
#include "kapi_gen.h"
#include "kapi_host_run.h"
#include "kapi_tree_writer.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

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
	CLI::App *run =
		app.add_subcommand("transcript", "print the host's transcript of the calls");
	run->add_option("TREE", dtb, "a .dtb holding the subtree of SEED at its root")
		->required()
		->check(CLI::ExistingFile);
	run->add_option("SEED", seed, "the generator's seed")->required();
	run->add_option("CALLS", calls, "how many calls")->required();
	CLI::App *consumers = app.add_subcommand(
		"consumers", "print the host's answers to the lookups on the real providers");
	consumers->add_option("TREE", dtb, "a .dtb holding the providers' fixture at its root")
		->required()
		->check(CLI::ExistingFile);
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
		if (consumers->parsed()) {
			for (unsigned int i = 0; i < kapi_consumer_call_count; i++)
				for (const std::string &line :
				     tavik::kapi_test::consumer_call_lines(tree, i))
					std::cout << line << '\n';
			return 0;
		}
		for (unsigned int i = 0; i < calls; i++)
			for (const std::string &line :
			     tavik::kapi_test::generated_call_lines(tree, *shape, i))
				std::cout << line << '\n';
	} catch (const std::exception &e) {
		std::fprintf(stderr, "tavik_kapi_gen: %s\n", e.what());
		return 2;
	}
	return 0;
}
