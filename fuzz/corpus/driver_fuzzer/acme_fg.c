// SPDX-License-Identifier: GPL-2.0
/*
 * Acme fuel gauge: an example power driver that reads its configuration from
 * the device tree with tavik, by node and by compatible string.
 *
 * Not built into the module; `make demo` checks its reads against the Acme
 * Phone One tree (acme-phone.dts) with `tavik check --from`.
 */
#include <linux/i2c.h>
#include <linux/module.h>
#include <linux/of.h>

#include <dt-bindings/power/acme-pmic.h>

#include "tavik.h"

#define ACME_FG_TAG "acme-fg"
#define ACME_FG_DEFAULT_CAPACITY_MAH 3000
#define ACME_FG_MAX_CELLS 2

enum acme_fg_sizes {
	ACME_FG_OCV_POINTS = 7,
	ACME_FG_CAPACITY_STEPS = 6,
	ACME_FG_TEMP_LIMITS = 2,
};

struct acme_fg {
	u8 chemistry;
	u32 design_capacity_mah;
	u32 term_current_ua;
	u16 ocv_mv[ACME_FG_OCV_POINTS];
	u32 temp_limits[ACME_FG_TEMP_LIMITS];
	const char *cell_name;
	const char *battery_id;
	s32 capacity_steps[ACME_FG_CAPACITY_STEPS];
	u32 vbat_max_uv;
	s32 recharge_offset_mv;
};

static int acme_fg_read_battery(struct acme_fg *fg, struct device_node *np)
{
	struct device_node *battery = of_get_child_by_name(np, "battery");
	int ret;

	ret = tavik_read_string(ACME_FG_TAG, battery, "acme,battery-id", &fg->battery_id);
	if (ret == 0)
		ret = tavik_read_string_array(ACME_FG_TAG, battery, "acme,capacity-steps",
					      fg->capacity_steps, ACME_FG_CAPACITY_STEPS, 1);
	of_node_put(battery);
	return ret < 0 ? ret : 0;
}

static int acme_fg_probe(struct i2c_client *client)
{
	struct device_node *np = client->dev.of_node;
	struct acme_fg *fg;
	int cells, ret;

	fg = devm_kzalloc(&client->dev, sizeof(*fg), GFP_KERNEL);
	if (!fg)
		return -ENOMEM;

	/* Values with a fallback: a missing property leaves the default. */
	tavik_read_u8(ACME_FG_TAG, np, "acme,chemistry", &fg->chemistry, ACME_CHEM_LIION);
	tavik_read_u32(ACME_FG_TAG, np, "acme,design-capacity-mah", &fg->design_capacity_mah,
		       ACME_FG_DEFAULT_CAPACITY_MAH);
	tavik_read_u32(ACME_FG_TAG, np, "acme,term-current-microamp", &fg->term_current_ua,
		       ACME_MA(100));

	/* Tables of a fixed size. */
	ret = tavik_read_u16_array(ACME_FG_TAG, np, "acme,ocv-table-mv", fg->ocv_mv,
				   ACME_FG_OCV_POINTS);
	if (ret)
		return ret;
	ret = tavik_read_u32_array(ACME_FG_TAG, np, "acme,temp-limits-decicelsius", fg->temp_limits,
				   ACME_FG_TEMP_LIMITS);
	if (ret)
		return ret;

	cells = tavik_read_count_strings(ACME_FG_TAG, np, "acme,cell-names", ACME_FG_MAX_CELLS, 1);
	if (cells > 0)
		tavik_read_string_index(ACME_FG_TAG, np, "acme,cell-names", 0, &fg->cell_name);

	ret = acme_fg_read_battery(fg, client->dev.of_node);
	if (ret)
		return ret;

	/* Settings of the PMIC's charger, which this driver does not own. */
	tavik_read_u32_compatible(ACME_FG_TAG, "acme,pmic", "vbat-max-microvolt", &fg->vbat_max_uv,
				  4350000);
	tavik_read_str2int_compatible(ACME_FG_TAG, "acme,charger", "recharge-offset-mv",
				      &fg->recharge_offset_mv, 100);

	i2c_set_clientdata(client, fg);
	return 0;
}

static const struct of_device_id acme_fg_of_match[] = {
	{ .compatible = "acme,fg-a55" },
	{ .compatible = "acme,fg" },
	{},
};
MODULE_DEVICE_TABLE(of, acme_fg_of_match);

static struct i2c_driver acme_fg_driver = {
	.driver = {
		.name = "acme-fg",
		.of_match_table = acme_fg_of_match,
	},
	.probe_new = acme_fg_probe,
};
module_i2c_driver(acme_fg_driver);

MODULE_DESCRIPTION("Acme fuel gauge (tavik example)");
MODULE_LICENSE("GPL");
