/* SPDX-License-Identifier: GPL-2.0 */
/* The KUnit suite of the kernel API case table, run beside the suite "tavik". */
#ifndef TAVIK_KUNIT_KERNEL_API_SUITE_H
#define TAVIK_KUNIT_KERNEL_API_SUITE_H

#include <kunit/test.h>

extern struct kunit_suite tavik_kernel_api_suite;

#endif /* TAVIK_KUNIT_KERNEL_API_SUITE_H */
