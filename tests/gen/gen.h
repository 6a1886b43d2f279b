/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Generated cases: from one seed, the shape of a random subtree (node
 * paths and how many properties each holds) and any number of random reader
 * calls over it, as rows of the case table without expectations.  The host
 * and the in-kernel run derive the same calls from the same seed, and the
 * host alone writes the subtree's properties (tree_writer.h), so that the
 * two transcripts can be compared line by line.
 *
 * Plain C with no library, so that it builds into the kernel test module.
 */
#ifndef TAVIK_TESTS_GEN_H
#define TAVIK_TESTS_GEN_H

#include "case_table.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TAVIK_GEN_ROOT "/tavik-gen"
#define TAVIK_GEN_NODES 24
#define TAVIK_GEN_DEPTH 4
#define TAVIK_GEN_PATH 96
/* Properties p0, p1, ... of a node: at least this many, fewer than twice. */
#define TAVIK_GEN_PROPS 9
/* Compatible texts tavik-gen,c0 ... a node may carry. */
#define TAVIK_GEN_COMPATIBLES 8
/* The longest property value written. */
#define TAVIK_GEN_VALUE_MAX 64

/*
 * A stream of pseudo-random numbers (splitmix64): the same seed and stream
 * give the same numbers everywhere.
 */
struct tavik_gen_rng {
	uint64_t state;
};

void tavik_gen_rng_init(struct tavik_gen_rng *rng, uint64_t seed, uint64_t stream);
uint32_t tavik_gen_u32(struct tavik_gen_rng *rng);
/* Uniform in 0 .. @n - 1 (@n at least 1). */
uint32_t tavik_gen_below(struct tavik_gen_rng *rng, uint32_t n);

struct tavik_gen_node {
	char path[TAVIK_GEN_PATH]; /* full path, "/tavik-gen/n3@1f/n7" */
	const char *name;	   /* the last component, inside @path */
	unsigned int parent;	   /* index of the parent; the root (0) names itself */
	unsigned int depth;	   /* 0 for the root */
	unsigned int props;	   /* properties p0 .. p<props - 1> */
};

/* The subtree's shape: node 0 is its root, each node after its parent. */
struct tavik_gen_tree {
	uint64_t seed;
	struct tavik_gen_node nodes[TAVIK_GEN_NODES];
};

void tavik_gen_make_tree(struct tavik_gen_tree *tree, uint64_t seed);

/* One generated call: a row and the texts it points at. */
struct tavik_gen_call {
	struct tavik_case row;
	char name[128];
	char where[TAVIK_GEN_PATH];
	char prop[16];
};

/* Call @index of the tree's seed. */
void tavik_gen_make_call(const struct tavik_gen_tree *tree, unsigned int index,
			 struct tavik_gen_call *call);

/* The compatible text @i of the pool, as nodes carry it. */
void tavik_gen_compatible(unsigned int i, char *buf, unsigned int size);

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_TESTS_GEN_H */
