// SPDX-License-Identifier: GPL-2.0
/*
 * A gauge driver whose reads take every kind of argument: literals,
 * #defines, enum constants, arithmetic and values only known at run time.
 * Its kernel headers are not on the include path.
 */
#include <linux/of.h>
#include <linux/platform_device.h>

#include "tavik.h"

#define TAG "gauge"
#define DEFAULT_CAPACITY 3000
#ifndef GAUGE_MIN
#define GAUGE_MIN 7
#endif

enum gauge_sizes {
	TABLE_LEN = 3,
	NAMES = 2
};

static int gauge_cell(struct device_node *np)
{
	const char *serial;

	return tavik_read_string(TAG, np, "serial", &serial);
}

static int gauge_probe(struct platform_device *pdev)
{
	struct device_node *np = pdev->dev.of_node;
	struct device_node *cell;
	uint32_t capacity, limit;
	uint16_t table[TABLE_LEN];
	int32_t text;
	int count;
	const char *name;

	tavik_read_u32(TAG, np, "capacity", &capacity, DEFAULT_CAPACITY);
	tavik_read_u16_array(TAG, np, "table", table, TABLE_LEN);
	count = tavik_read_count_strings(TAG, np, "names", NAMES, 1);
	tavik_read_string_index(TAG, dev_of_node(&pdev->dev), "names", count - 1, &name);
	tavik_read_str2int(TAG, np, "text", &text, -(2 * 5));
	tavik_read_u32(TAG, np, pdev->name, &limit, GAUGE_MIN);
	cell = of_get_child_by_name(np, "cell");
	gauge_cell(cell);
	tavik_read_u32_compatible("gauge-chg", "test,charger", "limit", &limit, 0x64);
	tavik_read_u32(TAG, of_find_node_by_path("/bus/gauge@36"), "min", &limit, GAUGE_MIN);
	/* Texts a plan must quote. */
	tavik_read_u32_array_compatible("gauge #2", "test,gauge", "no such", &limit, 1);
	return 0;
}

static const struct of_device_id gauge_of_match[] = {
	{ .compatible = "test,gauge" },
	{ .compatible = "test,gauge-v2" },
	{},
};
