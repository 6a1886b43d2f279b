// SPDX-License-Identifier: GPL-2.0
/*
 * The seeded generator shared by the host and the in-kernel run: the
 * subtree's shape and the reader calls over it.  Everything follows from the
 * seed through splitmix64, one stream for the shape and one for each call,
 * so that call @index can be made without making the calls before it.
 */
#include "gen.h"

#ifdef __KERNEL__
#include <linux/kernel.h>
#include <linux/stddef.h>
#include <linux/string.h>
#else
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#endif

void tavik_gen_rng_init(struct tavik_gen_rng *rng, uint64_t seed, uint64_t stream)
{
	rng->state = seed ^ (stream * 0xd1b54a32d192ed03ull);
}

uint32_t tavik_gen_u32(struct tavik_gen_rng *rng)
{
	uint64_t z = (rng->state += 0x9e3779b97f4a7c15ull);

	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
	z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
	return (uint32_t)((z ^ (z >> 31)) >> 32);
}

uint32_t tavik_gen_below(struct tavik_gen_rng *rng, uint32_t n)
{
	return (uint32_t)(((uint64_t)tavik_gen_u32(rng) * n) >> 32);
}

/* One in @n. */
static int one_in(struct tavik_gen_rng *rng, uint32_t n)
{
	return tavik_gen_below(rng, n) == 0;
}

static uint32_t pick(struct tavik_gen_rng *rng, const uint32_t *values, unsigned int count)
{
	return values[tavik_gen_below(rng, count)];
}

void tavik_gen_make_tree(struct tavik_gen_tree *tree, uint64_t seed)
{
	struct tavik_gen_rng rng;
	unsigned int k;

	tavik_gen_rng_init(&rng, seed, 0);
	tree->seed = seed;
	for (k = 0; k < TAVIK_GEN_NODES; k++) {
		struct tavik_gen_node *n = &tree->nodes[k];
		unsigned int p = 0;
		int at;

		n->props = TAVIK_GEN_PROPS + tavik_gen_below(&rng, TAVIK_GEN_PROPS);
		if (k == 0) {
			snprintf(n->path, sizeof(n->path), "%s", TAVIK_GEN_ROOT);
			n->name = n->path + 1;
			n->parent = 0;
			n->depth = 0;
			continue;
		}
		p = tavik_gen_below(&rng, k);
		while (tree->nodes[p].depth >= TAVIK_GEN_DEPTH)
			p = tree->nodes[p].parent;
		n->parent = p;
		n->depth = tree->nodes[p].depth + 1;
		/*
		 * A parent comes before its child (p < k), so the two paths
		 * never overlap: copied with memcpy, which the compiler does
		 * not take for a copy within one object as it takes
		 * snprintf's "%s" of a sibling path.  Cut short, as snprintf
		 * would, to leave room for the '/' and the name's NUL.
		 */
		at = (int)strlen(tree->nodes[p].path);
		if (at > TAVIK_GEN_PATH - 2)
			at = TAVIK_GEN_PATH - 2;
		memcpy(n->path, tree->nodes[p].path, at);
		n->path[at++] = '/';
		if (one_in(&rng, 3))
			snprintf(n->path + at, sizeof(n->path) - at, "n%u@%x", k,
				 tavik_gen_below(&rng, 0x10000));
		else
			snprintf(n->path + at, sizeof(n->path) - at, "n%u", k);
		n->name = n->path + at;
	}
}

void tavik_gen_compatible(unsigned int i, char *buf, unsigned int size)
{
	snprintf(buf, size, "tavik-gen,c%u", i);
}

/*
 * A text the lookup may or may not match: one of the pool in lower, upper
 * or mixed case, a prefix of one, or one no node carries.
 */
static void pick_compatible(struct tavik_gen_rng *rng, char *buf, unsigned int size)
{
	unsigned int i = tavik_gen_below(rng, TAVIK_GEN_COMPATIBLES + 2), j;

	if (i == TAVIK_GEN_COMPATIBLES) {
		snprintf(buf, size, "tavik-gen,c");
		return;
	}
	if (i > TAVIK_GEN_COMPATIBLES) {
		snprintf(buf, size, "tavik-gen,nobody");
		return;
	}
	tavik_gen_compatible(i, buf, size);
	switch (tavik_gen_below(rng, 4)) {
	case 0:
		for (j = 0; buf[j]; j++)
			if (buf[j] >= 'a' && buf[j] <= 'z')
				buf[j] = (char)(buf[j] - 'a' + 'A');
		break;
	case 1:
		buf[0] = 'T';
		break;
	default:
		break;
	}
}

static const uint32_t u32_edges[] = { 0,	  1,	      2,	  0x7f,	      0x80,
				      0xff,	  0x100,      0x7fff,	  0x8000,     0xffff,
				      0x10000,	  0x3fffffff, 0x40000000, 0x40000001, 0x7fffffff,
				      0x80000000, 0x80000001, 0xfffffffe, 0xffffffff };

/* Mostly small or extreme, sometimes anything. */
static uint32_t pick_number(struct tavik_gen_rng *rng, uint32_t small)
{
	switch (tavik_gen_below(rng, 4)) {
	case 0:
	case 1:
		return tavik_gen_below(rng, small + 1);
	case 2:
		return pick(rng, u32_edges, ARRAY_SIZE(u32_edges));
	default:
		return tavik_gen_u32(rng);
	}
}

static const uint32_t masks[] = { 0x07, 0x07, 0x07, 0x00, 0x01, 0x08,	   0x09,
				  0x0f, 0xf7, 0xf8, 0xfe, 0xff, 0xffffffff };

static uint32_t pick_mask(struct tavik_gen_rng *rng)
{
	if (one_in(rng, 8))
		return tavik_gen_u32(rng);
	return pick(rng, masks, ARRAY_SIZE(masks));
}

/*
 * A property name: mostly one of the node's own, sometimes one past them,
 * the "name" every node gets, "compatible", or one no node has.
 */
static void pick_prop(struct tavik_gen_rng *rng, unsigned int props, char *buf, unsigned int size)
{
	unsigned int r = tavik_gen_below(rng, 100);

	if (r < 80)
		snprintf(buf, size, "p%u", tavik_gen_below(rng, props + 2));
	else if (r < 88)
		snprintf(buf, size, "name");
	else if (r < 95)
		snprintf(buf, size, "compatible");
	else
		snprintf(buf, size, "missing");
}

/* The reader's arguments, and their part of the call's name. */
static int pick_arguments(struct tavik_gen_rng *rng, struct tavik_case *c, char *buf,
			  unsigned int size)
{
	int32_t index;

	switch (c->reader) {
	case CASE_U8:
	case CASE_U32:
	case CASE_STR2INT:
		c->value = pick_number(rng, 300);
		return snprintf(buf, size, "default %u", c->value);
	case CASE_U8_ARRAY:
	case CASE_U16_ARRAY:
		c->value = (uint16_t)pick_number(rng, 70);
		return snprintf(buf, size, "len %u", c->value);
	case CASE_U32_ARRAY:
		c->value = pick_number(rng, 20);
		return snprintf(buf, size, "len %u", c->value);
	case CASE_STRING_INDEX:
		index = one_in(rng, 4) ? (int32_t)pick(rng, u32_edges, ARRAY_SIZE(u32_edges))
				       : (int32_t)tavik_gen_below(rng, 10);
		c->value = (uint32_t)index;
		return snprintf(buf, size, "index %d", index);
	case CASE_U32_COUNT:
	case CASE_COUNT_STRINGS:
	case CASE_STRING_ARRAY:
		c->row = pick_number(rng, 20);
		c->col = pick_number(rng, 8);
		return snprintf(buf, size, "row %u col %u", c->row, c->col);
	case CASE_STRING:
		break;
	}
	buf[0] = 0;
	return 0;
}

void tavik_gen_make_call(const struct tavik_gen_tree *tree, unsigned int index,
			 struct tavik_gen_call *call)
{
	struct tavik_case *c = &call->row;
	struct tavik_gen_rng rng;
	char args[40];
	unsigned int props = 2 * TAVIK_GEN_PROPS;
	const char *fn;

	memset(call, 0, sizeof(*call));
	tavik_gen_rng_init(&rng, tree->seed, 1 + (uint64_t)index);
	c->reader = (enum tavik_case_reader)tavik_gen_below(&rng, CASE_STRING_ARRAY + 1);
	c->by_compatible = one_in(&rng, 3);
	if (c->by_compatible) {
		pick_compatible(&rng, call->where, sizeof(call->where));
	} else {
		const struct tavik_gen_node *n =
			&tree->nodes[tavik_gen_below(&rng, TAVIK_GEN_NODES)];

		snprintf(call->where, sizeof(call->where), "%s", n->path);
		props = n->props;
	}
	pick_prop(&rng, props, call->prop, sizeof(call->prop));
	c->where = one_in(&rng, 50) ? NULL : call->where;
	c->tag = one_in(&rng, 50) ? NULL : "gen";
	c->prop = one_in(&rng, 50) ? NULL : call->prop;
	c->null_data = one_in(&rng, 50);
	c->set_level = 1;
	c->level = pick_mask(&rng);
	c->slots = TAVIK_CASE_SLOTS;
	pick_arguments(&rng, c, args, sizeof(args));

	fn = tavik_case_function(c) + sizeof("tavik_read_") - 1;
	snprintf(call->name, sizeof(call->name), "%s %s %s%s%s%s mask 0x%x", fn,
		 c->where ? c->where : "(null)", c->prop ? c->prop : "(null)", args[0] ? " " : "",
		 args, c->null_data ? " null-out" : "", c->level);
	c->name = call->name;
}
