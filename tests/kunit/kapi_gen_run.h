/* SPDX-License-Identifier: GPL-2.0 */
#ifndef TAVIK_KUNIT_KAPI_GEN_RUN_H
#define TAVIK_KUNIT_KAPI_GEN_RUN_H

#include <linux/types.h>

/* Makes and prints @calls generated calls of @seed; -ENOENT without the subtree. */
int kapi_gen_run(u64 seed, unsigned int calls);

#endif /* TAVIK_KUNIT_KAPI_GEN_RUN_H */
