// SPDX-License-Identifier: GPL-2.0
//
// tavik_transcript TREE.dtb [SEED CALLS]: prints the transcript of every row
// of the case table as the host device tree produces it, one line each, in
// the form the in-kernel run's transcript takes after its timestamps are
// dropped.  With SEED and CALLS it goes on with that many calls generated
// from SEED ("case g<i> ..."); TREE.dtb must then hold the subtree generated
// from the same seed beside the case fixtures.
#include "gen.h"
#include "host/kernel_log.h"
#include "host_env.h"
#include "printk_formats.h"
#include "src/dt/kernel_services.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

namespace {

// A number given in decimal, hex or octal; false for anything else.
bool parse_number(const char *text, unsigned long long max, unsigned long long *value)
{
	char *end = nullptr;
	errno = 0;
	*value = std::strtoull(text, &end, 0);
	return *text && *text != '-' && !*end && errno == 0 && *value <= max;
}

void print(const std::vector<std::string> &lines)
{
	for (const auto &line : lines)
		std::cout << line << '\n';
}

// Case f0: the line the transcript module prints with the kernel's printk,
// printed through the host's stand-in for it.
std::vector<std::string> printk_formats(const tavik::host::device_tree &tree)
{
	std::vector<std::string> lines { std::string("<6>") + TAVIK_PRINTK_CASE };
	tavik::host::clear_log();
	_printk("\0016" TAVIK_PRINTK_FORMATS, // KERN_INFO, as pr_info() writes it
		TAVIK_PRINTK_ARGS(tree.find_node(TAVIK_PRINTK_NODE), tree.find_node("/")));
	for (const auto &record : tavik::host::take_log())
		lines.push_back(tavik::host::dmesg_line(record));
	return lines;
}

} // namespace

int main(int argc, char **argv)
{
	unsigned long long seed = 0, calls = 0;
	if ((argc != 2 && argc != 4) || (argc == 4 && (!parse_number(argv[2], ULLONG_MAX, &seed) ||
						       !parse_number(argv[3], UINT_MAX, &calls)))) {
		std::fprintf(stderr, "usage: %s TREE.dtb [SEED CALLS]\n", argv[0]);
		return 2;
	}
	try {
		const tavik::cases::host_fixture fixture(argv[1]);
		for (unsigned int i = 0; i < tavik_case_count; i++)
			print(fixture.transcript(i));
		print(printk_formats(fixture.tree()));
		if (argc != 4)
			return 0;
		auto tree = std::make_unique<tavik_gen_tree>();
		tavik_gen_make_tree(tree.get(), seed);
		tavik_gen_call call;
		for (unsigned int i = 0; i < calls; i++) {
			tavik_gen_make_call(tree.get(), i, &call);
			print(fixture.transcript("g", i, call.row));
		}
	} catch (const std::exception &e) {
		std::fprintf(stderr, "tavik_transcript: %s\n", e.what());
		return 2;
	}
	return 0;
}
