// SPDX-License-Identifier: GPL-2.0
/*
 * tavik's log tag and the case runner's callbacks inside the kernel, shared
 * by the transcript module and the KUnit suite.
 */
#include <linux/moduleparam.h>
#include <linux/of.h>
#include <linux/printk.h>

#include "kernel_env.h"

static unsigned long log_tag_section;
module_param(log_tag_section, ulong, 0);
MODULE_PARM_DESC(log_tag_section, "load address of the tavik.ko section holding tavik_log_tag");

static unsigned long log_tag_offset;
module_param(log_tag_offset, ulong, 0);
MODULE_PARM_DESC(log_tag_offset, "offset of tavik_log_tag in that section");

static struct log_tag *log_tag;

struct log_tag *tavik_kernel_log_tag(const char *module)
{
	if (!log_tag_section) {
		pr_err("%s: log_tag_section and log_tag_offset are required\n", module);
		return NULL;
	}
	log_tag = (struct log_tag *)(log_tag_section + log_tag_offset);
	return log_tag;
}

static const struct device_node *find_node(const char *path)
{
	return of_find_node_by_path(path);
}

static void put_node(const struct device_node *np)
{
	of_node_put((struct device_node *)np);
}

static void set_level(uint32_t level)
{
	WRITE_ONCE(log_tag->level, level);
}

void tavik_kernel_env(struct tavik_case_env *env,
		      void (*print)(const char *fmt, ...) __printf(1, 2))
{
	env->find_node = find_node;
	env->put_node = put_node;
	env->set_level = set_level;
	env->print = print;
}
