/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Generated calls of the kernel's device-tree API: from one seed, the shape
 * of a subtree (nodes with children, unit addresses and phandles) and any
 * number of calls of the kernel API case table's functions over it, the
 * device_ forms included.  The host writes the subtree's properties
 * (kapi_tree_writer.h); the host's model of each call (host/kernel_api/)
 * and the kernel's own function print the same transcript lines, which are
 * then compared line by line.
 *
 * Plain C with no library, so that it builds into the KUnit module.
 */
#ifndef TAVIK_TESTS_KAPI_GEN_H
#define TAVIK_TESTS_KAPI_GEN_H

#include "api_runner.h"
#include "gen.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KAPI_GEN_ROOT "/tavik-kapi-gen"
#define KAPI_GEN_NODES 20
#define KAPI_GEN_DEPTH 3
/* Properties p0, p1, ... of a node: at least this many, fewer than twice. */
#define KAPI_GEN_PROPS 6
/*
 * Node k carries phandle KAPI_GEN_PHANDLE + k, written out, so that the
 * board's tree and the host's hold the same cells.
 */
#define KAPI_GEN_PHANDLE 0x4b00
/*
 * Every node also holds e1, e2, e3, e5, e6 and e12: that many bytes, each
 * length off every element width, so that each call meets them often.
 */
#define KAPI_GEN_ODD_LENGTHS                                                                       \
	{                                                                                          \
		1, 2, 3, 5, 6, 12                                                                  \
	}
/* Compatible texts tavik-kgen,c0 ... a node may carry. */
#define KAPI_GEN_COMPATIBLES 6
/* Texts the string lists are made of, and the calls match against. */
#define KAPI_GEN_WORDS 6
/* The cells property the phandle lists use. */
#define KAPI_GEN_CELLS "#tavik-cells"
/* The transcript line's room. */
#define KAPI_GEN_LINE 900

struct kapi_gen_node {
	char path[TAVIK_GEN_PATH]; /* "/tavik-kapi-gen/n3@1f/n7" */
	const char *name;	   /* the last component, inside @path */
	unsigned int parent;	   /* index of the parent; the root (0) names itself */
	unsigned int depth;	   /* 0 for the root */
	unsigned int props;	   /* properties p0 .. p<props - 1> */
};

struct kapi_gen_tree {
	uint64_t seed;
	struct kapi_gen_node nodes[KAPI_GEN_NODES];
};

void kapi_gen_make_tree(struct kapi_gen_tree *tree, uint64_t seed);

/* Word @i of the pool the string lists draw from. */
const char *kapi_gen_word(unsigned int i);

/*
 * The functions called: every function of the case table, and the device_
 * form of each fwnode_ one that has it.  Call @index calls target
 * @index % kapi_gen_target_count(), so that every target is called once in
 * every that many calls.
 */
unsigned int kapi_gen_target_count(void);
/* The kernel name of target @i. */
const char *kapi_gen_target_name(unsigned int i);

struct kapi_gen_call {
	struct kapi_case row; /* the arguments; no expectations */
	int device_form;      /* call the device_ form of the row's function */
	const char *function; /* the kernel name called */
	char name[256];	      /* "k<index> <function> <arguments>" */
	char node[TAVIK_GEN_PATH];
	char from[TAVIK_GEN_PATH];
	char prop[24];
	char text[TAVIK_GEN_PATH];
};

void kapi_gen_make_call(const struct kapi_gen_tree *tree, unsigned int index,
			struct kapi_gen_call *call);

/* Whether the call's function stores string pointers (not integers). */
int kapi_gen_stores_strings(const struct kapi_gen_call *call);

/*
 * The transcript line of what a call gave: "k<index> = <result>", the
 * elements stored (hex, as their C type holds them), the strings (their
 * bytes in hex), the node handed back, and the bytes changed past what was
 * stored.
 */
void kapi_gen_format(const struct kapi_gen_call *call, unsigned int index,
		     const struct kapi_outcome *o, char *buf, unsigned int size);

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_TESTS_KAPI_GEN_H */
