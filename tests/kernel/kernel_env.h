/* SPDX-License-Identifier: GPL-2.0 */
/*
 * What both in-kernel test modules need to run the shared rows: the case
 * runner's callbacks over the kernel's own device-tree services, and the log
 * mask switched through the hooks of a test build of tavik.ko
 * (TAVIK_TEST_HOOKS).
 */
#ifndef TAVIK_TESTS_KERNEL_ENV_H
#define TAVIK_TESTS_KERNEL_ENV_H

#include "runner.h"

/*
 * The runner's callbacks: nodes by path through of_find_node_by_path and
 * released with of_node_put, the mask set with tavik_set_log_mask(), and
 * transcript lines written with @print.
 */
void tavik_kernel_env(struct tavik_case_env *env,
		      void (*print)(const char *fmt, ...) __printf(1, 2));

#endif /* TAVIK_TESTS_KERNEL_ENV_H */
