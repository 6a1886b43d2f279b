// SPDX-License-Identifier: GPL-2.0
/*
 * The shared case table as the KUnit suite "tavik": one parameterised case
 * per reader, one parameter per row.  Each row is checked as the host's
 * case_table_test checks it: the result, every inspected buffer element, the
 * string slot, the exact log records the call wrote (all at level 3), the
 * log mask put back, and every node's reference count left where it was.
 *
 * Some rows run under another log mask, set through the hooks of a test
 * build of tavik.ko (kernel_env.h).  The suite is run from the module's init,
 * after the line that announces how many rows there are.
 */
#include <kunit/test.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>

#include "api_cases.h"
#include "kapi_consumers_run.h"
#include "kapi_gen_run.h"
#include "kernel_api_suite.h"
#include "kernel_env.h"
#include "log/log_tag.h"
#include "log_capture.h"
#include "node_refs.h"
#include "runner.h"

static __printf(1, 2) void no_print(const char *fmt, ...) {}

static struct tavik_case_env kunit_env;

/* One row's worth of state; static, as kernel stacks are small. */
static struct node_refs refs_before, refs_after;
static struct log_capture capture;

static void expect_log(struct kunit *test, const struct tavik_case *c)
{
	unsigned int expected = 0, i;

	while (expected < TAVIK_CASE_LOG_LINES && c->log[expected])
		expected++;
	KUNIT_EXPECT_EQ_MSG(test, capture.dropped, 0u, "more than %d log records",
			    LOG_CAPTURE_RECORDS);
	for (i = 0; i < capture.count || i < expected; i++) {
		const struct log_record *r = &capture.records[i];

		if (i >= capture.count) {
			KUNIT_FAIL(test, "log record missing: %s", c->log[i]);
		} else if (i >= expected) {
			KUNIT_FAIL(test, "log record not expected: <%d>%s", r->level, r->text);
		} else {
			KUNIT_EXPECT_EQ_MSG(test, r->level, 3, "level of %s", r->text);
			KUNIT_EXPECT_STREQ(test, r->text, c->log[i]);
		}
	}
}

static void run_row(struct kunit *test)
{
	const struct tavik_case *c = test->param_value;
	struct tavik_case_outcome o;
	unsigned int i;

	KUNIT_ASSERT_NOT_NULL_MSG(test, c, "no rows for this reader");

	node_refs_take(&refs_before);
	log_capture_start(&capture, c->name);
	tavik_run_case(c, &kunit_env, &o);
	log_capture_stop(&capture);
	node_refs_take(&refs_after);

	KUNIT_ASSERT_FALSE_MSG(test, o.node_missing, "node %s missing from the tree", c->where);
	KUNIT_EXPECT_EQ(test, o.result, c->result);
	for (i = 0; i < tavik_case_slots(c); i++)
		KUNIT_EXPECT_EQ_MSG(test, o.data[i], c->data[i], "element %u", i);
	if (tavik_case_has_out(c)) {
		KUNIT_ASSERT_EQ_MSG(test, !!o.out_written, !!c->out, "string slot written");
		if (c->out)
			KUNIT_EXPECT_STREQ(test, o.out, c->out);
	}
	expect_log(test, c);
	node_refs_expect_same(test, &refs_before, &refs_after);
	KUNIT_EXPECT_EQ(test, tavik_log_mask(), TAVIK_LOG_DEFAULT_MASK);
}

/* The row after @prev that calls @reader; "<index> <name>" into @desc. */
static const void *next_row(const void *prev, char *desc, enum tavik_case_reader reader)
{
	const struct tavik_case *c = prev ? (const struct tavik_case *)prev + 1 : tavik_cases;
	const struct tavik_case *end = tavik_cases + tavik_case_count;

	while (c < end && c->reader != reader)
		c++;
	if (c == end)
		return NULL;
	snprintf(desc, KUNIT_PARAM_DESC_SIZE, "%u %s", (unsigned int)(c - tavik_cases), c->name);
	return c;
}

/* One case per reader: read_u8 runs every row of CASE_U8, and so on. */
#define READER_CASE(name, NAME, shape, data_t, num_t)                                              \
	static const void *read_##name##_rows(const void *prev, char *desc)                        \
	{                                                                                          \
		return next_row(prev, desc, CASE_##NAME);                                          \
	}                                                                                          \
	static void read_##name(struct kunit *test)                                                \
	{                                                                                          \
		run_row(test);                                                                     \
	}
TAVIK_READERS(READER_CASE)
#undef READER_CASE

static struct kunit_case tavik_cases_by_reader[] = {
#define READER_PARAM(name, NAME, shape, data_t, num_t)                                             \
	KUNIT_CASE_PARAM(read_##name, read_##name##_rows),
	TAVIK_READERS(READER_PARAM)
#undef READER_PARAM
		{}
};

static struct kunit_suite tavik_suite = {
	.name = "tavik",
	.test_cases = tavik_cases_by_reader,
};

static struct kunit_suite *tavik_suites[] = { &tavik_suite, &tavik_kernel_api_suite };

static unsigned long long kapi_seed = 1;
module_param(kapi_seed, ullong, 0444);
MODULE_PARM_DESC(kapi_seed, "seed of the generated kernel API calls");
static unsigned int kapi_calls;
module_param(kapi_calls, uint, 0444);
MODULE_PARM_DESC(kapi_calls, "generated kernel API calls made after the suites (0: none)");

static int __init tavik_kunit_init(void)
{
	int err;

	tavik_kernel_env(&kunit_env, no_print);
	pr_info("tavik-kunit: %u rows\n", tavik_case_count);
	pr_info("tavik-kunit: %u kernel api rows\n", kapi_case_count);
	err = __kunit_test_suites_init(tavik_suites, ARRAY_SIZE(tavik_suites));
	if (!err)
		err = kapi_consumers_run();
	if (err || !kapi_calls)
		return err;
	return kapi_gen_run(kapi_seed, kapi_calls);
}

static void __exit tavik_kunit_exit(void)
{
	__kunit_test_suites_exit(tavik_suites, ARRAY_SIZE(tavik_suites));
}

module_init(tavik_kunit_init);
module_exit(tavik_kunit_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("KUnit suite: the tavik case table inside the kernel");
