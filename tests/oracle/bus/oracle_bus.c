// SPDX-License-Identifier: GPL-2.0
/*
 * Test buses and providers for running real drivers on nodes taken from real
 * boards under QEMU's virt board.
 *
 * A node compatible with "tavik,oracle-bus" holds the assembled nodes; its
 * children become platform devices only when this module is loaded, so that
 * the drivers built into the kernel bind after the tracer is armed.
 *
 * "tavik,oracle-i2c" is an i2c adapter whose clients are its child nodes.  A
 * client address answers only when the adapter's node has a property for it
 * (XX: the 7-bit address in two lower-case hex digits):
 *   "tavik,regs-XX"   a byte list of (register, value) pairs: 256 byte
 *                     registers, as most chips behind regmap have;
 *   "tavik,words-XX"  a cell list of (register, value) pairs: 256 16-bit
 *                     registers, each sent low byte first, as SMBus words.
 *   "tavik,fixed-XX"  a byte list of registers that keep their value when
 *                     written (status and ID registers, self-clearing bits).
 * The registers not given read 0.  A write's first byte sets the register
 * pointer, the bytes after it are stored; a read returns the registers from
 * the pointer on.  A transfer to an address without such a property fails
 * with -ENXIO, as a bus where no device acknowledges it.
 *
 * "tavik,oracle-gpio" stands in for a board's gpio and interrupt controllers:
 * 256 lines that read back what was last written (0 at first), and an
 * interrupt domain over them that never fires.  It takes the board's own
 * specifiers: "#gpio-cells" of 2 (line, flags) or 3 (bank, line, flags; 32
 * lines a bank), "#interrupt-cells" of 1 to 3.
 *
 * "tavik,oracle-supply" stands in for a power supply a board's node names in
 * its "power-supplies": the power-supply core holds back the registration of
 * a supply whose suppliers are not registered.
 */
#include <linux/bitmap.h>
#include <linux/gpio/driver.h>
#include <linux/i2c.h>
#include <linux/irq.h>
#include <linux/irqdomain.h>
#include <linux/module.h>
#include <linux/of.h>
#include <linux/of_platform.h>
#include <linux/platform_device.h>
#include <linux/power_supply.h>

#define ORACLE_I2C_ADDRESSES 128
#define ORACLE_GPIO_LINES 256

struct oracle_i2c_client {
	bool present;
	bool words;
	bool high_byte; /* the next byte of a word register is its high one */
	u8 pointer;
	u16 regs[256];
	DECLARE_BITMAP(fixed, 256);
};

static u8 oracle_i2c_next(struct oracle_i2c_client *client)
{
	u16 reg = client->regs[client->pointer];

	if (!client->words)
		return client->regs[client->pointer++];
	client->high_byte = !client->high_byte;
	if (client->high_byte)
		return reg & 0xff;
	client->pointer++;
	return reg >> 8;
}

static void oracle_i2c_store(struct oracle_i2c_client *client, u8 byte)
{
	u16 *reg = &client->regs[client->pointer];
	bool fixed = test_bit(client->pointer, client->fixed);

	if (!client->words) {
		if (!fixed)
			*reg = byte;
		client->pointer++;
		return;
	}
	client->high_byte = !client->high_byte;
	if (client->high_byte) {
		if (!fixed)
			*reg = (*reg & 0xff00) | byte;
		return;
	}
	if (!fixed)
		*reg = (*reg & 0x00ff) | (byte << 8);
	client->pointer++;
}

struct oracle_i2c {
	struct i2c_adapter adapter;
	struct oracle_i2c_client clients[ORACLE_I2C_ADDRESSES];
};

static void oracle_i2c_read(struct oracle_i2c_client *client, struct i2c_msg *msg)
{
	u16 i, len = msg->len;

	client->high_byte = false;
	if (msg->flags & I2C_M_RECV_LEN) {
		/* A block read: its first byte is the count of those after it. */
		len = min_t(u16, client->regs[client->pointer] & 0xff, I2C_SMBUS_BLOCK_MAX) + 1;
		msg->len = len;
	}
	for (i = 0; i < len; i++)
		msg->buf[i] = oracle_i2c_next(client);
}

static void oracle_i2c_write(struct oracle_i2c_client *client, const struct i2c_msg *msg)
{
	u16 i;

	if (!msg->len)
		return;
	client->pointer = msg->buf[0];
	client->high_byte = false;
	for (i = 1; i < msg->len; i++)
		oracle_i2c_store(client, msg->buf[i]);
}

static int oracle_i2c_xfer(struct i2c_adapter *adapter, struct i2c_msg *msgs, int num)
{
	struct oracle_i2c *bus = i2c_get_adapdata(adapter);
	int i;

	for (i = 0; i < num; i++) {
		struct oracle_i2c_client *client;

		if (msgs[i].flags & I2C_M_TEN || msgs[i].addr >= ORACLE_I2C_ADDRESSES)
			return -ENXIO;
		client = &bus->clients[msgs[i].addr];
		if (!client->present)
			return -ENXIO;
		if (msgs[i].flags & I2C_M_RD)
			oracle_i2c_read(client, &msgs[i]);
		else
			oracle_i2c_write(client, &msgs[i]);
	}
	return num;
}

static u32 oracle_i2c_functionality(struct i2c_adapter *adapter)
{
	return I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL | I2C_FUNC_SMBUS_READ_BLOCK_DATA;
}

static const struct i2c_algorithm oracle_i2c_algorithm = {
	.master_xfer = oracle_i2c_xfer,
	.functionality = oracle_i2c_functionality,
};

/* Fills a client's byte registers from "tavik,regs-XX". */
static int oracle_i2c_load_bytes(struct device *dev, struct oracle_i2c_client *client,
				 const char *name)
{
	const u8 *pairs;
	int len, i;

	pairs = of_get_property(dev->of_node, name, &len);
	if (!pairs)
		return 0;
	if (len % 2) {
		dev_err(dev, "%s: an odd number of bytes\n", name);
		return -EINVAL;
	}
	client->present = true;
	for (i = 0; i < len; i += 2)
		client->regs[pairs[i]] = pairs[i + 1];
	return 0;
}

/* Fills a client's word registers from "tavik,words-XX". */
static int oracle_i2c_load_words(struct device *dev, struct oracle_i2c_client *client,
				 const char *name)
{
	const __be32 *pairs;
	int len, i;

	pairs = of_get_property(dev->of_node, name, &len);
	if (!pairs)
		return 0;
	if (len % 8) {
		dev_err(dev, "%s: not a list of (register, value) cell pairs\n", name);
		return -EINVAL;
	}
	if (client->present) {
		dev_err(dev, "%s: the address has byte registers too\n", name);
		return -EINVAL;
	}
	client->present = true;
	client->words = true;
	for (i = 0; i < len / 4; i += 2)
		client->regs[be32_to_cpu(pairs[i]) & 0xff] = be32_to_cpu(pairs[i + 1]);
	return 0;
}

/* Marks the registers "tavik,fixed-XX" lists as kept on writes. */
static void oracle_i2c_load_fixed(struct device *dev, struct oracle_i2c_client *client,
				  const char *name)
{
	const u8 *regs;
	int len, i;

	regs = of_get_property(dev->of_node, name, &len);
	for (i = 0; regs && i < len; i++)
		set_bit(regs[i], client->fixed);
}

/*
 * The client address a property "tavik,KIND-XX" is for, or -1 when the
 * property is not of that kind.
 */
static int oracle_i2c_address(const char *name, const char *kind)
{
	size_t len = strlen(kind);
	unsigned int address;

	if (strncmp(name, kind, len) || kstrtouint(name + len, 16, &address))
		return -1;
	return address < ORACLE_I2C_ADDRESSES ? address : -1;
}

/*
 * Fills the clients' registers from the node's own properties, so that the
 * adapter looks up only the names it has, not 3 x 128 that it might.
 */
static int oracle_i2c_load(struct device *dev, struct oracle_i2c *bus)
{
	struct property *prop;
	int address, ret;

	for_each_property_of_node(dev->of_node, prop) {
		address = oracle_i2c_address(prop->name, "tavik,regs-");
		if (address >= 0) {
			ret = oracle_i2c_load_bytes(dev, &bus->clients[address], prop->name);
			if (ret)
				return ret;
		}
		address = oracle_i2c_address(prop->name, "tavik,words-");
		if (address >= 0) {
			ret = oracle_i2c_load_words(dev, &bus->clients[address], prop->name);
			if (ret)
				return ret;
		}
	}
	for_each_property_of_node(dev->of_node, prop) {
		address = oracle_i2c_address(prop->name, "tavik,fixed-");
		if (address >= 0)
			oracle_i2c_load_fixed(dev, &bus->clients[address], prop->name);
	}
	return 0;
}

static int oracle_i2c_probe(struct platform_device *pdev)
{
	struct oracle_i2c *bus;
	int ret;

	bus = devm_kzalloc(&pdev->dev, sizeof(*bus), GFP_KERNEL);
	if (!bus)
		return -ENOMEM;
	ret = oracle_i2c_load(&pdev->dev, bus);
	if (ret)
		return ret;
	bus->adapter.owner = THIS_MODULE;
	bus->adapter.algo = &oracle_i2c_algorithm;
	bus->adapter.dev.parent = &pdev->dev;
	bus->adapter.dev.of_node = pdev->dev.of_node;
	bus->adapter.nr = -1;
	strscpy(bus->adapter.name, dev_name(&pdev->dev), sizeof(bus->adapter.name));
	i2c_set_adapdata(&bus->adapter, bus);
	return devm_i2c_add_adapter(&pdev->dev, &bus->adapter);
}

struct oracle_gpio {
	struct gpio_chip chip;
	struct irq_domain *domain;
	DECLARE_BITMAP(values, ORACLE_GPIO_LINES);
};

static int oracle_gpio_get(struct gpio_chip *chip, unsigned int offset)
{
	struct oracle_gpio *gpio = gpiochip_get_data(chip);

	return test_bit(offset, gpio->values);
}

static void oracle_gpio_set(struct gpio_chip *chip, unsigned int offset, int value)
{
	struct oracle_gpio *gpio = gpiochip_get_data(chip);

	assign_bit(offset, gpio->values, value);
}

static int oracle_gpio_input(struct gpio_chip *chip, unsigned int offset)
{
	return 0;
}

static int oracle_gpio_output(struct gpio_chip *chip, unsigned int offset, int value)
{
	oracle_gpio_set(chip, offset, value);
	return 0;
}

static int oracle_gpio_to_irq(struct gpio_chip *chip, unsigned int offset)
{
	struct oracle_gpio *gpio = gpiochip_get_data(chip);

	return irq_create_mapping(gpio->domain, offset);
}

static int oracle_gpio_xlate(struct gpio_chip *chip, const struct of_phandle_args *spec,
			     u32 *flags)
{
	unsigned int line;

	if (spec->args_count != chip->of_gpio_n_cells)
		return -EINVAL;
	line = spec->args_count == 3 ? spec->args[0] * 32 + spec->args[1] : spec->args[0];
	if (line >= chip->ngpio)
		return -EINVAL;
	if (flags)
		*flags = spec->args[spec->args_count - 1];
	return line;
}

static void oracle_irq_nop(struct irq_data *data)
{
}

static int oracle_irq_set_type(struct irq_data *data, unsigned int type)
{
	return 0;
}

static struct irq_chip oracle_irq_chip = {
	.name = "oracle-gpio",
	.irq_mask = oracle_irq_nop,
	.irq_unmask = oracle_irq_nop,
	.irq_set_type = oracle_irq_set_type,
	.flags = IRQCHIP_SKIP_SET_WAKE,
};

static int oracle_irq_map(struct irq_domain *domain, unsigned int virq, irq_hw_number_t hwirq)
{
	irq_set_chip_data(virq, domain->host_data);
	irq_set_chip_and_handler(virq, &oracle_irq_chip, handle_simple_irq);
	return 0;
}

/*
 * The board's own specifier: one cell (the line), two (line, flags) or
 * three as the GIC's (kind, line, flags).
 */
static int oracle_irq_xlate(struct irq_domain *domain, struct device_node *node, const u32 *spec,
			    unsigned int count, unsigned long *hwirq, unsigned int *type)
{
	if (count < 1 || count > 3)
		return -EINVAL;
	*hwirq = spec[count == 3 ? 1 : 0] % ORACLE_GPIO_LINES;
	*type = count > 1 ? spec[count - 1] & IRQ_TYPE_SENSE_MASK : IRQ_TYPE_NONE;
	return 0;
}

static const struct irq_domain_ops oracle_irq_ops = {
	.map = oracle_irq_map,
	.xlate = oracle_irq_xlate,
};

static void oracle_irq_remove(void *domain)
{
	irq_domain_remove(domain);
}

static int oracle_gpio_probe(struct platform_device *pdev)
{
	struct device *dev = &pdev->dev;
	struct oracle_gpio *gpio;
	u32 cells;
	int ret;

	gpio = devm_kzalloc(dev, sizeof(*gpio), GFP_KERNEL);
	if (!gpio)
		return -ENOMEM;
	gpio->domain = irq_domain_add_linear(dev->of_node, ORACLE_GPIO_LINES, &oracle_irq_ops,
					     gpio);
	if (!gpio->domain)
		return -ENOMEM;
	ret = devm_add_action_or_reset(dev, oracle_irq_remove, gpio->domain);
	if (ret)
		return ret;
	gpio->chip.label = dev_name(dev);
	gpio->chip.parent = dev;
	gpio->chip.owner = THIS_MODULE;
	gpio->chip.base = -1;
	gpio->chip.ngpio = ORACLE_GPIO_LINES;
	gpio->chip.get = oracle_gpio_get;
	gpio->chip.set = oracle_gpio_set;
	gpio->chip.direction_input = oracle_gpio_input;
	gpio->chip.direction_output = oracle_gpio_output;
	gpio->chip.to_irq = oracle_gpio_to_irq;
	gpio->chip.of_xlate = oracle_gpio_xlate;
	if (of_property_read_u32(dev->of_node, "#gpio-cells", &cells) || cells < 2 || cells > 3) {
		dev_err(dev, "#gpio-cells: 2 or 3 wanted\n");
		return -EINVAL;
	}
	gpio->chip.of_gpio_n_cells = cells;
	return devm_gpiochip_add_data(dev, &gpio->chip, gpio);
}

static const enum power_supply_property oracle_supply_properties[] = {
	POWER_SUPPLY_PROP_ONLINE,
};

static int oracle_supply_get(struct power_supply *supply, enum power_supply_property property,
			     union power_supply_propval *value)
{
	value->intval = 1;
	return 0;
}

static int oracle_supply_probe(struct platform_device *pdev)
{
	struct power_supply_config config = { .of_node = pdev->dev.of_node };
	struct power_supply_desc *desc;
	struct power_supply *supply;

	desc = devm_kzalloc(&pdev->dev, sizeof(*desc), GFP_KERNEL);
	if (!desc)
		return -ENOMEM;
	desc->name = dev_name(&pdev->dev);
	desc->type = POWER_SUPPLY_TYPE_MAINS;
	desc->properties = oracle_supply_properties;
	desc->num_properties = ARRAY_SIZE(oracle_supply_properties);
	desc->get_property = oracle_supply_get;
	supply = devm_power_supply_register(&pdev->dev, desc, &config);
	return PTR_ERR_OR_ZERO(supply);
}

static int oracle_bus_probe(struct platform_device *pdev)
{
	return devm_of_platform_populate(&pdev->dev);
}

static const struct of_device_id oracle_i2c_ids[] = { { .compatible = "tavik,oracle-i2c" }, {} };
static const struct of_device_id oracle_gpio_ids[] = { { .compatible = "tavik,oracle-gpio" }, {} };
static const struct of_device_id oracle_supply_ids[] = {
	{ .compatible = "tavik,oracle-supply" },
	{}
};

static const struct of_device_id oracle_bus_ids[] = { { .compatible = "tavik,oracle-bus" }, {} };

static struct platform_driver oracle_i2c_driver = {
	.probe = oracle_i2c_probe,
	.driver = { .name = "tavik-oracle-i2c", .of_match_table = oracle_i2c_ids },
};

static struct platform_driver oracle_gpio_driver = {
	.probe = oracle_gpio_probe,
	.driver = { .name = "tavik-oracle-gpio", .of_match_table = oracle_gpio_ids },
};

static struct platform_driver oracle_supply_driver = {
	.probe = oracle_supply_probe,
	.driver = { .name = "tavik-oracle-supply", .of_match_table = oracle_supply_ids },
};

static struct platform_driver oracle_bus_driver = {
	.probe = oracle_bus_probe,
	.driver = { .name = "tavik-oracle-bus", .of_match_table = oracle_bus_ids },
};

static struct platform_driver *const oracle_drivers[] = {
	&oracle_gpio_driver,
	&oracle_i2c_driver,
	&oracle_supply_driver,
	&oracle_bus_driver,
};

static int __init oracle_init(void)
{
	return platform_register_drivers(oracle_drivers, ARRAY_SIZE(oracle_drivers));
}
module_init(oracle_init);

static void __exit oracle_exit(void)
{
	platform_unregister_drivers(oracle_drivers, ARRAY_SIZE(oracle_drivers));
}
module_exit(oracle_exit);

MODULE_DESCRIPTION("Test i2c adapter, gpio and interrupt controller, power supply and bus for the oracle");
MODULE_LICENSE("GPL v2");
