/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The reference count of every node of the live tree, to show that a call
 * left each where it was.
 */
#ifndef TAVIK_KUNIT_NODE_REFS_H
#define TAVIK_KUNIT_NODE_REFS_H

#include <kunit/test.h>

#define NODE_REFS_MAX 512

struct node_refs {
	unsigned int count;
	int truncated; /* the tree has more than NODE_REFS_MAX nodes */
	struct device_node *node[NODE_REFS_MAX];
	unsigned int refs[NODE_REFS_MAX];
};

void node_refs_take(struct node_refs *snapshot);
/* Fails @test for every node whose count differs between the snapshots. */
void node_refs_expect_same(struct kunit *test, const struct node_refs *before,
			   const struct node_refs *after);

#endif /* TAVIK_KUNIT_NODE_REFS_H */
