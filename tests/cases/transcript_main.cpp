// SPDX-License-Identifier: GPL-2.0
//
// tavik_transcript TREE.dtb [SEED CALLS]: prints the transcript of every row
// of the case table as the host device tree produces it, one line each, in
// the form the in-kernel run's transcript takes after its timestamps are
// dropped.  With SEED and CALLS it goes on with that many calls generated
// from SEED ("case g<i> ..."); TREE.dtb must then hold the subtree generated
// from the same seed beside the case fixtures.
#include "gen.h"
#include "host_env.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

namespace {

std::optional<unsigned long long> number(const char *text)
{
	char *end = nullptr;
	const unsigned long long value = std::strtoull(text, &end, 0);
	if (!*text || *end || *text == '-')
		return std::nullopt;
	return value;
}

void print(const std::vector<std::string> &lines)
{
	for (const auto &line : lines)
		std::cout << line << '\n';
}

} // namespace

int main(int argc, char **argv)
{
	const auto seed = argc == 4 ? number(argv[2]) : std::nullopt;
	const auto calls = argc == 4 ? number(argv[3]) : std::nullopt;
	if ((argc != 2 && argc != 4) || (argc == 4 && (!seed || !calls || *calls > UINT_MAX))) {
		std::fprintf(stderr, "usage: %s TREE.dtb [SEED CALLS]\n", argv[0]);
		return 2;
	}
	try {
		const tavik::cases::host_fixture fixture(argv[1]);
		for (unsigned int i = 0; i < tavik_case_count; i++)
			print(fixture.transcript(i));
		if (!seed)
			return 0;
		auto tree = std::make_unique<tavik_gen_tree>();
		tavik_gen_make_tree(tree.get(), *seed);
		tavik_gen_call call;
		const auto count = static_cast<unsigned int>(calls.value_or(0));
		for (unsigned int i = 0; i < count; i++) {
			tavik_gen_make_call(tree.get(), i, &call);
			print(fixture.transcript("g", i, call.row));
		}
	} catch (const std::exception &e) {
		std::fprintf(stderr, "tavik_transcript: %s\n", e.what());
		return 2;
	}
	return 0;
}
