/*
 * A platform driver's probe reads u32 and u64 values at huge indexes, then a string and a child's
 * value.
 */
#include <linux/of.h>
static int f_probe(struct platform_device *pdev)
{
	struct device_node *np = pdev->dev.of_node;
	const char *name;
	u32 v, w;
	u64 d;
	/* Index 0x40000000 times 4 bytes is 2^32, an offset that 32-bit arithmetic would wrap to 0. */
	if (of_property_read_u32_index(np, "fuzz,cells", 0x40000000, &v))
		return -EINVAL;
	/* Eight-byte elements reach the same 2^32 at half the index. */
	of_property_read_u64_index(np, "fuzz,cells", 0x20000000, &d);
	of_property_read_string(np, "fuzz,name", &name);
	of_property_read_u32(of_get_child_by_name(np, "child"), "fuzz,value", &w);
	return v > w ? 0 : -ENODEV;
}
static const struct of_device_id f_match[] = { { .compatible = "fuzz,dev" }, {} };
static struct platform_driver f_driver = {
	.probe = f_probe,
	.driver = { .name = "f", .of_match_table = f_match },
};
