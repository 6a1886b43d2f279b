// SPDX-License-Identifier: GPL-2.0
/*
 * The case runner's callbacks inside the kernel, shared by the transcript
 * module and the KUnit suite.
 */
#include <linux/of.h>
#include <linux/printk.h>

#include "kernel_env.h"
#include "log/log_tag.h"

static const struct device_node *find_node(const char *path)
{
	return of_find_node_by_path(path);
}

static void put_node(const struct device_node *np)
{
	of_node_put((struct device_node *)np);
}

void tavik_kernel_env(struct tavik_case_env *env,
		      void (*print)(const char *fmt, ...) __printf(1, 2))
{
	env->find_node = find_node;
	env->put_node = put_node;
	env->set_level = tavik_set_log_mask;
	env->print = print;
}
