/* SPDX-License-Identifier: GPL-2.0 */
/*
 * What both in-kernel test modules need to run the shared rows: tavik's log
 * tag, found from two module parameters, and the case runner's callbacks over
 * the kernel's own device-tree services.
 */
#ifndef TAVIK_TESTS_KERNEL_ENV_H
#define TAVIK_TESTS_KERNEL_ENV_H

#include "runner.h"

/*
 * tavik_log_tag is deliberately not exported, so its address comes in as two
 * parameters: the load address of its section (from
 * /sys/module/tavik/sections/) and its offset there (from tavik.ko's symbol
 * table).  Returns the tag, or NULL (after one error line naming @module)
 * when the parameters were not given.
 */
struct log_tag *tavik_kernel_log_tag(const char *module);

/*
 * The runner's callbacks: nodes by path through of_find_node_by_path and
 * released with of_node_put, the mask written to the tag found above, and
 * transcript lines written with @print.
 */
void tavik_kernel_env(struct tavik_case_env *env,
		      void (*print)(const char *fmt, ...) __printf(1, 2));

#endif /* TAVIK_TESTS_KERNEL_ENV_H */
