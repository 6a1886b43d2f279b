/* SPDX-License-Identifier: GPL-2.0 */
/*
 * tavik: uniform device-tree property readers for power drivers.
 *
 * Every reader returns -EINVAL (-22) on any failure and writes at most one
 * line to the kernel log, switched by the module's log tag.  Texts handed
 * back point into the device tree's own storage: never free or modify them.
 *
 * Usable from C drivers and from C++.
 */
#ifndef TAVIK_H
#define TAVIK_H

#if defined(__KERNEL__) && !defined(__cplusplus)
#include <linux/types.h>
#else
#include <stdint.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct device_node;

/**
 * struct log_tag - switches for the classes of messages a module writes
 * @name:  the tag's name
 * @level: mask of &enum log_tag_level bits that are switched on
 */
struct log_tag {
	const char *name;
	uint32_t level;
};

/**
 * enum log_tag_level - message classes of a &struct log_tag
 * @LOG_TAG_ERR:     error-class messages ("[E/tavik] ...")
 * @LOG_TAG_WARNING: warnings (not used by tavik)
 * @LOG_TAG_INFO:    information (not used by tavik)
 * @LOG_TAG_DEBUG:   debug-class messages ("[D/tavik] ...")
 * @LOG_TAG_DEBUG1:  more debug (not used by tavik)
 * @LOG_TAG_DEBUG2:  more debug (not used by tavik)
 * @LOG_TAG_DEBUG3:  more debug (not used by tavik)
 * @LOG_TAG_DEBUG4:  more debug (not used by tavik)
 *
 * tavik's own tag starts at ERR | WARNING | INFO (0x07): errors are written,
 * debug messages are not.  Both classes go to the kernel log at KERN_ERR.
 */
enum log_tag_level {
	LOG_TAG_ERR = 0x01,
	LOG_TAG_WARNING = 0x02,
	LOG_TAG_INFO = 0x04,
	LOG_TAG_DEBUG = 0x08,
	LOG_TAG_DEBUG1 = 0x10,
	LOG_TAG_DEBUG2 = 0x20,
	LOG_TAG_DEBUG3 = 0x40,
	LOG_TAG_DEBUG4 = 0x80,
};

/**
 * DOC: Common arguments
 *
 * Every reader by node takes @tag, the caller's name for itself (used only in
 * log lines), @np, the node to read from, and @prop, the property name.  A
 * null @tag, @np or @prop fails with a "... is null" error line and stores
 * nothing.
 */

/**
 * tavik_read_u8() - read one 8-bit value, with a fallback
 * @tag:           caller's name, for log lines
 * @np:            node to read from
 * @prop:          property name
 * @data:          where the value goes
 * @default_value: stored in @data when the property cannot be read
 *
 * Reads the first byte of the property (the first big-endian byte of a
 * 32-bit cell).
 *
 * Return: 0 on success.  -EINVAL if an argument is null (error line "tag or
 * np or prop or data is null", nothing stored), or if the property is missing
 * or empty (@default_value stored; debug line "<tag>: prop <prop> read fail,
 * set default <default_value>").
 */
int tavik_read_u8(const char *tag, const struct device_node *np, const char *prop, uint8_t *data,
		  uint8_t default_value);

/**
 * tavik_read_u32() - read one 32-bit value, with a fallback
 * @tag:           caller's name, for log lines
 * @np:            node to read from
 * @prop:          property name
 * @data:          where the value goes
 * @default_value: stored in @data when the property cannot be read
 *
 * Reads the first cell of the property; later cells are ignored.
 *
 * Return: 0 on success.  -EINVAL if an argument is null (error line, nothing
 * stored), or if the property is missing or shorter than one cell
 * (@default_value stored; debug line "<tag>: prop <prop> read fail, set
 * default <default_value>").
 */
int tavik_read_u32(const char *tag, const struct device_node *np, const char *prop, uint32_t *data,
		   uint32_t default_value);

/**
 * tavik_read_u8_array() - read exactly @len 8-bit values
 * @tag:  caller's name, for log lines
 * @np:   node to read from
 * @prop: property name
 * @data: room for @len values
 * @len:  number of values to read; a longer property is no error
 *
 * Return: 0 on success (@len 0 succeeds on any existing property and stores
 * nothing).  -EINVAL if an argument is null (error line "tag or np or prop or
 * data is null") or if the property is missing or shorter than @len values
 * (error line "<tag>: prop <prop> read fail, array len <len>"); @data is then
 * left as it was.
 */
int tavik_read_u8_array(const char *tag, const struct device_node *np, const char *prop,
			uint8_t *data, uint16_t len);

/**
 * tavik_read_u16_array() - read exactly @len 16-bit values
 * @tag:  caller's name, for log lines
 * @np:   node to read from
 * @prop: property name
 * @data: room for @len values, stored in CPU byte order
 * @len:  number of values to read; a longer property is no error
 *
 * Return: as tavik_read_u8_array().
 */
int tavik_read_u16_array(const char *tag, const struct device_node *np, const char *prop,
			 uint16_t *data, uint16_t len);

/**
 * tavik_read_u32_array() - read exactly @len 32-bit cells
 * @tag:  caller's name, for log lines
 * @np:   node to read from
 * @prop: property name
 * @data: room for @len cells, stored in CPU byte order
 * @len:  number of cells to read; a longer property is no error
 *
 * Return: as tavik_read_u8_array().  A @len above 0x3fffffff, whose byte
 * count would not fit 32 bits, is refused the same way (error line "<tag>:
 * prop <prop> read fail, array len <len>", @len printed as an int) without
 * the device tree being asked.
 */
int tavik_read_u32_array(const char *tag, const struct device_node *np, const char *prop,
			 uint32_t *data, uint32_t len);

/**
 * tavik_read_string() - read the first string of a property
 * @tag:  caller's name, for log lines
 * @np:   node to read from
 * @prop: property name
 * @out:  receives a pointer into the device tree's storage
 *
 * Return: 0 on success.  -EINVAL if an argument is null (error line "tag or
 * np or prop or out is null"), or if the property is missing, empty or holds
 * no NUL-terminated text (debug line "<tag>: prop <prop> read fail"); @out
 * is then left as it was.
 */
int tavik_read_string(const char *tag, const struct device_node *np, const char *prop,
		      const char **out);

/**
 * tavik_read_string_index() - read string @index of a string list
 * @tag:   caller's name, for log lines
 * @np:    node to read from
 * @prop:  property name
 * @index: position in the list, 0 for the first string
 * @out:   receives a pointer into the device tree's storage
 *
 * Return: 0 on success.  -EINVAL if an argument is null (error line "tag or
 * np or prop or out is null"), or if @index is negative, the property is
 * missing or has no well-formed string at @index (error line "<tag>: prop
 * <prop>[<index>] read fail"); @out is then left as it was.
 */
int tavik_read_string_index(const char *tag, const struct device_node *np, const char *prop,
			    int32_t index, const char **out);

/**
 * tavik_read_u32_count() - count the 32-bit cells of a table property
 * @tag:  caller's name, for log lines
 * @np:   node to read from
 * @prop: property name
 * @row:  largest number of rows accepted
 * @col:  cells in each row
 *
 * The count passes when it is at least 1, at most @row * @col (computed in
 * 32-bit unsigned arithmetic, which wraps) and a multiple of @col.
 *
 * Return: the number of cells (not rows) on success.  -EINVAL if an argument
 * is null (error line "tag or np or prop is null"), or if the property is
 * missing, is not a whole number of cells or fails the shape check (error
 * line "<tag>: prop <prop> length read fail").
 */
int tavik_read_u32_count(const char *tag, const struct device_node *np, const char *prop,
			 uint32_t row, uint32_t col);

/**
 * tavik_read_count_strings() - count the strings of a table property
 * @tag:  caller's name, for log lines
 * @np:   node to read from
 * @prop: property name
 * @row:  largest number of rows accepted
 * @col:  strings in each row
 *
 * Return: the number of strings on success, checked as in
 * tavik_read_u32_count().  -EINVAL as there; a list whose last string is not
 * NUL-terminated also fails.
 */
int tavik_read_count_strings(const char *tag, const struct device_node *np, const char *prop,
			     uint32_t row, uint32_t col);

/**
 * tavik_read_str2int() - read an integer written as text, with a fallback
 * @tag:           caller's name, for log lines
 * @np:            node to read from
 * @prop:          property name
 * @data:          where the value goes
 * @default_value: stored in @data when the text cannot be read or converted
 *
 * The first string of the property is converted as kstrtoint() does with
 * base 0: "42", "0x1F" (hex), "010" (octal), an optional sign, one optional
 * trailing newline.
 *
 * Return: 0 on success.  -EINVAL if an argument is null (error line "tag or
 * np or prop or data is null", nothing stored); if the string cannot be read
 * (@default_value stored; error line "<tag>: prop <prop> read fail, set
 * default <default_value>"); if it does not convert (@default_value stored;
 * error line "<tag>: prop <prop> kstrtoint fail, set default
 * <default_value>").
 */
int tavik_read_str2int(const char *tag, const struct device_node *np, const char *prop,
		       int32_t *data, int32_t default_value);

/**
 * tavik_read_string_array() - convert a table of integers written as text
 * @tag:  caller's name, for log lines
 * @np:   node to read from
 * @prop: property name
 * @data: room for @row * @col values
 * @row:  largest number of rows accepted
 * @col:  values in each row
 *
 * The strings are counted and the count checked as in
 * tavik_read_count_strings(); then string i is converted into @data[i], in
 * order.  Values converted before a failure stay in @data; from the failing
 * position on @data is left as it was.
 *
 * Return: the number of values converted on success.  -EINVAL if @tag, @np or
 * @prop is null (error line "tag or np or prop is null"), if @data is null
 * (error line "tag or np or prop or data is null"), if the count fails (error
 * line "<tag>: prop <prop> length read fail"), if string i cannot be fetched
 * (error line "<tag>: prop <prop>[<i>] read fail"), or if string i does not
 * convert (no log line).
 */
int tavik_read_string_array(const char *tag, const struct device_node *np, const char *prop,
			    int32_t *data, uint32_t row, uint32_t col);

/**
 * DOC: Reads by compatible string
 *
 * Each reader has a _compatible twin that takes @compatible in place of @np.
 * The twin tests @compatible before any other argument, finds the first node
 * of the whole tree whose "compatible" list holds it (compared whole,
 * ignoring case), reads that node exactly as the reader by node does and
 * releases the node again.  It adds two failures, both -EINVAL with nothing
 * stored, not even a fallback: a null @compatible (error line "compatible is
 * null") and no node carrying it (error line "compatible <compatible> get
 * fail").  Otherwise the result, what is stored and what is logged are those
 * of the reader by node.
 */

/**
 * tavik_read_u8_compatible() - tavik_read_u8() by compatible string
 * @tag:           caller's name, for log lines
 * @compatible:    compatible string of the node to read
 * @prop:          property name
 * @data:          where the value goes
 * @default_value: stored in @data when the property cannot be read
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_u8() does and releases it.
 *
 * Return: as tavik_read_u8(); also -EINVAL, storing nothing, when @compatible
 * is null or no node carries it.
 */
int tavik_read_u8_compatible(const char *tag, const char *compatible, const char *prop,
			     uint8_t *data, uint8_t default_value);

/**
 * tavik_read_u32_compatible() - tavik_read_u32() by compatible string
 * @tag:           caller's name, for log lines
 * @compatible:    compatible string of the node to read
 * @prop:          property name
 * @data:          where the value goes
 * @default_value: stored in @data when the property cannot be read
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_u32() does and releases it.
 *
 * Return: as tavik_read_u32(); also -EINVAL, storing nothing, when @compatible
 * is null or no node carries it.
 */
int tavik_read_u32_compatible(const char *tag, const char *compatible, const char *prop,
			      uint32_t *data, uint32_t default_value);

/**
 * tavik_read_u8_array_compatible() - tavik_read_u8_array() by compatible string
 * @tag:        caller's name, for log lines
 * @compatible: compatible string of the node to read
 * @prop:       property name
 * @data:       room for @len values
 * @len:        number of values to read
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_u8_array() does and releases it.
 *
 * Return: as tavik_read_u8_array(); also -EINVAL, storing nothing, when
 * @compatible is null or no node carries it.
 */
int tavik_read_u8_array_compatible(const char *tag, const char *compatible, const char *prop,
				   uint8_t *data, uint16_t len);

/**
 * tavik_read_u16_array_compatible() - tavik_read_u16_array() by compatible string
 * @tag:        caller's name, for log lines
 * @compatible: compatible string of the node to read
 * @prop:       property name
 * @data:       room for @len values
 * @len:        number of values to read
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_u16_array() does and releases it.
 *
 * Return: as tavik_read_u16_array(); also -EINVAL, storing nothing, when
 * @compatible is null or no node carries it.
 */
int tavik_read_u16_array_compatible(const char *tag, const char *compatible, const char *prop,
				    uint16_t *data, uint16_t len);

/**
 * tavik_read_u32_array_compatible() - tavik_read_u32_array() by compatible string
 * @tag:        caller's name, for log lines
 * @compatible: compatible string of the node to read
 * @prop:       property name
 * @data:       room for @len cells
 * @len:        number of cells to read
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_u32_array() does and releases it.
 *
 * Return: as tavik_read_u32_array(); also -EINVAL, storing nothing, when
 * @compatible is null or no node carries it.
 */
int tavik_read_u32_array_compatible(const char *tag, const char *compatible, const char *prop,
				    uint32_t *data, uint32_t len);

/**
 * tavik_read_string_compatible() - tavik_read_string() by compatible string
 * @tag:        caller's name, for log lines
 * @compatible: compatible string of the node to read
 * @prop:       property name
 * @out:        receives a pointer into the device tree's storage
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_string() does and releases it.
 *
 * Return: as tavik_read_string(); also -EINVAL, storing nothing, when
 * @compatible is null or no node carries it.
 */
int tavik_read_string_compatible(const char *tag, const char *compatible, const char *prop,
				 const char **out);

/**
 * tavik_read_string_index_compatible() - tavik_read_string_index() by compatible string
 * @tag:        caller's name, for log lines
 * @compatible: compatible string of the node to read
 * @prop:       property name
 * @index:      position in the list, 0 for the first string
 * @out:        receives a pointer into the device tree's storage
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_string_index() does and releases it.
 *
 * Return: as tavik_read_string_index(); also -EINVAL, storing nothing, when
 * @compatible is null or no node carries it.
 */
int tavik_read_string_index_compatible(const char *tag, const char *compatible, const char *prop,
				       int32_t index, const char **out);

/**
 * tavik_read_u32_count_compatible() - tavik_read_u32_count() by compatible string
 * @tag:        caller's name, for log lines
 * @compatible: compatible string of the node to read
 * @prop:       property name
 * @row:        largest number of rows accepted
 * @col:        cells in each row
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_u32_count() does and releases it.
 *
 * Return: as tavik_read_u32_count(); also -EINVAL, storing nothing, when
 * @compatible is null or no node carries it.
 */
int tavik_read_u32_count_compatible(const char *tag, const char *compatible, const char *prop,
				    uint32_t row, uint32_t col);

/**
 * tavik_read_count_strings_compatible() - tavik_read_count_strings() by compatible string
 * @tag:        caller's name, for log lines
 * @compatible: compatible string of the node to read
 * @prop:       property name
 * @row:        largest number of rows accepted
 * @col:        strings in each row
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_count_strings() does and releases it.
 *
 * Return: as tavik_read_count_strings(); also -EINVAL, storing nothing, when
 * @compatible is null or no node carries it.
 */
int tavik_read_count_strings_compatible(const char *tag, const char *compatible, const char *prop,
					uint32_t row, uint32_t col);

/**
 * tavik_read_str2int_compatible() - tavik_read_str2int() by compatible string
 * @tag:           caller's name, for log lines
 * @compatible:    compatible string of the node to read
 * @prop:          property name
 * @data:          where the value goes
 * @default_value: stored in @data when the text cannot be read or converted
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_str2int() does and releases it.
 *
 * Return: as tavik_read_str2int(); also -EINVAL, storing nothing, when
 * @compatible is null or no node carries it.
 */
int tavik_read_str2int_compatible(const char *tag, const char *compatible, const char *prop,
				  int32_t *data, int32_t default_value);

/**
 * tavik_read_string_array_compatible() - tavik_read_string_array() by compatible string
 * @tag:        caller's name, for log lines
 * @compatible: compatible string of the node to read
 * @prop:       property name
 * @data:       room for @row * @col values
 * @row:        largest number of rows accepted
 * @col:        values in each row
 *
 * Finds the first node whose compatible list carries @compatible, reads it as
 * tavik_read_string_array() does and releases it.
 *
 * Return: as tavik_read_string_array(); also -EINVAL, storing nothing, when
 * @compatible is null or no node carries it.
 */
int tavik_read_string_array_compatible(const char *tag, const char *compatible, const char *prop,
				       int32_t *data, uint32_t row, uint32_t col);

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_H */
