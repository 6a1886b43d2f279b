// SPDX-License-Identifier: GPL-2.0
/*
 * The tavik readers written as straightforward kernel C: one function per
 * reader, the same results and the same log lines, on the kernel's own
 * <linux/of.h> helpers.  Built with the flags tavik.ko is built with, it is
 * the measure of what tavik's code should cost.
 */
#include <linux/compiler.h>
#include <linux/kstrtox.h>
#include <linux/limits.h>
#include <linux/module.h>
#include <linux/of.h>
#include <linux/printk.h>

#include "tavik.h"

// Reads device tree properties into the caller's storage and returns 0 or a positive count, or
// -EINVAL for any failure. A by-node reader rejects null pointers, calls the kernel helper, and on
// failure logs and, if it takes a default, stores that. A _compatible reader gets its node from
// find_compatible, hands it to the by-node reader of the same name and then drops the node's
// reference. The only shared state is the level mask here, which every log line tests; it starts
// without the debug bit.
struct log_tag tavik_log_tag = {
	.name = "tavik",
	.level = LOG_TAG_ERR | LOG_TAG_WARNING | LOG_TAG_INFO,
};

// The level is loaded once and without a lock, so it may change while readers run. Every line goes
// out through pr_err, and the bit only decides whether it is printed; the arguments are not
// evaluated when it is off. The do/while makes the macro one statement, usable as the body of an
// if.
#define tavik_log(bit, fmt, ...)                                                                   \
	do {                                                                                       \
		if (READ_ONCE(tavik_log_tag.level) & (bit))                                        \
			pr_err(fmt, ##__VA_ARGS__);                                                \
	} while (0)
#define tavik_err(fmt, ...) tavik_log(LOG_TAG_ERR, "[E/tavik] " fmt, ##__VA_ARGS__)
// Silent at the starting level, which suits failures the caller has a fallback for.
#define tavik_dbg(fmt, ...) tavik_log(LOG_TAG_DEBUG, "[D/tavik] " fmt, ##__VA_ARGS__)

/* At least one element, at most @row * @col (32-bit, wrapping), whole rows. */
static bool fits_shape(int count, u32 row, u32 col)
{
	// The signed test comes first because a negative error would turn into a huge u32. It also
	// protects the division below: with col 0 the product is 0, so any count of 1 or more is
	// refused here. For row 2 and col 3, counts 3 and 6 pass, 4 is not whole rows and 9 is too
	// many.
	if (count < 1 || (u32)count > row * col)
		return false;
	return (u32)count % col == 0;
}

// A failed read returns -EINVAL but still leaves default_value in data, so a caller may ignore the
// result. A null argument returns earlier and stores nothing.
int tavik_read_u8(const char *tag, const struct device_node *np, const char *prop, u8 *data,
		  u8 default_value)
{
	if (!tag || !np || !prop || !data) {
		tavik_err("tag or np or prop or data is null\n");
		return -EINVAL;
	}
	// The helper needs at least one byte and takes the first of a longer property.
	if (!of_property_read_u8(np, prop, data))
		return 0;
	*data = default_value;
	tavik_dbg("%s: prop %s read fail, set default %u\n", tag, prop, default_value);
	return -EINVAL;
}

// Follows the contract of tavik_read_u8; the helper converts the big-endian cell to the CPU's byte
// order.
int tavik_read_u32(const char *tag, const struct device_node *np, const char *prop, u32 *data,
		   u32 default_value)
{
	if (!tag || !np || !prop || !data) {
		tavik_err("tag or np or prop or data is null\n");
		return -EINVAL;
	}
	if (!of_property_read_u32(np, prop, data))
		return 0;
	*data = default_value;
	tavik_dbg("%s: prop %s read fail, set default %u\n", tag, prop, default_value);
	return -EINVAL;
}

// There is no default, so a failure leaves data as it was and is logged as an error. The property
// may be longer than len, in which case the first len bytes are copied.
int tavik_read_u8_array(const char *tag, const struct device_node *np, const char *prop, u8 *data,
			u16 len)
{
	if (!tag || !np || !prop || !data) {
		tavik_err("tag or np or prop or data is null\n");
		return -EINVAL;
	}
	if (!of_property_read_u8_array(np, prop, data, len))
		return 0;
	tavik_err("%s: prop %s read fail, array len %d\n", tag, prop, len);
	return -EINVAL;
}

// Elements are packed two bytes each, so a len of 4 needs a property of at least 8 bytes.
int tavik_read_u16_array(const char *tag, const struct device_node *np, const char *prop, u16 *data,
			 u16 len)
{
	if (!tag || !np || !prop || !data) {
		tavik_err("tag or np or prop or data is null\n");
		return -EINVAL;
	}
	if (!of_property_read_u16_array(np, prop, data, len))
		return 0;
	tavik_err("%s: prop %s read fail, array len %d\n", tag, prop, len);
	return -EINVAL;
}

// The limit on len is 1073741823. One cell count such as 0x40000001 shows why: times 4 it wraps to
// 4 bytes, a one-cell property would pass the helper's length check, and the copy would run far
// past it.
int tavik_read_u32_array(const char *tag, const struct device_node *np, const char *prop, u32 *data,
			 u32 len)
{
	if (!tag || !np || !prop || !data) {
		tavik_err("tag or np or prop or data is null\n");
		return -EINVAL;
	}
	/* The kernel counts the bytes in 32 bits: refuse a length that wraps. */
	if (len <= U32_MAX / sizeof(u32) && !of_property_read_u32_array(np, prop, data, len))
		return 0;
	// The cast matches %d, so a len above INT_MAX is printed as a negative number.
	tavik_err("%s: prop %s read fail, array len %d\n", tag, prop, (int)len);
	return -EINVAL;
}

// On success out points into the property's own data. Nothing is copied, so the caller must not
// free it or use it after the node is gone.
int tavik_read_string(const char *tag, const struct device_node *np, const char *prop,
		      const char **out)
{
	if (!tag || !np || !prop || !out) {
		tavik_err("tag or np or prop or out is null\n");
		return -EINVAL;
	}
	if (!of_property_read_string(np, prop, out))
		return 0;
	tavik_dbg("%s: prop %s read fail\n", tag, prop);
	return -EINVAL;
}

// The index counts from 0, and one past the last string fails like a missing property.
int tavik_read_string_index(const char *tag, const struct device_node *np, const char *prop,
			    s32 index, const char **out)
{
	if (!tag || !np || !prop || !out) {
		tavik_err("tag or np or prop or out is null\n");
		return -EINVAL;
	}
	/* A negative index would be taken as a huge count of strings. */
	if (index >= 0 && !of_property_read_string_index(np, prop, index, out))
		return 0;
	tavik_err("%s: prop %s[%d] read fail\n", tag, prop, index);
	return -EINVAL;
}

// Checks a table's shape before the caller reads it; no values are stored. A property of 24 bytes
// has 6 cells and passes for row 2 and col 3.
int tavik_read_u32_count(const char *tag, const struct device_node *np, const char *prop, u32 row,
			 u32 col)
{
	int count;

	if (!tag || !np || !prop) {
		tavik_err("tag or np or prop is null\n");
		return -EINVAL;
	}
	// Negative when the property is missing or its length is not a multiple of 4; fits_shape
	// refuses both.
	count = of_property_count_u32_elems(np, prop);
	if (fits_shape(count, row, col))
		return count;
	tavik_err("%s: prop %s length read fail\n", tag, prop);
	return -EINVAL;
}

int tavik_read_count_strings(const char *tag, const struct device_node *np, const char *prop,
			     u32 row, u32 col)
{
	int count;

	if (!tag || !np || !prop) {
		tavik_err("tag or np or prop is null\n");
		return -EINVAL;
	}
	count = of_property_count_strings(np, prop);
	if (fits_shape(count, row, col))
		return count;
	tavik_err("%s: prop %s length read fail\n", tag, prop);
	return -EINVAL;
}

// Both failures, a missing string and a text that is no number, store the default and return
// -EINVAL; only the log line tells them apart.
int tavik_read_str2int(const char *tag, const struct device_node *np, const char *prop, s32 *data,
		       s32 default_value)
{
	const char *text = NULL;

	if (!tag || !np || !prop || !data) {
		tavik_err("tag or np or prop or data is null\n");
		return -EINVAL;
	}
	if (of_property_read_string(np, prop, &text)) {
		*data = default_value;
		tavik_err("%s: prop %s read fail, set default %d\n", tag, prop, default_value);
		return -EINVAL;
	}
	// Base 0 reads "0x1F" as 31 and "017" as octal 15. Trailing letters, as in "12mA", and values
	// outside 32 bits are refused.
	if (!kstrtoint(text, 0, data))
		return 0;
	*data = default_value;
	tavik_err("%s: prop %s kstrtoint fail, set default %d\n", tag, prop, default_value);
	return -EINVAL;
}

// Returns how many values were stored, which may be fewer than row * col as long as the rows are
// whole. data needs room for row * col values.
int tavik_read_string_array(const char *tag, const struct device_node *np, const char *prop,
			    s32 *data, u32 row, u32 col)
{
	const char *text;
	int count, i;

	if (!tag || !np || !prop) {
		tavik_err("tag or np or prop is null\n");
		return -EINVAL;
	}
	// Tested apart from the others because its message differs; when several pointers are null the
	// shorter message above wins.
	if (!data) {
		tavik_err("tag or np or prop or data is null\n");
		return -EINVAL;
	}
	count = of_property_count_strings(np, prop);
	if (!fits_shape(count, row, col)) {
		tavik_err("%s: prop %s length read fail\n", tag, prop);
		return -EINVAL;
	}
	// Values are stored as they convert: "10", "x", "30" stores 10 in data[0] and then returns
	// -EINVAL, with data[2] never written.
	for (i = 0; i < count; i++) {
		text = NULL;
		if (of_property_read_string_index(np, prop, i, &text)) {
			tavik_err("%s: prop %s[%d] read fail\n", tag, prop, i);
			return -EINVAL;
		}
		/* A text that does not convert ends the table; earlier values stay. */
		if (kstrtoint(text, 0, &data[i]))
			return -EINVAL;
	}
	return count;
}

/* Finds the first node carrying @compatible; logs and gives NULL if none. */
static struct device_node *find_compatible(const char *compatible)
{
	struct device_node *np;

	if (!compatible) {
		tavik_err("compatible is null\n");
		return NULL;
	}
	// Starts at the root and returns the node with a reference held, which the caller must drop
	// with of_node_put.
	np = of_find_compatible_node(NULL, NULL, compatible);
	// Both failures are logged in this function, so the callers return -EINVAL without a line of
	// their own.
	if (!np)
		tavik_err("compatible %s get fail\n", compatible);
	return np;
}

// When no node is found the by-node reader never runs, so data does not receive the default.
int tavik_read_u8_compatible(const char *tag, const char *compatible, const char *prop, u8 *data,
			     u8 default_value)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	// The reader needs the node's reference, so the put comes after it and the result is kept in
	// ret. A null tag, prop or data is only noticed here, and the reference is still dropped.
	ret = tavik_read_u8(tag, np, prop, data, default_value);
	of_node_put(np);
	return ret;
}

int tavik_read_u32_compatible(const char *tag, const char *compatible, const char *prop, u32 *data,
			      u32 default_value)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	ret = tavik_read_u32(tag, np, prop, data, default_value);
	of_node_put(np);
	return ret;
}

int tavik_read_u8_array_compatible(const char *tag, const char *compatible, const char *prop,
				   u8 *data, u16 len)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	ret = tavik_read_u8_array(tag, np, prop, data, len);
	of_node_put(np);
	return ret;
}

int tavik_read_u16_array_compatible(const char *tag, const char *compatible, const char *prop,
				    u16 *data, u16 len)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	ret = tavik_read_u16_array(tag, np, prop, data, len);
	of_node_put(np);
	return ret;
}

int tavik_read_u32_array_compatible(const char *tag, const char *compatible, const char *prop,
				    u32 *data, u32 len)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	ret = tavik_read_u32_array(tag, np, prop, data, len);
	of_node_put(np);
	return ret;
}

// The string stays part of the node, whose reference is dropped before this returns, so it is
// valid only as long as the node itself remains.
int tavik_read_string_compatible(const char *tag, const char *compatible, const char *prop,
				 const char **out)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	ret = tavik_read_string(tag, np, prop, out);
	of_node_put(np);
	return ret;
}

// The pointer in out has the same lifetime as in tavik_read_string_compatible.
int tavik_read_string_index_compatible(const char *tag, const char *compatible, const char *prop,
				       s32 index, const char **out)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	ret = tavik_read_string_index(tag, np, prop, index, out);
	of_node_put(np);
	return ret;
}

int tavik_read_u32_count_compatible(const char *tag, const char *compatible, const char *prop,
				    u32 row, u32 col)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	ret = tavik_read_u32_count(tag, np, prop, row, col);
	of_node_put(np);
	return ret;
}

int tavik_read_count_strings_compatible(const char *tag, const char *compatible, const char *prop,
					u32 row, u32 col)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	ret = tavik_read_count_strings(tag, np, prop, row, col);
	of_node_put(np);
	return ret;
}

// Like the other readers with a default, it stores one only once the node has been found.
int tavik_read_str2int_compatible(const char *tag, const char *compatible, const char *prop,
				  s32 *data, s32 default_value)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	ret = tavik_read_str2int(tag, np, prop, data, default_value);
	of_node_put(np);
	return ret;
}

// Walks the tree once; the strings are then counted and read from the node that was found.
int tavik_read_string_array_compatible(const char *tag, const char *compatible, const char *prop,
				       s32 *data, u32 row, u32 col)
{
	struct device_node *np = find_compatible(compatible);
	int ret;

	if (!np)
		return -EINVAL;
	ret = tavik_read_string_array(tag, np, prop, data, row, col);
	of_node_put(np);
	return ret;
}

// Some of the of_property helpers are exported to GPL-compatible modules only, so the module would
// not load with another licence.
MODULE_LICENSE("GPL v2");
MODULE_DESCRIPTION("tavik's readers as plain kernel C, for comparison only");
