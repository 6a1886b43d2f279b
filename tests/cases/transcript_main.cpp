// SPDX-License-Identifier: GPL-2.0
//
// tavik_transcript CASES.dtb: prints the transcript of every row of the case
// table as the host device tree produces it, one line each, in the form the
// in-kernel run's transcript takes after its timestamps are dropped.
#include "host_env.h"

#include <cstdio>
#include <exception>
#include <iostream>

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: %s CASES.dtb\n", argv[0]);
		return 2;
	}
	try {
		const tavik::cases::host_fixture fixture(argv[1]);
		for (unsigned int i = 0; i < tavik_case_count; i++)
			for (const auto &line : fixture.transcript(i))
				std::cout << line << '\n';
	} catch (const std::exception &e) {
		std::fprintf(stderr, "tavik_transcript: %s\n", e.what());
		return 2;
	}
	return 0;
}
