// SPDX-License-Identifier: GPL-2.0
/*
 * With CONFIG_OF_DYNAMIC every of_node_get() and of_node_put() moves the
 * node's kobject reference count, which kref_read() shows.  The walk itself
 * holds a reference on the node it visits, the same one on every walk, so
 * two snapshots compare as they are.
 */
#include <linux/kref.h>
#include <linux/of.h>

#include "node_refs.h"

void node_refs_take(struct node_refs *s)
{
	struct device_node *np = NULL;

	s->count = 0;
	s->truncated = 0;
	while ((np = of_find_all_nodes(np))) {
		if (s->count == NODE_REFS_MAX) {
			s->truncated = 1;
			of_node_put(np);
			break;
		}
		s->node[s->count] = np;
		s->refs[s->count++] = kref_read(&np->kobj.kref);
	}
}

void node_refs_expect_same(struct kunit *test, const struct node_refs *before,
			   const struct node_refs *after)
{
	unsigned int i;

	KUNIT_ASSERT_FALSE_MSG(test, before->truncated, "more than %d nodes", NODE_REFS_MAX);
	KUNIT_ASSERT_EQ_MSG(test, after->count, before->count, "nodes in the tree");
	for (i = 0; i < before->count; i++) {
		KUNIT_EXPECT_PTR_EQ(test, after->node[i], before->node[i]);
		KUNIT_EXPECT_EQ_MSG(test, after->refs[i], before->refs[i],
				    "node references of %pOF left unbalanced", before->node[i]);
	}
}
