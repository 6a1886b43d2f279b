/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Runs rows of the kernel API case table.  Plain C: the same file builds
 * into the host test and into the KUnit module, calling whichever
 * implementation of the kernel's functions it is linked with.
 */
#ifndef TAVIK_TESTS_API_RUNNER_H
#define TAVIK_TESTS_API_RUNNER_H

#include "api_cases.h"

#ifdef __cplusplus
extern "C" {
#endif

struct device_node;

struct kapi_env {
	/* The node at @path with one reference (of_find_node_by_path), or NULL. */
	struct device_node *(*find_node)(const char *path);
	/* %pOF of @np into @buf. */
	void (*node_path)(const struct device_node *np, char *buf, unsigned int size);
	/* Call the device_ form of a fwnode_ row (the host has a struct device). */
	int device_form;
};

#define KAPI_BUFFER 64
#define KAPI_FILL 0xa5
#define KAPI_PATH 128
/* Elements or string pointers an outcome keeps: every one KAPI_BUFFER holds. */
#define KAPI_STORED KAPI_BUFFER

struct kapi_outcome {
	int result;
	unsigned int stored; /* leading elements or pointers no longer the fill */
	int64_t data[KAPI_STORED];
	const char *strs[KAPI_STORED];
	/* Bytes past the stored elements (or pointers) that changed. */
	unsigned int clobbered;
	char found[KAPI_PATH]; /* the node returned; "" for none */
	int node_missing;      /* the row's node or from node is not in the tree */
	int unsupported;       /* no such row function in this build */
};

void kapi_run(const struct kapi_case *c, const struct kapi_env *env, struct kapi_outcome *o);

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_TESTS_API_RUNNER_H */
