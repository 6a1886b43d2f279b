// SPDX-License-Identifier: GPL-2.0
//
// tavik_gen_dtsi SEED: prints the subtree generated from SEED (a .dtsi
// fragment for inside a root node).
#include "tree_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
	char *end = nullptr;
	errno = 0;
	const unsigned long long seed = argc == 2 ? std::strtoull(argv[1], &end, 0) : 0;
	if (argc != 2 || !*argv[1] || *argv[1] == '-' || *end || errno) {
		std::fprintf(stderr, "usage: %s SEED\n", argv[0]);
		return 2;
	}
	tavik_gen_tree tree;
	tavik_gen_make_tree(&tree, seed);
	std::cout << tavik::gen::subtree_dtsi(tree);
	return 0;
}
