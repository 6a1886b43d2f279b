// SPDX-License-Identifier: GPL-2.0
/*
 * Acme PMIC charger: an example power driver that reads the device tree with
 * the kernel's own API (of_property_*, device_property_*), beside the fuel
 * gauge that uses tavik.  It is a cell of the PMIC: its node is the PMIC's
 * "charger" child, and the PMIC-wide settings are on its parent device's
 * node.
 *
 * Not built into the module; `make demo` runs its probe against the Acme
 * Phone One tree with `tavik check --from`.
 */
#include <linux/module.h>
#include <linux/of.h>
#include <linux/platform_device.h>
#include <linux/property.h>

#define ACME_CHG_LIMITS 4
#define ACME_CHG_MAX_UA 3000000

struct acme_charger {
	u32 vbat_max_uv;
	u32 limits_ma[ACME_CHG_LIMITS];
	u32 max_ua;
	bool foldback;
};

static int acme_charger_probe(struct platform_device *pdev)
{
	struct device *dev = &pdev->dev;
	struct device_node *pmic = dev->parent->of_node;
	struct acme_charger *chg;
	int count, ret;

	chg = devm_kzalloc(dev, sizeof(*chg), GFP_KERNEL);
	if (!chg)
		return -ENOMEM;

	ret = of_property_read_u32(pmic, "vbat-max-microvolt", &chg->vbat_max_uv);
	if (ret)
		return dev_err_probe(dev, ret, "no battery voltage limit\n");

	count = of_property_count_u32_elems(pmic, "input-current-limits-ma");
	if (count <= 0 || count > ACME_CHG_LIMITS)
		return -EINVAL;
	of_property_read_u32_array(pmic, "input-current-limits-ma", chg->limits_ma, count);

	chg->foldback = of_property_read_bool(dev->of_node, "thermal-foldback");

	/* Required: the board's charge current limit, within the chip's. */
	ret = device_property_read_u32(dev, "acme,charge-current-max-microamp", &chg->max_ua);
	if (ret)
		return dev_err_probe(dev, ret, "no charge current limit\n");
	if (chg->max_ua > ACME_CHG_MAX_UA)
		return -ERANGE;

	platform_set_drvdata(pdev, chg);
	return 0;
}

static const struct of_device_id acme_charger_of_match[] = {
	{ .compatible = "acme,charger" },
	{},
};
MODULE_DEVICE_TABLE(of, acme_charger_of_match);

static struct platform_driver acme_charger_driver = {
	.probe = acme_charger_probe,
	.driver = {
		.name = "acme-charger",
		.of_match_table = acme_charger_of_match,
	},
};
module_platform_driver(acme_charger_driver);

MODULE_DESCRIPTION("Acme PMIC charger (kernel API example)");
MODULE_LICENSE("GPL");
