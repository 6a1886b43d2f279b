// SPDX-License-Identifier: GPL-2.0
/*
 * The kernel API calls generated from a seed (tests/gen/kapi_gen.h), made
 * on the subtree of the same seed in the board's tree through the kernel's
 * own functions, each printed as the host prints its model's run of it
 * (tavik_kapi_gen transcript): the call, the log records it wrote (the
 * kernel's own lines, in place), what it returned, stored and handed back,
 * and each node whose reference count it changed.  scripts/kernel/kunit.sh
 * compares the two line by line.
 */
#include <linux/kernel.h>
#include <linux/kref.h>
#include <linux/of.h>

#include "kapi_gen.h"
#include "kapi_gen_run.h"
#include "node_refs.h"

static struct device_node *gen_find(const char *path)
{
	return of_find_node_by_path(path);
}

static void gen_path(const struct device_node *np, char *buf, unsigned int size)
{
	snprintf(buf, size, "%pOF", np);
}

static const struct kapi_env gen_env = { gen_find, gen_path, 0 };
static const struct kapi_env gen_device_env = { gen_find, gen_path, 1 };

/* One call's state; static, as kernel stacks are small. */
static struct kapi_gen_tree gen_tree;
static struct kapi_gen_call gen_call;
static struct kapi_outcome gen_out;
static struct node_refs gen_before, gen_after;
static char gen_line[KAPI_GEN_LINE];

static void print_refcounts(unsigned int index)
{
	unsigned int i;

	for (i = 0; i < gen_before.count && i < gen_after.count; i++)
		if (gen_after.refs[i] != gen_before.refs[i])
			pr_info("tavik-test: k%u refcount %pOF %+d\n", index, gen_before.node[i],
				(int)gen_after.refs[i] - (int)gen_before.refs[i]);
}

int kapi_gen_run(u64 seed, unsigned int calls)
{
	struct device_node *root = of_find_node_by_path(KAPI_GEN_ROOT);
	unsigned int i;

	if (!root) {
		pr_err("tavik-kunit: no %s in the board's tree\n", KAPI_GEN_ROOT);
		return -ENOENT;
	}
	of_node_put(root);
	kapi_gen_make_tree(&gen_tree, seed);
	pr_info("tavik-kunit: kapi-gen begin (seed %llu, %u calls)\n", seed, calls);
	for (i = 0; i < calls; i++) {
		kapi_gen_make_call(&gen_tree, i, &gen_call);
		pr_info("tavik-test: case %s\n", gen_call.name);
		node_refs_take(&gen_before);
		kapi_run(&gen_call.row, gen_call.device_form ? &gen_device_env : &gen_env,
			 &gen_out);
		node_refs_take(&gen_after);
		if (gen_out.node_missing || gen_out.unsupported) {
			pr_info("tavik-test: k%u not run: %s\n", i,
				gen_out.node_missing ? "a node is not in the tree"
						     : "not in the runner");
			continue;
		}
		kapi_gen_format(&gen_call, i, &gen_out, gen_line, sizeof(gen_line));
		pr_info("tavik-test: %s\n", gen_line);
		print_refcounts(i);
		cond_resched();
	}
	pr_info("tavik-kunit: kapi-gen end\n");
	return 0;
}
