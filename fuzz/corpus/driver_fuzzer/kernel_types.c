// SPDX-License-Identifier: GPL-2.0
/*
 * Kernel C read without the kernel's headers: its types (u32, bool), errno
 * names and macros are unknown, and every read must still be found.
 */
#include <linux/of.h>

#include "tavik.h"

#define TAG "kt"

static int kt_probe(struct device *dev)
{
	struct device_node *np = dev->of_node;
	u32 val;
	bool on = true;

	if (tavik_read_u32(TAG, np, "a", &val, 5))
		return -EINVAL;
	tavik_read_u32(TAG, np, "b", &val, KT_MACRO_FROM_A_MISSING_HEADER);
	tavik_read_u32(TAG, np, "c", &val, sizeof(u32) * 2 + true);
	tavik_read_u8(TAG, np, "d", (u8 *)&val, true);
	return 0;
}

static const struct of_device_id kt_match[] = {
	{ .compatible = "test,kt" },
	{},
};
