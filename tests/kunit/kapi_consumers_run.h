/* SPDX-License-Identifier: GPL-2.0 */
#ifndef TAVIK_KUNIT_KAPI_CONSUMERS_RUN_H
#define TAVIK_KUNIT_KAPI_CONSUMERS_RUN_H

/* Makes and prints the lookups' calls on the real providers. */
int kapi_consumers_run(void);

#endif /* TAVIK_KUNIT_KAPI_CONSUMERS_RUN_H */
