// SPDX-License-Identifier: GPL-2.0
/*
 * The kernel API case table (tests/kernel_api/) as the KUnit suite
 * "tavik_kernel_api": every row calls the kernel's own function of the
 * row's name on the fixture nodes (a fwnode_ row its device_ form too) and is checked as the host
 * checks it: the result, every byte of the buffer, the strings stored, the node handed back, the
 * exact log records, and every node's reference count left where it was.
 *
 * The gpio, regulator and battery lookups need providers: they are made on
 * real ones after the suites (kapi_consumers_run.c).
 */
#include <kunit/test.h>
#include <linux/kernel.h>
#include <linux/of.h>

#include "api_runner.h"
#include "kernel_api_suite.h"
#include "log_capture.h"
#include "node_refs.h"

static struct device_node *kapi_find(const char *path)
{
	return of_find_node_by_path(path);
}

static void kapi_path(const struct device_node *np, char *buf, unsigned int size)
{
	snprintf(buf, size, "%pOF", np);
}

static const struct kapi_env kapi_kernel = { kapi_find, kapi_path, 0 };
static const struct kapi_env kapi_kernel_device = { kapi_find, kapi_path, 1 };

/* One row's worth of state; static, as kernel stacks are small. */
static struct node_refs kapi_refs_before, kapi_refs_after;
static struct log_capture kapi_log;
static struct kapi_outcome kapi_out;

static void kapi_expect_log(struct kunit *test, const struct kapi_case *c)
{
	KUNIT_EXPECT_EQ(test, kapi_log.count + kapi_log.dropped, c->log ? 1u : 0u);
	if (c->log && kapi_log.count) {
		KUNIT_EXPECT_EQ(test, kapi_log.records[0].level, 3);
		KUNIT_EXPECT_STREQ(test, kapi_log.records[0].text, c->log);
	}
}

/* The row through @env: the fwnode_ form, or with env->device_form its device_ form. */
static void kapi_check(struct kunit *test, const struct kapi_case *c, const struct kapi_env *env)
{
	const struct kapi_outcome *o = &kapi_out;
	unsigned int i;

	node_refs_take(&kapi_refs_before);
	log_capture_start(&kapi_log, c->name);
	kapi_run(c, env, &kapi_out);
	log_capture_stop(&kapi_log);
	node_refs_take(&kapi_refs_after);

	KUNIT_ASSERT_FALSE_MSG(test, o->node_missing, "a node of the row is not in the tree");
	KUNIT_ASSERT_FALSE(test, o->unsupported);
	KUNIT_EXPECT_EQ(test, o->result, c->result);
	KUNIT_EXPECT_EQ(test, o->stored, c->stored);
	for (i = 0; i < c->stored && i < o->stored && i < KAPI_SLOTS; i++) {
		if (c->strs[i])
			KUNIT_EXPECT_STREQ_MSG(test, o->strs[i], c->strs[i], "string %u", i);
		else
			KUNIT_EXPECT_EQ_MSG(test, o->data[i], c->data[i], "element %u", i);
	}
	KUNIT_EXPECT_EQ_MSG(test, o->clobbered, 0u, "bytes stored past the expected elements");
	KUNIT_EXPECT_STREQ(test, o->found, c->found ? c->found : "");
	kapi_expect_log(test, c);
	node_refs_expect_same(test, &kapi_refs_before, &kapi_refs_after);
}

/* A fwnode_ row runs again through its device_ form, which must give the same. */
static void kapi_row(struct kunit *test)
{
	const struct kapi_case *c = test->param_value;

	kapi_check(test, c, &kapi_kernel);
	if (kapi_device_name(c->fn)) {
		kunit_info(test, "again as %s", kapi_device_name(c->fn));
		kapi_check(test, c, &kapi_kernel_device);
	}
}

/* "<index> <function>: <name>" for each row. */
static const void *kapi_rows(const void *prev, char *desc)
{
	const struct kapi_case *c = prev ? (const struct kapi_case *)prev + 1 : kapi_cases;

	if (c == kapi_cases + kapi_case_count)
		return NULL;
	snprintf(desc, KUNIT_PARAM_DESC_SIZE, "%u %s: %s", (unsigned int)(c - kapi_cases),
		 kapi_fn_name(c->fn), c->name);
	return c;
}

static struct kunit_case kapi_kunit_cases[] = { KUNIT_CASE_PARAM(kapi_row, kapi_rows), {} };

struct kunit_suite tavik_kernel_api_suite = {
	.name = "tavik_kernel_api",
	.test_cases = kapi_kunit_cases,
};
