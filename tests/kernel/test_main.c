// SPDX-License-Identifier: GPL-2.0
/*
 * Runs every row of the shared case table against tavik.ko, then @gen_calls
 * calls generated from @gen_seed over the subtree generated from the same
 * seed, and prints each row's transcript as "tavik-test: ..." lines at
 * KERN_INFO, interleaved with whatever the readers log.  The run over, the
 * transcript is compared with the one the host device tree gives for the
 * same rows.
 *
 * Some rows run under another log mask, set through the hooks of a test
 * build of tavik.ko (kernel_env.h).
 */
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/of.h>
#include <linux/printk.h>
#include <linux/sched.h>

#include "gen.h"
#include "kernel_env.h"
#include "printk_formats.h"
#include "runner.h"

static unsigned long long gen_seed;
module_param(gen_seed, ullong, 0);
MODULE_PARM_DESC(gen_seed, "seed of the generated subtree and calls");

static unsigned int gen_calls;
module_param(gen_calls, uint, 0);
MODULE_PARM_DESC(gen_calls, "how many generated calls to run after the table (0: none)");

static struct tavik_gen_tree gen_tree;
static struct tavik_gen_call gen_call;

static __printf(1, 2) void print(const char *fmt, ...)
{
	struct va_format vaf;
	va_list args;

	va_start(args, fmt);
	vaf.fmt = fmt;
	vaf.va = &args;
	pr_info("tavik-test: %pV\n", &vaf);
	va_end(args);
}

static struct tavik_case_env kernel_env;

/* The formats the host's log stand-in must print as this kernel does. */
static void print_formats(void)
{
	struct device_node *np = of_find_node_by_path(TAVIK_PRINTK_NODE);
	struct device_node *root = of_find_node_by_path("/");

	pr_info(TAVIK_PRINTK_CASE "\n");
	pr_info(TAVIK_PRINTK_FORMATS, TAVIK_PRINTK_ARGS(np, root));
	of_node_put(root);
	of_node_put(np);
}

static int __init tavik_test_init(void)
{
	unsigned int i;

	tavik_kernel_env(&kernel_env, print);
	for (i = 0; i < tavik_case_count; i++)
		tavik_print_case(i, &kernel_env);
	print_formats();
	if (!gen_calls)
		return 0;
	tavik_gen_make_tree(&gen_tree, gen_seed);
	for (i = 0; i < gen_calls; i++) {
		tavik_gen_make_call(&gen_tree, i, &gen_call);
		tavik_print_row("g", i, &gen_call.row, &kernel_env);
		cond_resched();
	}
	return 0;
}

static void __exit tavik_test_exit(void) {}

module_init(tavik_test_init);
module_exit(tavik_test_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("Runs the tavik case table inside the kernel");
