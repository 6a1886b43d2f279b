// SPDX-License-Identifier: GPL-2.0
/*
 * The gpio, regulator and battery lookups on real providers: a gpio
 * controller registered here on the fixture's "tavik,test-gpio" node, the
 * fixed regulators the kernel probed from their nodes, and a power supply
 * registered for each call on the consumer's node, an irq domain
 * registered here on the "tavik,test-intc" node.  Each call of
 * tests/kernel_api/consumer_calls.c is made on the consumer's platform
 * device (what devm_ allocates is released right after, in a devres group)
 * and printed as the host prints its model's answer: the error, NULL, the
 * gpio line found (controller node and offset), the irq (its domain's
 * node and hwirq), the regulator's voltage,
 * or the battery info's result and charge_full_design_uah.
 */
#include <linux/device.h>
#include <linux/err.h>
#include <linux/gpio/consumer.h>
#include <linux/gpio/driver.h>
#include <linux/irq.h>
#include <linux/irqdomain.h>
#include <linux/kernel.h>
#include <linux/of.h>
#include <linux/of_irq.h>
#include <linux/of_platform.h>
#include <linux/platform_device.h>
#include <linux/power_supply.h>
#include <linux/regulator/consumer.h>
#include <linux/string.h>

#include "consumer_calls.h"
#include "kapi_consumers_run.h"

// The chip has no hardware behind it: whatever the offset, a line reports itself as an output at
// level 0. The lookups ask with GPIOD_ASIS, so they need no callback to change a direction.
static int line_direction(struct gpio_chip *gc, unsigned int offset)
{
	return GPIO_LINE_DIRECTION_OUT;
}

static int line_get(struct gpio_chip *gc, unsigned int offset)
{
	return 0;
}

static void line_set(struct gpio_chip *gc, unsigned int offset, int value) {}

// A base of -1 lets gpiolib pick the global numbers, so they can differ between boots; the
// printers subtract gc->base to get an offset from 0 to 8. The fwnode is filled in by
// kapi_consumers_run() before the chip is registered.
static struct gpio_chip test_gpio = {
	.label = "tavik-test-gpio",
	.base = -1,
	.ngpio = 9,
	.get_direction = line_direction,
	.get = line_get,
	.set = line_set,
};

// Both the size of the domain and the bound of the sweep in irq_call(), so hwirqs 0 to 15 are
// covered by the two alike.
#define TEST_IRQS 16

// Created by kapi_consumers_run() before the first call, as irq_call() looks up its mappings here
// after each irq lookup.
static struct irq_domain *test_domain;

// Shared by run_one(), for the case line, and gpio_array_call(), for the list of lines found. The
// calls run one after another, and the case line is printed before the call reuses the buffer.
static char consumer_line[160];

/* Returns 1 when @c is an irq call (made and printed, its mappings disposed of). */
static int irq_call(const struct kapi_consumer_call *c, struct platform_device *pdev,
		    const char *what)
{
	struct device_node *np = pdev->dev.of_node;
	const char *fn = c->fn;
	struct irq_data *d;
	unsigned int hw;
	int irq;

	if (!strcmp(fn, "of_irq_get"))
		irq = of_irq_get(np, c->index);
	else if (!strcmp(fn, "irq_of_parse_and_map"))
		irq = (int)irq_of_parse_and_map(np, c->index);
	else if (!strcmp(fn, "of_irq_get_byname"))
		irq = of_irq_get_byname(np, c->id);
	else if (!strcmp(fn, "platform_get_irq"))
		irq = platform_get_irq(pdev, c->index);
	else if (!strcmp(fn, "platform_get_irq_optional"))
		irq = platform_get_irq_optional(pdev, c->index);
	else if (!strcmp(fn, "platform_get_irq_byname"))
		irq = platform_get_irq_byname(pdev, c->id);
	else if (!strcmp(fn, "platform_get_irq_byname_optional"))
		irq = platform_get_irq_byname_optional(pdev, c->id);
	else if (!strcmp(fn, "platform_irq_count"))
		irq = -EOPNOTSUPP;
	else
		return 0;
	// The -EOPNOTSUPP above only keeps this name out of the "return 0" branch. The real call is
	// made here and printed apart, since a positive count is not an irq number and must not be
	// looked up as one.
	if (!strcmp(fn, "platform_irq_count")) {
		pr_info("tavik-test: %s = %d\n", what, platform_irq_count(pdev));
	} else if (irq <= 0) {
		// Failure is 0 from irq_of_parse_and_map() and a negative errno from the others; both
		// print as they are.
		pr_info("tavik-test: %s = %d\n", what, irq);
	} else {
		// The Linux irq number is handed out at run time, so the line names what the tree fixes
		// instead: the controller's node and the hwirq within it.
		d = irq_get_irq_data(irq);
		pr_info("tavik-test: %s = 1 irq=%pOF:%lu\n", what, to_of_node(d->domain->fwnode),
			d->hwirq);
	}
	// A mapping is not a devres resource and would outlive the call. Sweeping the whole domain
	// also catches those made by platform_irq_count(), which returns no irq numbers, and leaves
	// the domain empty for irq_domain_remove().
	for (hw = 0; hw < TEST_IRQS; hw++) {
		irq = irq_find_mapping(test_domain, hw);
		if (irq)
			irq_dispose_mapping(irq);
	}
	return 1;
}

static void print_gpio(const char *what, struct gpio_desc *desc)
{
	struct gpio_chip *gc;

	// An optional lookup may give NULL, which PTR_ERR_OR_ZERO() turns into 0; an error pointer
	// prints as its negative errno.
	if (IS_ERR_OR_NULL(desc)) {
		pr_info("tavik-test: %s = %d\n", what, PTR_ERR_OR_ZERO(desc));
		return;
	}
	// With a base of 512, global number 515 prints as offset 3.
	gc = gpiod_to_chip(desc);
	pr_info("tavik-test: %s = 1 gpio=%pOF:%d\n", what, to_of_node(gc->fwnode),
		desc_to_gpio(desc) - gc->base);
}

// Strips "devm_" from the row's function name and picks the managed or plain call by @devm, so
// "devm_gpiod_get_index" is matched as "gpiod_get_index". The caller needs @devm to know whether
// the descriptor is its own to put.
static struct gpio_desc *get_gpio(const struct kapi_consumer_call *c, struct device *dev,
				  struct fwnode_handle *child, int *devm)
{
	const char *fn = c->fn;

	*devm = !strncmp(fn, "devm_", 5);
	if (*devm)
		fn += 5;
	if (!strcmp(fn, "gpiod_get"))
		return *devm ? devm_gpiod_get(dev, c->id, GPIOD_ASIS)
			     : gpiod_get(dev, c->id, GPIOD_ASIS);
	if (!strcmp(fn, "gpiod_get_optional"))
		return *devm ? devm_gpiod_get_optional(dev, c->id, GPIOD_ASIS)
			     : gpiod_get_optional(dev, c->id, GPIOD_ASIS);
	if (!strcmp(fn, "gpiod_get_index"))
		return *devm ? devm_gpiod_get_index(dev, c->id, c->index, GPIOD_ASIS)
			     : gpiod_get_index(dev, c->id, c->index, GPIOD_ASIS);
	if (!strcmp(fn, "gpiod_get_index_optional"))
		return *devm ? devm_gpiod_get_index_optional(dev, c->id, c->index, GPIOD_ASIS)
			     : gpiod_get_index_optional(dev, c->id, c->index, GPIOD_ASIS);
	// Called in the managed form only; the plain name falls through to -EOPNOTSUPP.
	if (!strcmp(fn, "fwnode_get_gpiod_from_child") && *devm)
		return devm_fwnode_get_gpiod_from_child(dev, c->id, child, GPIOD_ASIS, "tavik");
	if (!strcmp(fn, "fwnode_gpiod_get") && *devm)
		return devm_fwnode_gpiod_get(dev, child, c->id, GPIOD_ASIS, "tavik");
	if (!strcmp(fn, "fwnode_gpiod_get_index"))
		return *devm ? devm_fwnode_gpiod_get_index(dev, child, c->id, c->index, GPIOD_ASIS,
							   "tavik")
			     : fwnode_gpiod_get_index(child, c->id, c->index, GPIOD_ASIS, "tavik");
	return ERR_PTR(-EOPNOTSUPP); /* a gpio function this runner does not call */
}

// Reads the voltage through @reg, so it must run before the regulator is put.
static void print_regulator(const char *what, struct regulator *reg)
{
	if (IS_ERR(reg))
		pr_info("tavik-test: %s = %ld\n", what, PTR_ERR(reg));
	else
		pr_info("tavik-test: %s = 1 uV=%d\n", what, regulator_get_voltage(reg));
}

/* Returns 1 when @c is a regulator call (made and printed). */
static int regulator_call(const struct kapi_consumer_call *c, struct device *dev, const char *what)
{
	const char *fn = c->fn;
	struct regulator *reg;
	int devm = !strncmp(fn, "devm_", 5);

	if (devm)
		fn += 5;
	// The two enable forms return an errno, not a regulator, so there is nothing to put: the
	// release of the devres group undoes them.
	if (!strcmp(fn, "regulator_get_enable")) {
		pr_info("tavik-test: %s = %d\n", what, devm_regulator_get_enable(dev, c->id));
		return 1;
	}
	if (!strcmp(fn, "regulator_get_enable_optional")) {
		pr_info("tavik-test: %s = %d\n", what,
			devm_regulator_get_enable_optional(dev, c->id));
		return 1;
	}
	if (!strcmp(fn, "regulator_get"))
		reg = devm ? devm_regulator_get(dev, c->id) : regulator_get(dev, c->id);
	else if (!strcmp(fn, "regulator_get_optional"))
		reg = devm ? devm_regulator_get_optional(dev, c->id)
			   : regulator_get_optional(dev, c->id);
	else if (!strcmp(fn, "regulator_get_exclusive"))
		reg = devm ? devm_regulator_get_exclusive(dev, c->id)
			   : regulator_get_exclusive(dev, c->id);
	else
		return 0;
	print_regulator(what, reg);
	// Managed regulators go with run_one()'s devres group. A plain one is put here, or a later
	// regulator_get_exclusive() of the same supply would find it in use.
	if (!devm && !IS_ERR(reg))
		regulator_put(reg);
	return 1;
}

static enum power_supply_property test_supply_properties[] = { POWER_SUPPLY_PROP_PRESENT };

static int test_supply_get(struct power_supply *psy, enum power_supply_property psp,
			   union power_supply_propval *val)
{
	val->intval = 1;
	return 0;
}

/* The class wants a property at least; the battery info needs none. */
static const struct power_supply_desc test_supply = {
	.name = "tavik-test-supply",
	.type = POWER_SUPPLY_TYPE_BATTERY,
	.properties = test_supply_properties,
	.num_properties = ARRAY_SIZE(test_supply_properties),
	.get_property = test_supply_get,
};

// Registers a supply on the consumer's node, so that the battery is looked up from there, and
// unregisters it before returning: the next battery call uses the same name. The info is handed
// back while its supply still exists.
static void battery_call(struct device *dev, const char *what)
{
	struct power_supply_config cfg = { .of_node = dev->of_node };
	struct power_supply_battery_info *info;
	struct power_supply *psy;
	int err;

	psy = power_supply_register(dev, &test_supply, &cfg);
	if (IS_ERR(psy)) {
		pr_info("tavik-test: %s not run: power_supply_register gave %ld\n", what,
			PTR_ERR(psy));
		return;
	}
	err = power_supply_get_battery_info(psy, &info);
	if (err) {
		pr_info("tavik-test: %s = %d\n", what, err);
	} else {
		pr_info("tavik-test: %s = 0 full=%d\n", what, info->charge_full_design_uah);
		power_supply_put_battery_info(psy, info);
	}
	power_supply_unregister(psy);
}

/* Returns 1 when @c is a gpio array call (made and printed). */
static int gpio_array_call(const struct kapi_consumer_call *c, struct device *dev, const char *what)
{
	const char *fn = c->fn;
	struct gpio_descs *descs;
	struct gpio_chip *gc;
	unsigned int i;
	int devm = !strncmp(fn, "devm_", 5);

	if (devm)
		fn += 5;
	if (!strcmp(fn, "gpiod_get_array"))
		descs = devm ? devm_gpiod_get_array(dev, c->id, GPIOD_ASIS)
			     : gpiod_get_array(dev, c->id, GPIOD_ASIS);
	else if (!strcmp(fn, "gpiod_get_array_optional"))
		descs = devm ? devm_gpiod_get_array_optional(dev, c->id, GPIOD_ASIS)
			     : gpiod_get_array_optional(dev, c->id, GPIOD_ASIS);
	else
		return 0;
	if (IS_ERR_OR_NULL(descs)) {
		pr_info("tavik-test: %s = %d\n", what, PTR_ERR_OR_ZERO(descs));
		return 1;
	}
	snprintf(consumer_line, sizeof(consumer_line), "1 gpios=");
	for (i = 0; i < descs->ndescs; i++) {
		gc = gpiod_to_chip(descs->desc[i]);
		// Each pass appends at the current end, with a comma before all but the first, as in "1
		// gpios=/a:2,/a:5". The space left counts the terminator, so a long list is cut short and
		// not written past the buffer.
		snprintf(consumer_line + strlen(consumer_line),
			 sizeof(consumer_line) - strlen(consumer_line), "%s%pOF:%d", i ? "," : "",
			 to_of_node(gc->fwnode), desc_to_gpio(descs->desc[i]) - gc->base);
	}
	pr_info("tavik-test: %s = %s\n", what, consumer_line);
	if (!devm)
		gpiod_put_array(descs);
	return 1;
}

// Each handler returns 0 for a name it does not know, which passes the row on to the next.
// get_gpio() comes last and turns a name nobody took into -EOPNOTSUPP.
static void consumer_call(unsigned int index, struct platform_device *pdev,
			  struct fwnode_handle *child)
{
	const struct kapi_consumer_call *c = &kapi_consumer_calls[index];
	struct device *dev = &pdev->dev;
	char what[16];
	struct gpio_desc *desc;
	int devm;

	snprintf(what, sizeof(what), "c%u", index);
	if (irq_call(c, pdev, what))
		return;
	if (!strcmp(c->fn, "power_supply_get_battery_info")) {
		battery_call(dev, what);
		return;
	}
	if (regulator_call(c, dev, what) || gpio_array_call(c, dev, what))
		return;
	if (!strcmp(c->fn, "gpiod_count")) {
		pr_info("tavik-test: %s = %d\n", what, gpiod_count(dev, c->id));
		return;
	}
	desc = get_gpio(c, dev, child, &devm);
	print_gpio(what, desc);
	// Only a plain, successful lookup is put here; putting a managed one too would release it
	// twice.
	if (!devm && !IS_ERR_OR_NULL(desc))
		gpiod_put(desc);
}

static void run_one(unsigned int index)
{
	const struct kapi_consumer_call *c = &kapi_consumer_calls[index];
	struct device_node *np = of_find_node_by_path(c->node);
	struct platform_device *pdev = np ? of_find_device_by_node(np) : NULL;
	struct device_node *child = np && c->child ? of_get_child_by_name(np, c->child) : NULL;
	void *group;

	kapi_consumer_describe(index, consumer_line, sizeof(consumer_line));
	pr_info("tavik-test: case %s\n", consumer_line);
	// A missing child counts only when the row names one; rows without a child pass a NULL handle
	// on.
	if (!pdev || (c->child && !child)) {
		pr_info("tavik-test: c%u not run: no device or node\n", index);
	} else {
		// The group bounds what this call allocates on the device, so releasing it leaves alone
		// what the device held before.
		group = devres_open_group(&pdev->dev, NULL, GFP_KERNEL);
		consumer_call(index, pdev, of_fwnode_handle(child));
		if (group)
			devres_release_group(&pdev->dev, group);
	}
	of_node_put(child);
	// of_node_put() takes NULL, but &pdev->dev of a NULL pdev need not be NULL, hence the test.
	// The reference is the one of_find_device_by_node() took.
	if (pdev)
		put_device(&pdev->dev);
	of_node_put(np);
}

// Sets up the gpio chip, then the irq domain, makes each call and takes both down again. Returns a
// negative errno when a provider can't be set up and 0 otherwise, whatever the lookups themselves
// gave.
int kapi_consumers_run(void)
{
	struct device_node *np = of_find_compatible_node(NULL, NULL, "tavik,test-gpio");
	struct device_node *intc;
	unsigned int i;
	int err;

	if (!np) {
		pr_err("tavik-kunit: no tavik,test-gpio node in the board's tree\n");
		return -ENOENT;
	}
	// Must come before registration: consumers' gpio properties are resolved to the chip by this
	// node, and print_gpio() prints it.
	test_gpio.fwnode = of_fwnode_handle(np);
	err = gpiochip_add_data(&test_gpio, NULL);
	if (err) {
		pr_err("tavik-kunit: the test gpio controller did not register: %d\n", err);
		of_node_put(np);
		return err;
	}
	intc = of_find_compatible_node(NULL, NULL, "tavik,test-intc");
	test_domain =
		intc ? irq_domain_add_linear(intc, TEST_IRQS, &irq_domain_simple_ops, NULL) : NULL;
	// A missing node and a failed registration end alike; the jump still removes the chip
	// registered above.
	if (!test_domain) {
		pr_err("tavik-kunit: no irq domain on a tavik,test-intc node\n");
		err = -ENOENT;
		goto out;
	}
	pr_info("tavik-kunit: consumers begin (%u calls)\n", kapi_consumer_call_count);
	for (i = 0; i < kapi_consumer_call_count; i++)
		run_one(i);
	pr_info("tavik-kunit: consumers end\n");
	irq_domain_remove(test_domain);
// The success path falls through here with err still 0. The node is put after the chip is gone, as
// test_gpio.fwnode points into it.
out:
	of_node_put(intc);
	gpiochip_remove(&test_gpio);
	of_node_put(np);
	return err;
}
