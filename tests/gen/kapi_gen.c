// SPDX-License-Identifier: GPL-2.0
/*
 * The seeded calls of the kernel API, shared by the host and the KUnit
 * module.  The shape draws from stream 0 of the seed, call @index from
 * stream 1 + @index (as in gen.c), so that any call can be made alone.
 */
#include "kapi_gen.h"

#ifdef __KERNEL__
#include <linux/kernel.h>
#include <linux/string.h>
#else
#include <stdio.h>
#include <string.h>
#endif

static int one_in(struct tavik_gen_rng *rng, uint32_t n)
{
	return tavik_gen_below(rng, n) == 0;
}

void kapi_gen_make_tree(struct kapi_gen_tree *tree, uint64_t seed)
{
	struct tavik_gen_rng rng;
	unsigned int k;

	tavik_gen_rng_init(&rng, seed, 0);
	tree->seed = seed;
	for (k = 0; k < KAPI_GEN_NODES; k++) {
		struct kapi_gen_node *n = &tree->nodes[k];
		unsigned int p;
		int at;

		n->props = KAPI_GEN_PROPS + tavik_gen_below(&rng, KAPI_GEN_PROPS);
		if (k == 0) {
			snprintf(n->path, sizeof(n->path), "%s", KAPI_GEN_ROOT);
			n->name = n->path + 1;
			n->parent = 0;
			n->depth = 0;
			continue;
		}
		p = tavik_gen_below(&rng, k);
		while (tree->nodes[p].depth >= KAPI_GEN_DEPTH)
			p = tree->nodes[p].parent;
		n->parent = p;
		n->depth = tree->nodes[p].depth + 1;
		/* Paths stay short (depth 3), so the parent's always fits. */
		at = (int)strlen(tree->nodes[p].path);
		memcpy(n->path, tree->nodes[p].path, at);
		n->path[at++] = '/';
		if (one_in(&rng, 3))
			snprintf(n->path + at, sizeof(n->path) - at, "n%u@%x", k,
				 tavik_gen_below(&rng, 0x100));
		else
			snprintf(n->path + at, sizeof(n->path) - at, "n%u", k);
		n->name = n->path + at;
	}
}

static const char *const words[KAPI_GEN_WORDS] = { "alpha", "beta", "gamma", "okay", "", "Alpha" };

const char *kapi_gen_word(unsigned int i)
{
	return words[i % KAPI_GEN_WORDS];
}

/*
 * fwnode_for_each_child_node is a loop, not a function: only its device_
 * form (device_get_child_node_count) is a target.
 */
static int has_own_form(enum kapi_fn fn)
{
	return fn != KAPI_FW_CHILD_NODE_COUNT;
}

static unsigned int targets(enum kapi_fn *fn, int *device_form, unsigned int want)
{
	unsigned int n = 0, f;

	for (f = 0; f < KAPI_FN_COUNT; f++) {
		if (has_own_form((enum kapi_fn)f)) {
			if (n == want) {
				*fn = (enum kapi_fn)f;
				*device_form = 0;
			}
			n++;
		}
		if (kapi_device_name((enum kapi_fn)f)) {
			if (n == want) {
				*fn = (enum kapi_fn)f;
				*device_form = 1;
			}
			n++;
		}
	}
	return n;
}

unsigned int kapi_gen_target_count(void)
{
	enum kapi_fn fn;
	int device_form;

	return targets(&fn, &device_form, ~0u);
}

const char *kapi_gen_target_name(unsigned int i)
{
	enum kapi_fn fn = KAPI_FN_COUNT;
	int device_form = 0;

	targets(&fn, &device_form, i);
	if (fn == KAPI_FN_COUNT)
		return NULL;
	return device_form ? kapi_device_name(fn) : kapi_fn_name(fn);
}

/* Bytes per element of the integer reads (KAPI_BUFFER bounds what they store). */
static unsigned int width_of(enum kapi_fn fn)
{
	switch (fn) {
	case KAPI_OF_READ_U8_ARRAY:
	case KAPI_OF_READ_VARIABLE_U8_ARRAY:
	case KAPI_FW_READ_U8_ARRAY:
		return 1;
	case KAPI_OF_READ_U16_ARRAY:
	case KAPI_OF_READ_VARIABLE_U16_ARRAY:
	case KAPI_FW_READ_U16_ARRAY:
		return 2;
	case KAPI_OF_READ_U32_ARRAY:
	case KAPI_OF_READ_VARIABLE_U32_ARRAY:
	case KAPI_FW_READ_U32_ARRAY:
		return 4;
	case KAPI_OF_READ_U64_ARRAY:
	case KAPI_OF_READ_VARIABLE_U64_ARRAY:
	case KAPI_FW_READ_U64_ARRAY:
		return 8;
	default:
		return 0;
	}
}

/* The functions that give a NULL output a meaning (count, skip the length). */
static int takes_null_output(enum kapi_fn fn)
{
	switch (fn) {
	case KAPI_OF_READ_STRING_INDEX:
	case KAPI_OF_READ_STRING_ARRAY:
	case KAPI_OF_FIND_PROPERTY:
	case KAPI_OF_GET_PROPERTY:
	case KAPI_FW_READ_U8:
	case KAPI_FW_READ_U16:
	case KAPI_FW_READ_U32:
	case KAPI_FW_READ_U64:
	case KAPI_FW_READ_U8_ARRAY:
	case KAPI_FW_READ_U16_ARRAY:
	case KAPI_FW_READ_U32_ARRAY:
	case KAPI_FW_READ_U64_ARRAY:
	case KAPI_FW_READ_STRING:
	case KAPI_FW_READ_STRING_ARRAY:
		return 1;
	default:
		return 0;
	}
}

static const struct kapi_gen_node *pick_node(struct tavik_gen_rng *rng,
					     const struct kapi_gen_tree *tree)
{
	return &tree->nodes[tavik_gen_below(rng, KAPI_GEN_NODES)];
}

/*
 * A property name: mostly one of the node's own p0, p1, ... (sometimes one
 * past them) or one of its odd lengths, else one every node may carry: the phandle lists, the gpio
 * and supply references, status, compatible, name, phandle, the cells; or none.
 */
static void pick_prop(struct tavik_gen_rng *rng, unsigned int props, char *buf, unsigned int size)
{
	static const char *const common[] = { "refs",	 "x-gpios",	 "vdd-supply",
					      "status",	 "compatible",	 "name",
					      "phandle", KAPI_GEN_CELLS, "missing" };
	static const unsigned int odd[] = KAPI_GEN_ODD_LENGTHS;
	unsigned int r = tavik_gen_below(rng, 100);

	if (r < 45)
		snprintf(buf, size, "p%u", tavik_gen_below(rng, props + 2));
	else if (r < 70)
		snprintf(buf, size, "e%u", odd[tavik_gen_below(rng, ARRAY_SIZE(odd))]);
	else
		snprintf(buf, size, "%s", common[tavik_gen_below(rng, ARRAY_SIZE(common))]);
}

static void pick_compatible(struct tavik_gen_rng *rng, char *buf, unsigned int size)
{
	unsigned int i = tavik_gen_below(rng, KAPI_GEN_COMPATIBLES + 1), j;

	if (i == KAPI_GEN_COMPATIBLES) {
		snprintf(buf, size, one_in(rng, 2) ? "tavik-kgen,c" : "tavik-kgen,nobody");
		return;
	}
	snprintf(buf, size, "tavik-kgen,c%u", i);
	if (one_in(rng, 4))
		for (j = 0; buf[j]; j++)
			if (buf[j] >= 'a' && buf[j] <= 'z')
				buf[j] = (char)(buf[j] - 'a' + 'A');
}

/* A node name: a node's own (with or without its unit address), or none. */
static void pick_name(struct tavik_gen_rng *rng, const struct kapi_gen_tree *tree, char *buf,
		      unsigned int size)
{
	const struct kapi_gen_node *n = &tree->nodes[1 + tavik_gen_below(rng, KAPI_GEN_NODES - 1)];
	unsigned int len = (unsigned int)strcspn(n->name, "@");

	if (one_in(rng, 8))
		snprintf(buf, size, "nobody");
	else if (one_in(rng, 4))
		snprintf(buf, size, "%s", n->name);
	else
		snprintf(buf, size, "%.*s", (int)len, n->name);
}

/* A path: a node's, with a trailing slash or options now and then, or none. */
static void pick_path(struct tavik_gen_rng *rng, const struct kapi_gen_tree *tree, char *buf,
		      unsigned int size)
{
	const struct kapi_gen_node *n = pick_node(rng, tree);

	switch (tavik_gen_below(rng, 8)) {
	case 0:
		snprintf(buf, size, "%s/", n->path);
		break;
	case 1:
		snprintf(buf, size, "%s:opt", n->path);
		break;
	case 2:
		snprintf(buf, size, "%s/nobody", n->path);
		break;
	default:
		snprintf(buf, size, "%s", n->path);
		break;
	}
}

/*
 * An index: mostly small, sometimes at an edge up to @largest.  The indexed
 * integer reads pass (index + 1) * width on in 32 bits; past that the
 * kernel reads beyond the value, so their largest keeps it within 32 bits.
 */
static int pick_index(struct tavik_gen_rng *rng, int largest)
{
	static const int edges[] = { 0, 1, 2, 3, 15, 16, 0x0fffffff, 0x7fffffff };
	int v = edges[tavik_gen_below(rng, ARRAY_SIZE(edges))];

	if (!one_in(rng, 6))
		return (int)tavik_gen_below(rng, 6);
	return v > largest ? largest : v;
}

/* The node a walk continues after: mostly a child of @n, else any node. */
static void pick_from(struct tavik_gen_rng *rng, const struct kapi_gen_tree *tree,
		      const struct kapi_gen_node *n, struct kapi_gen_call *call)
{
	unsigned int k, tries;

	if (one_in(rng, 3))
		return;
	for (tries = 0; tries < 8; tries++) {
		k = tavik_gen_below(rng, KAPI_GEN_NODES);
		if (one_in(rng, 4) || (k && &tree->nodes[tree->nodes[k].parent] == n)) {
			snprintf(call->from, sizeof(call->from), "%s", tree->nodes[k].path);
			call->row.from = call->from;
			return;
		}
	}
}

/* The arguments after the node and property, by what the function takes. */
static void pick_arguments(struct tavik_gen_rng *rng, const struct kapi_gen_tree *tree,
			   const struct kapi_gen_node *n, struct kapi_gen_call *call)
{
	struct kapi_case *c = &call->row;
	unsigned int w = width_of(c->fn);

	if (w) {
		c->count = tavik_gen_below(rng, one_in(rng, 3) ? KAPI_BUFFER / w + 1 : 5);
		c->max = one_in(rng, 4)
				 ? 0
				 : c->count + tavik_gen_below(rng, KAPI_BUFFER / w + 1 - c->count);
	}
	switch (c->fn) {
	case KAPI_OF_READ_U32_INDEX:
		c->index = pick_index(rng, 0x3ffffffe);
		break;
	case KAPI_OF_READ_U64_INDEX:
		c->index = pick_index(rng, 0x1ffffffe);
		break;
	case KAPI_OF_PARSE_PHANDLE:
	case KAPI_FW_FIND_REFERENCE:
		c->index = pick_index(rng, 0x7fffffff);
		break;
	case KAPI_OF_READ_STRING_INDEX:
		c->index = (int)tavik_gen_below(rng, 8);
		break;
	case KAPI_OF_READ_STRING_ARRAY:
	case KAPI_FW_READ_STRING_ARRAY:
		c->count = tavik_gen_below(rng, KAPI_SLOTS + 1);
		break;
	case KAPI_OF_COUNT_ELEMS_OF_SIZE: {
		static const int sizes[] = { 1, 2, 3, 4, 5, 8, 16, -1, -4 };

		c->count = (uint32_t)sizes[tavik_gen_below(rng, ARRAY_SIZE(sizes))];
		break;
	}
	case KAPI_OF_MATCH_STRING:
	case KAPI_FW_MATCH_STRING:
		snprintf(call->text, sizeof(call->text), "%s",
			 one_in(rng, 8) ? "nothing"
					: kapi_gen_word(tavik_gen_below(rng, KAPI_GEN_WORDS)));
		c->text = call->text;
		break;
	case KAPI_OF_DEVICE_IS_COMPATIBLE:
	case KAPI_OF_GET_COMPATIBLE_CHILD:
		pick_compatible(rng, call->text, sizeof(call->text));
		c->text = call->text;
		break;
	case KAPI_OF_FIND_COMPATIBLE_NODE:
		pick_compatible(rng, call->text, sizeof(call->text));
		c->text = call->text;
		pick_from(rng, tree, n, call);
		break;
	case KAPI_OF_GET_CHILD_BY_NAME:
	case KAPI_FW_NAMED_CHILD:
		pick_name(rng, tree, call->text, sizeof(call->text));
		c->text = call->text;
		break;
	case KAPI_OF_FIND_NODE_BY_NAME:
		pick_name(rng, tree, call->text, sizeof(call->text));
		c->text = call->text;
		pick_from(rng, tree, n, call);
		break;
	case KAPI_OF_FIND_NODE_BY_PATH:
		pick_path(rng, tree, call->text, sizeof(call->text));
		c->text = call->text;
		break;
	case KAPI_OF_GET_NEXT_CHILD:
	case KAPI_OF_GET_NEXT_AVAILABLE_CHILD:
	case KAPI_FW_NEXT_CHILD:
	case KAPI_FW_NEXT_AVAILABLE_CHILD:
		pick_from(rng, tree, n, call);
		break;
	case KAPI_OF_COUNT_PHANDLE_WITH_ARGS:
		if (!one_in(rng, 4)) {
			snprintf(call->text, sizeof(call->text), "%s",
				 one_in(rng, 8) ? "#nobody-cells" : KAPI_GEN_CELLS);
			c->text = call->text;
		}
		break;
	case KAPI_OF_PARSE_PHANDLE_WITH_ARGS:
	case KAPI_FW_REFERENCE_ARGS:
		c->index = pick_index(rng, 0x7fffffff);
		c->count = tavik_gen_below(rng, 4);
		if (!one_in(rng, 4)) {
			snprintf(call->text, sizeof(call->text), "%s",
				 one_in(rng, 8) ? "#nobody-cells" : KAPI_GEN_CELLS);
			c->text = call->text;
		}
		break;
	case KAPI_OF_PARSE_PHANDLE_WITH_FIXED_ARGS:
		c->index = pick_index(rng, 0x7fffffff);
		c->count = tavik_gen_below(rng, 4);
		break;
	default:
		break;
	}
	if (takes_null_output(c->fn) && one_in(rng, 8))
		c->null_out = 1;
}

/* Functions that take no node argument. */
static int takes_no_node(enum kapi_fn fn)
{
	return fn == KAPI_OF_FIND_NODE_BY_PATH || fn == KAPI_OF_FIND_NODE_BY_NAME ||
	       fn == KAPI_OF_FIND_COMPATIBLE_NODE;
}

void kapi_gen_make_call(const struct kapi_gen_tree *tree, unsigned int index,
			struct kapi_gen_call *call)
{
	struct kapi_case *c = &call->row;
	const struct kapi_gen_node *n;
	struct tavik_gen_rng rng;
	enum kapi_fn fn = KAPI_FN_COUNT;
	int at;

	memset(call, 0, sizeof(*call));
	targets(&fn, &call->device_form, index % kapi_gen_target_count());
	call->function = call->device_form ? kapi_device_name(fn) : kapi_fn_name(fn);
	tavik_gen_rng_init(&rng, tree->seed, 1 + (uint64_t)index);
	c->fn = fn;
	n = pick_node(&rng, tree);
	if (!takes_no_node(fn) && !one_in(&rng, 40)) {
		snprintf(call->node, sizeof(call->node), "%s", n->path);
		c->node = call->node;
	}
	pick_prop(&rng, n->props, call->prop, sizeof(call->prop));
	c->prop = call->prop;
	pick_arguments(&rng, tree, n, call);

	at = snprintf(call->name, sizeof(call->name), "k%u %s %s %s", index, call->function,
		      c->node ? c->node : "-", c->prop);
	if (at > 0 && (unsigned int)at < sizeof(call->name))
		snprintf(call->name + at, sizeof(call->name) - at,
			 " text=%s from=%s count=%u max=%u index=%d%s", c->text ? c->text : "-",
			 c->from ? c->from : "-", c->count, c->max, c->index,
			 c->null_out ? " null-out" : "");
	c->name = call->name;
}

int kapi_gen_stores_strings(const struct kapi_gen_call *call)
{
	switch (call->row.fn) {
	case KAPI_OF_READ_STRING:
	case KAPI_OF_READ_STRING_INDEX:
	case KAPI_OF_READ_STRING_ARRAY:
	case KAPI_FW_READ_STRING:
	case KAPI_FW_READ_STRING_ARRAY:
		return 1;
	default:
		return 0;
	}
}

/* Appends a number to @buf at *@at, cutting the text short rather than overrunning. */
static void append(char *buf, unsigned int size, unsigned int *at, const char *fmt,
		   unsigned long long v)
{
	int n;

	if (*at >= size)
		return;
	n = snprintf(buf + *at, size - *at, fmt, v);
	if (n > 0)
		*at += (unsigned int)n;
}

static void append_text(char *buf, unsigned int size, unsigned int *at, const char *text)
{
	int n;

	if (*at >= size)
		return;
	n = snprintf(buf + *at, size - *at, "%s", text);
	if (n > 0)
		*at += (unsigned int)n;
}

void kapi_gen_format(const struct kapi_gen_call *call, unsigned int index,
		     const struct kapi_outcome *o, char *buf, unsigned int size)
{
	unsigned int at = 0, i;
	const unsigned char *s;

	append(buf, size, &at, "k%llu = ", index);
	append(buf, size, &at, "%lld", (unsigned long long)(long long)o->result);
	for (i = 0; i < o->stored && i < KAPI_STORED; i++) {
		if (!kapi_gen_stores_strings(call)) {
			append(buf, size, &at, i ? ",%llx" : " v=%llx",
			       (unsigned long long)o->data[i]);
			continue;
		}
		/* The bytes in hex: the generated strings hold any byte. */
		append_text(buf, size, &at, i ? ",\"" : " s=\"");
		for (s = (const unsigned char *)o->strs[i]; s && *s; s++)
			append(buf, size, &at, "%02llx", *s);
		append_text(buf, size, &at, "\"");
	}
	if (o->found[0]) {
		append_text(buf, size, &at, " node=");
		append_text(buf, size, &at, o->found);
	}
	if (o->clobbered)
		append(buf, size, &at, " clobbered=%llu", o->clobbered);
}
