// SPDX-License-Identifier: GPL-2.0
/*
 * tavik_trace_calls.ko: makes each kind of call tavik_trace.ko hooks on the
 * node of tests/fixtures/trace.dtsi, and after each call prints the record
 * the trace must hold for it, built from what the call handed this module
 * ("tavik-trace-calls: line=N fn=... node=... prop=... ret=... value=..."),
 * so that scripts/kernel/trace_check.py can compare the two line by line.
 * N is the source line of the expectation: the call it follows lies between
 * the previous expectation's line and N, where the record's caller must
 * resolve through this module's debug info.
 * Where a record cannot show the value ("?") the line says so.
 */
#include <linux/err.h>
#include <linux/gpio/consumer.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/of.h>
#include <linux/platform_device.h>
#include <linux/power_supply.h>
#include <linux/printk.h>
#include <linux/property.h>
#include <linux/regulator/consumer.h>

// At load, this looks up one device-tree node and passes it to six helpers that exercise the OF,
// fwnode, device and power-supply interfaces in turn. Each helper makes a real call, then prints
// the matching expectation straight after it, so new calls must keep that pairing and order. Text
// is formatted into static buffers without a lock, which works because everything runs in sequence
// from module init. Many calls go through inline wrappers, so the function named in an expectation
// is often the underlying one, and its result may differ from what the wrapper returned.
#define FIXTURE "/tavik-trace"

// Slot 0 holds the node being queried for a whole helper, slot 1 the node a call returned. A line
// can therefore show both, and a result must not be formatted into slot 0 while the helper's "at"
// is still in use.
static char node_buf[2][128];
// Shared by u64s(), texts(), count() and text(): each overwrites the last value, so one line can
// carry only one of them.
static char value_buf[256];

/* "\"<path>\"", or "-" for none; @slot picks one of two buffers. */
static const char *path(const struct device_node *np, int slot)
{
	if (!np)
		return "-";
	snprintf(node_buf[slot], sizeof(node_buf[slot]), "\"%pOF\"", np);
	return node_buf[slot];
}

static const char *fw_path(const struct fwnode_handle *fwnode, int slot)
{
	// A handle that is NULL, an error pointer or not backed by a device-tree node comes out as
	// "-".
	return path(is_of_node(fwnode) ? to_of_node(fwnode) : NULL, slot);
}

static void expect_at(int line, const char *fn, const char *node, const char *prop, long ret,
		      const char *value)
{
	// The quotes are added to prop here, while node and value must arrive already quoted. A NULL
	// prop prints as a bare "-", distinct from a property of that name.
	pr_info("tavik-trace-calls: line=%d fn=%s node=%s prop=%s%s%s ret=%ld value=%s\n", line, fn,
		node, prop ? "\"" : "", prop ? prop : "-", prop ? "\"" : "", ret, value);
}

// A macro, so that __LINE__ is taken at the place of use; inside the function it would be the same
// for each record.
#define expect(...) expect_at(__LINE__, __VA_ARGS__)

/* As expect() for a pointer result: "-" for NULL, else 0. */
static void expect_ptr_at(int line, const char *fn, const char *node, const char *prop,
			  const void *ret, const char *value)
{
	pr_info("tavik-trace-calls: line=%d fn=%s node=%s prop=%s%s%s ret=%s value=%s\n", line, fn,
		node, prop ? "\"" : "", prop ? prop : "-", prop ? "\"" : "", ret ? "0" : "-",
		value);
}

#define expect_ptr(...) expect_ptr_at(__LINE__, __VA_ARGS__)

// Formats n values as "{1,2}"; an n of zero or below, such as a failed call's negative result,
// gives "{}".
static const char *u64s(const u64 *v, int n)
{
	// len is the running write offset. The callers pass at most 8 values: 8 x 20 digits, 7 commas
	// and 2 braces make 169 characters, which fit in the 256-byte buffer.
	int i, len = snprintf(value_buf, sizeof(value_buf), "{");

	for (i = 0; i < n; i++)
		len += snprintf(value_buf + len, sizeof(value_buf) - len, "%s%llu", i ? "," : "",
				v[i]);
	snprintf(value_buf + len, sizeof(value_buf) - len, "}");
	return value_buf;
}

static const char *texts(const char *const *s, int n)
{
	int i, len = snprintf(value_buf, sizeof(value_buf), "{");

	for (i = 0; i < n; i++)
		len += snprintf(value_buf + len, sizeof(value_buf) - len, "%s\"%s\"", i ? "," : "",
				s[i]);
	snprintf(value_buf + len, sizeof(value_buf) - len, "}");
	return value_buf;
}

static const char *count(long n)
{
	snprintf(value_buf, sizeof(value_buf), "%ld", n);
	return value_buf;
}

static const char *text(const char *s)
{
	snprintf(value_buf, sizeof(value_buf), "\"%s\"", s);
	return value_buf;
}

// 120 values take 960 bytes, kept static and so off the small kernel stack.
static u64 wide[120];

static void of_arrays(struct device_node *np)
{
	const char *at = path(np, 0);
	u8 b[8];
	u16 h[8];
	u32 w[8];
	u64 v[8];
	int ret, i;

	// With a minimum of 1 and a maximum of 8 the result is the number of elements read, never
	// above 8, so it can index the local arrays. A negative error skips the widening loop, which
	// exists because u64s() takes only u64 values.
	ret = of_property_read_variable_u8_array(np, "bytes", b, 1, 8);
	for (i = 0; i < ret; i++)
		v[i] = b[i];
	expect("of_property_read_variable_u8_array", at, "bytes", ret, u64s(v, ret));
	ret = of_property_read_variable_u16_array(np, "shorts", h, 1, 8);
	for (i = 0; i < ret; i++)
		v[i] = h[i];
	expect("of_property_read_variable_u16_array", at, "shorts", ret, u64s(v, ret));
	ret = of_property_read_variable_u32_array(np, "cells", w, 1, 8);
	for (i = 0; i < ret; i++)
		v[i] = w[i];
	expect("of_property_read_variable_u32_array", at, "cells", ret, u64s(v, ret));
	ret = of_property_read_variable_u64_array(np, "wide", v, 1, 8);
	expect("of_property_read_variable_u64_array", at, "wide", ret, u64s(v, ret));
	// of_property_read_u32() is an inline wrapper that turns success into 0 but passes errors
	// through. Its result equals the underlying call's only on failure, which is what this read
	// and the next expect.
	ret = of_property_read_u32(np, "empty", w);
	expect("of_property_read_variable_u32_array", at, "empty", ret, "-");
	ret = of_property_read_u32(np, "absent", w);
	expect("of_property_read_variable_u32_array", at, "absent", ret, "-");
	// This is a function of its own that returns 0 rather than a count, so the number of values
	// shown is fixed at 1.
	ret = of_property_read_u64(np, "wide", v);
	expect("of_property_read_u64", at, "wide", ret, u64s(v, 1));
	// Index 2 selects the third cell; success is again 0, not a count.
	ret = of_property_read_u32_index(np, "cells", 2, w);
	v[0] = w[0];
	expect("of_property_read_u32_index", at, "cells", ret, u64s(v, 1));
	ret = of_property_read_variable_u64_array(np, "big", wide, 1, ARRAY_SIZE(wide));
	expect("of_property_read_variable_u64_array", at, "big", ret, "?");
	ret = of_property_count_u32_elems(np, "cells");
	expect("of_property_count_elems_of_size", at, "cells", ret, count(ret));
}

static void of_strings(struct device_node *np)
{
	const char *at = path(np, 0);
	const char *s[3];
	int ret;

	// The strings returned point into the property's own value, so nothing is freed here.
	ret = of_property_read_string(np, "text", s);
	expect("of_property_read_string", at, "text", ret, text(s[0]));
	/* The record escapes what this module prints as it is. */
	ret = of_property_read_string(np, "escapes", s);
	expect("of_property_read_string", at, "escapes", ret, "\"a\\\"b\\\\c\\td\"");
	// Reading an array, counting and reading by index are all inline wrappers over one helper,
	// hence the shared function name in their expectations.
	ret = of_property_read_string_array(np, "texts", s, 2);
	expect("of_property_read_string_helper", at, "texts", ret, texts(s, ret));
	ret = of_property_count_strings(np, "texts");
	expect("of_property_read_string_helper", at, "texts", ret, count(ret));
	ret = of_property_read_string_index(np, "texts", 1, s);
	// The index wrapper reports success as 0 while the helper returns 1 for the one string
	// fetched, so the helper's 1 is written out instead of ret.
	expect("of_property_read_string_helper", at, "texts", 1, texts(s, 1));
	/* A negative skip: -1 writes nothing, -2 every string (6.1's loop). */
	ret = of_property_read_string_helper(np, "texts", s, 1, -1);
	expect("of_property_read_string_helper", at, "texts", ret, "{}");
	// Here -2 + 1 wraps to a huge unsigned bound, so sz no longer limits the writes: "texts" must
	// hold no more strings than the three slots of s. The result is the count plus 2, so three
	// strings give 5 and ret - 2 recovers the number stored.
	ret = of_property_read_string_helper(np, "texts", s, 1, -2);
	expect("of_property_read_string_helper", at, "texts", ret, texts(s, ret - 2));
	/* "ok" is written before the unterminated string fails the call. */
	ret = of_property_read_string_array(np, "bad-texts", s, 3);
	expect("of_property_read_string_helper", at, "bad-texts", ret, "?");
	// The result is the index of the matching string, so there is no separate value to show.
	ret = of_property_match_string(np, "texts", "three");
	expect("of_property_match_string", at, "texts", ret, "-");
}

static void of_lookups(struct device_node *np)
{
	const char *at = path(np, 0);
	struct device_node *found, *child;
	struct of_phandle_args args;
	const void *p;
	int ret;

	p = of_find_property(np, "empty", NULL);
	expect_ptr("of_find_property", at, "empty", p, p ? "1" : "0");
	// The wrapper returns only a bool and hides the pointer that of_find_property() gave. NULL can
	// be stated as the result because the property is expected to be missing.
	ret = of_property_read_bool(np, "absent");
	expect_ptr("of_find_property", at, "absent", NULL, ret ? "1" : "0");
	p = of_get_property(np, "text", NULL);
	expect_ptr("of_get_property", at, "text", p, p ? "1" : "0");

	// This reference is held to the end of the function, as child is used again below.
	child = of_get_child_by_name(np, "child");
	expect_ptr("of_get_child_by_name", at, "child", child, path(child, 1));
	found = of_get_child_by_name(np, "none");
	expect_ptr("of_get_child_by_name", at, "none", found, "-");
	ret = of_device_is_available(child);
	expect("of_device_is_available", path(child, 1), NULL, ret, "-");
	// The iterator drops the reference of the node it is given, so an extra one is taken to keep
	// child valid.
	found = of_get_next_available_child(np, of_node_get(child));
	expect_ptr("of_get_next_available_child", at, NULL, found, path(found, 1));
	of_node_put(found);
	// A NULL previous child starts the walk at the first one, whether available or not.
	found = of_get_next_child(np, NULL);
	expect_ptr("of_get_next_child", at, NULL, found, path(found, 1));
	of_node_put(found);
	found = of_get_compatible_child(np, "tavik,trace-child");
	expect_ptr("of_get_compatible_child", at, "tavik,trace-child", found, path(found, 1));
	of_node_put(found);
	// A NULL start searches the whole tree, which the expectation shows as the root node.
	found = of_find_compatible_node(NULL, NULL, "tavik,trace-child");
	expect_ptr("of_find_compatible_node", "\"/\"", "tavik,trace-child", found, path(found, 1));
	of_node_put(found);
	// The search consumes a reference on its start node, hence the of_node_get(). It covers the
	// nodes that follow np in tree order, not just its children.
	found = of_find_node_by_name(of_node_get(np), "off");
	expect_ptr("of_find_node_by_name", at, "off", found, path(found, 1));
	ret = of_device_is_available(found);
	expect("of_device_is_available", path(found, 1), NULL, ret, "-");
	of_node_put(found);

	// The wrapper reduces any error to NULL, so the code cannot be recovered from it; -ENOENT is
	// the one expected for a failure.
	found = of_parse_phandle(np, "plain-ref", 0);
	expect("__of_parse_phandle_with_args", at, "plain-ref", found ? 0 : -ENOENT,
	       path(found, 1));
	of_node_put(found);
	// args.np is set and carries a reference only on success, so both the path and the put below
	// depend on ret.
	ret = of_parse_phandle_with_fixed_args(np, "ref", 1, 0, &args);
	expect("__of_parse_phandle_with_args", at, "ref", ret, path(ret ? NULL : args.np, 1));
	if (!ret)
		of_node_put(args.np);
	// Without a cells-name property the list is counted as bare phandles with no arguments.
	ret = of_count_phandle_with_args(np, "plain-ref", NULL);
	expect("of_count_phandle_with_args", at, "plain-ref", ret, count(ret));
	of_node_put(child);
}

static void fwnode_reads(struct device_node *np)
{
	struct fwnode_handle *fw = of_fwnode_handle(np), *found, *child;
	struct fwnode_reference_args args;
	const char *at = fw_path(fw, 0);
	const char *s[3];
	u64 v[4];
	u32 w[4];
	u16 h[4];
	u8 b[4];
	int ret;

	// Counting is the array read with no buffer, so it is expected under that name and returns the
	// number of elements.
	ret = fwnode_property_count_u32(fw, "cells");
	expect("fwnode_property_read_u32_array", at, "cells", ret, count(ret));
	// With a buffer the same function returns 0 on success, so the two values are counted by hand.
	ret = fwnode_property_read_u32_array(fw, "cells", w, 2);
	v[0] = w[0];
	v[1] = w[1];
	expect("fwnode_property_read_u32_array", at, "cells", ret, u64s(v, 2));
	ret = fwnode_property_read_u16_array(fw, "shorts", h, 2);
	v[0] = h[0];
	v[1] = h[1];
	expect("fwnode_property_read_u16_array", at, "shorts", ret, u64s(v, 2));
	ret = fwnode_property_read_u8(fw, "bytes", b);
	v[0] = b[0];
	expect("fwnode_property_read_u8_array", at, "bytes", ret, u64s(v, 1));
	ret = fwnode_property_read_u64_array(fw, "wide", v, 2);
	expect("fwnode_property_read_u64_array", at, "wide", ret, u64s(v, 2));
	ret = fwnode_property_read_u32(fw, "absent", w);
	expect("fwnode_property_read_u32_array", at, "absent", ret, "-");
	// Unlike the integer arrays, this returns the number of strings read, which texts() can use
	// directly.
	ret = fwnode_property_read_string_array(fw, "texts", s, 3);
	expect("fwnode_property_read_string_array", at, "texts", ret, texts(s, ret));
	ret = fwnode_property_string_array_count(fw, "texts");
	expect("fwnode_property_read_string_array", at, "texts", ret, count(ret));
	ret = fwnode_property_read_string(fw, "text", s);
	expect("fwnode_property_read_string", at, "text", ret, text(s[0]));
	ret = fwnode_property_match_string(fw, "texts", "two");
	expect("fwnode_property_match_string", at, "texts", ret, "-");
	ret = fwnode_property_read_bool(fw, "empty");
	expect("fwnode_property_present", at, "empty", ret, count(ret));
	ret = fwnode_property_present(fw, "absent");
	expect("fwnode_property_present", at, "absent", ret, count(ret));

	child = fwnode_get_named_child_node(fw, "child");
	expect_ptr("fwnode_get_named_child_node", at, "child", child, fw_path(child, 1));
	ret = fwnode_device_is_available(child);
	expect("fwnode_device_is_available", fw_path(child, 1), NULL, ret, "-");
	// The extra reference is consumed by the iterator. The fixed "-" states that no available
	// child follows this one.
	found = fwnode_get_next_available_child_node(fw, fwnode_handle_get(child));
	expect_ptr("fwnode_get_next_available_child_node", at, NULL, found, "-");
	fwnode_handle_put(found);
	found = fwnode_get_next_child_node(fw, NULL);
	expect_ptr("fwnode_get_next_child_node", at, NULL, found, fw_path(found, 1));
	fwnode_handle_put(found);
	ret = fwnode_property_get_reference_args(fw, "ref", NULL, 1, 0, &args);
	expect("fwnode_property_get_reference_args", at, "ref", ret,
	       fw_path(ret ? NULL : args.fwnode, 1));
	if (!ret)
		fwnode_handle_put(args.fwnode);
	// Failure is an error pointer, not NULL, so it is mapped to NULL before being printed or
	// turned into a path.
	found = fwnode_find_reference(fw, "plain-ref", 0);
	expect_ptr("fwnode_find_reference", at, "plain-ref", IS_ERR(found) ? NULL : found,
		   fw_path(IS_ERR(found) ? NULL : found, 1));
	if (!IS_ERR(found))
		fwnode_handle_put(found);
	// For the failing lookup the error code itself is expected as the result, so this uses
	// expect() rather than expect_ptr().
	found = fwnode_find_reference(fw, "absent", 0);
	expect("fwnode_find_reference", at, "absent", PTR_ERR_OR_ZERO(found), "-");
	fwnode_handle_put(child);
}

/* A device on the fixture node, for the device_ readers and the lookups. */
static void device_reads(struct device_node *np)
{
	// The device is allocated but never added, so no driver can bind to it; it serves only as a
	// struct device that leads to the node.
	struct platform_device *pdev = platform_device_alloc("tavik-trace-calls", -1);
	const char *at = path(np, 0);
	struct gpio_desc *gpio;
	struct regulator *supply;
	struct device *dev;
	u32 w[4];
	u64 v[4];
	int ret;

	if (!pdev)
		return;
	dev = &pdev->dev;
	// The node is borrowed: no reference is taken for the device.
	dev->of_node = np;
	ret = device_property_read_u32_array(dev, "cells", w, 3);
	v[0] = w[0];
	v[1] = w[1];
	v[2] = w[2];
	expect("device_property_read_u32_array", at, "cells", ret, u64s(v, 3));
	ret = device_property_count_u16(dev, "shorts");
	expect("device_property_read_u16_array", at, "shorts", ret, count(ret));
	ret = device_property_read_bool(dev, "absent");
	expect("device_property_present", at, "absent", ret, count(ret));
	ret = device_property_match_string(dev, "texts", "one");
	expect("device_property_match_string", at, "texts", ret, "-");
	ret = device_get_child_node_count(dev);
	expect("device_get_child_node_count", at, NULL, ret, count(ret));
	/* No absent-gpios: NULL, no error, for the optional lookup. */
	gpio = gpiod_get_optional(dev, "absent", GPIOD_ASIS);
	expect_ptr("gpiod_get_optional", at, "absent", gpio, "-");
	// The optional lookup returns an error pointer when there is no such supply, instead of
	// substituting a dummy regulator.
	supply = regulator_get_optional(dev, "vdd");
	expect("regulator_get_optional", at, "vdd", PTR_ERR_OR_ZERO(supply), "-");
	if (!IS_ERR(supply))
		regulator_put(supply);
	// Releasing a platform device puts its of_node. Clearing the pointer first keeps that from
	// dropping a reference the caller still owns.
	dev->of_node = NULL;
	platform_device_put(pdev);
}

static const enum power_supply_property supply_properties[] = { POWER_SUPPLY_PROP_PRESENT };

// PRESENT is the only property listed, so the answer is the same whatever psp is.
static int supply_get(struct power_supply *psy, enum power_supply_property psp,
		      union power_supply_propval *val)
{
	val->intval = 1;
	return 0;
}

// The power-supply core keeps a pointer to the descriptor, so it must outlive the registration.
static const struct power_supply_desc supply_desc = {
	.name = "tavik-trace-supply",
	.type = POWER_SUPPLY_TYPE_BATTERY,
	.properties = supply_properties,
	.num_properties = ARRAY_SIZE(supply_properties),
	.get_property = supply_get,
};

/* A power supply on the fixture node, whose monitored-battery it reads. */
static void battery_info(struct device_node *np)
{
	struct power_supply_config config = { .of_node = np };
	struct power_supply_battery_info *info;
	struct platform_device *pdev;
	struct power_supply *psy;
	int ret;

	// Exists only to be the parent device of the supply, and is therefore unregistered after it.
	pdev = platform_device_register_simple("tavik-trace-supply", -1, NULL, 0);
	if (IS_ERR(pdev))
		return;
	psy = power_supply_register(&pdev->dev, &supply_desc, &config);
	if (IS_ERR(psy)) {
		/* Not a hooked call: a line with no record fails the check. */
		expect("power_supply_register", path(np, 0), NULL, PTR_ERR(psy), "-");
		platform_device_unregister(pdev);
		return;
	}
	ret = power_supply_get_battery_info(psy, &info);
	// On success the value is a whole structure, shown as "?"; on failure there is none, shown as
	// "-".
	expect("power_supply_get_battery_info", path(np, 0), NULL, ret, ret ? "-" : "?");
	power_supply_unregister(psy);
	platform_device_unregister(pdev);
}

static int __init tavik_trace_calls_init(void)
{
	struct device_node *np = of_find_node_by_path(FIXTURE);

	// Printed before the NULL check, so a failed lookup still leaves its expectation; the path
	// lookup is an inline wrapper over the function named here.
	expect_ptr("of_find_node_opts_by_path", "\"/\"", FIXTURE, np, path(np, 0));
	if (!np)
		return -ENODEV;
	of_arrays(np);
	of_strings(np);
	of_lookups(np);
	fwnode_reads(np);
	device_reads(np);
	battery_info(np);
	// Ends the reference from the path lookup, which the six helpers above all relied on.
	of_node_put(np);
	return 0;
}

// Empty, but a module with an init function and no exit function could not be unloaded.
static void __exit tavik_trace_calls_exit(void) {}

module_init(tavik_trace_calls_init);
module_exit(tavik_trace_calls_exit);

MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("Makes each kind of call tavik_trace.ko hooks and prints its record");
