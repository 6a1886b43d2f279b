// SPDX-License-Identifier: GPL-2.0
/*
 * The hooked functions, with the Linux 6.1 signature each entry reads its
 * arguments by (argument numbers from 0).  The inline wrappers of
 * <linux/of.h> and <linux/property.h> reach these exported functions, so a
 * driver's of_property_read_u32() is traced as the
 * of_property_read_variable_u32_array() under it.
 */
#include <linux/kernel.h>

#include "hooks.h"

// Describes, as constant data, how to read a call to each hooked function: which argument holds
// the node, which the property name, where the result lands and what type comes back. The macros
// below expand to one designated initializer each, so functions with the same argument layout
// share a shape and the odd ones are spelled out in full. Two hook tables result, one for kernel
// functions and one for tavik's own readers, each with a count and a writable probe array of the
// same length. NONE marks an argument the function lacks; 0 cannot do that, because 0 is the first
// argument.
#define NONE TVK_NO_ARG

/* (np, propname, ...) readers of the OF core. */
#define OF_READ(sym, value, out, size)                                                             \
	{                                                                                          \
		.symbol = sym, .node_kind = TVK_NODE_NP, .node_arg = 0, .prop_arg = 1,             \
		.ret_kind = TVK_RET_INT, .value_kind = value, .out_arg = out, .n_arg = NONE,       \
		.elem = size                                                                       \
	}

/* (dev or fwnode, propname, val, nval) readers of the property layer. */
#define FW_READ(sym, kind, value, size)                                                            \
	{                                                                                          \
		.symbol = sym, .node_kind = kind, .node_arg = 0, .prop_arg = 1,                    \
		.ret_kind = TVK_RET_INT, .value_kind = value, .out_arg = 2, .n_arg = 3,            \
		.elem = size, .n_bytes = 8                                                         \
	}

/* Lookups returning a node. */
#define LOOKUP(sym, kind, node, prop, fwnode)                                                      \
	{                                                                                          \
		.symbol = sym, .node_kind = kind, .node_arg = node, .prop_arg = prop,              \
		.ret_kind = TVK_RET_PTR, .value_kind = TVK_VAL_NODE_RESULT, .out_arg = NONE,       \
		.n_arg = NONE, .node_result_fwnode = fwnode                                        \
	}

/* gpio and regulator lookups: a handle, no value. */
#define HANDLE(sym, kind, node, prop, ret)                                                         \
	{                                                                                          \
		.symbol = sym, .node_kind = kind, .node_arg = node, .prop_arg = prop,              \
		.ret_kind = ret, .value_kind = TVK_VAL_NONE, .out_arg = NONE, .n_arg = NONE        \
	}

// Each row has to match its function's real signature, as the compiler cannot check a position
// against a function named only by a string. of_property_read_u32_index() takes (np, propname,
// index, out_value), so its out_arg is 3, while of_property_read_u64() has no index and uses 2.
// of_find_compatible_node() has a type argument before the compatible string, hence prop_arg 2,
// and devm_fwnode_gpiod_get_index() starts with the device, which moves node and name to 1 and 2.
// of_find_node_opts_by_path() takes no node, so the root stands in and the path fills the
// property's place. Fields a row does not name are zero or false.
const struct tvk_hook tvk_of_hooks[] = {
	OF_READ("of_property_read_variable_u8_array", TVK_VAL_OF_ARRAY, 2, 1),
	OF_READ("of_property_read_variable_u16_array", TVK_VAL_OF_ARRAY, 2, 2),
	OF_READ("of_property_read_variable_u32_array", TVK_VAL_OF_ARRAY, 2, 4),
	OF_READ("of_property_read_variable_u64_array", TVK_VAL_OF_ARRAY, 2, 8),
	OF_READ("of_property_read_u64", TVK_VAL_ONE, 2, 8),
	OF_READ("of_property_read_u32_index", TVK_VAL_ONE, 3, 4),
	OF_READ("of_property_read_u64_index", TVK_VAL_ONE, 3, 8),
	OF_READ("of_property_read_string", TVK_VAL_STRING, 2, 0),
	{ .symbol = "of_property_read_string_helper",
	  .node_kind = TVK_NODE_NP,
	  .node_arg = 0,
	  .prop_arg = 1,
	  .ret_kind = TVK_RET_INT,
	  .value_kind = TVK_VAL_STR_HELPER,
	  .out_arg = 2,
	  .n_arg = 3 },
	OF_READ("of_property_match_string", TVK_VAL_NONE, NONE, 0),
	OF_READ("of_property_count_elems_of_size", TVK_VAL_COUNT, NONE, 0),
	OF_READ("of_count_phandle_with_args", TVK_VAL_COUNT, NONE, 0),
	{ .symbol = "of_find_property",
	  .node_kind = TVK_NODE_NP,
	  .node_arg = 0,
	  .prop_arg = 1,
	  .ret_kind = TVK_RET_PTR,
	  .value_kind = TVK_VAL_FOUND,
	  .out_arg = NONE,
	  .n_arg = NONE },
	{ .symbol = "of_get_property",
	  .node_kind = TVK_NODE_NP,
	  .node_arg = 0,
	  .prop_arg = 1,
	  .ret_kind = TVK_RET_PTR,
	  .value_kind = TVK_VAL_FOUND,
	  .out_arg = NONE,
	  .n_arg = NONE },
	{ .symbol = "of_device_is_available",
	  .node_kind = TVK_NODE_NP,
	  .node_arg = 0,
	  .prop_arg = NONE,
	  .ret_kind = TVK_RET_BOOL,
	  .value_kind = TVK_VAL_NONE,
	  .out_arg = NONE,
	  .n_arg = NONE },
	OF_READ("of_device_is_compatible", TVK_VAL_NONE, NONE, 0),
	OF_READ("__of_parse_phandle_with_args", TVK_VAL_PHANDLE, 5, 0),
	LOOKUP("of_get_child_by_name", TVK_NODE_NP, 0, 1, false),
	LOOKUP("of_get_compatible_child", TVK_NODE_NP, 0, 1, false),
	LOOKUP("of_get_next_child", TVK_NODE_NP, 0, NONE, false),
	LOOKUP("of_get_next_available_child", TVK_NODE_NP, 0, NONE, false),
	LOOKUP("of_find_node_by_name", TVK_NODE_FROM, 0, 1, false),
	LOOKUP("of_find_compatible_node", TVK_NODE_FROM, 0, 2, false),
	LOOKUP("of_find_node_opts_by_path", TVK_NODE_ROOT, NONE, 0, false),

	{ .symbol = "device_property_present",
	  .node_kind = TVK_NODE_DEV,
	  .node_arg = 0,
	  .prop_arg = 1,
	  .ret_kind = TVK_RET_BOOL,
	  .value_kind = TVK_VAL_PRESENT,
	  .out_arg = NONE,
	  .n_arg = NONE },
	{ .symbol = "fwnode_property_present",
	  .node_kind = TVK_NODE_FWNODE,
	  .node_arg = 0,
	  .prop_arg = 1,
	  .ret_kind = TVK_RET_BOOL,
	  .value_kind = TVK_VAL_PRESENT,
	  .out_arg = NONE,
	  .n_arg = NONE },
	FW_READ("device_property_read_u8_array", TVK_NODE_DEV, TVK_VAL_FW_ARRAY, 1),
	FW_READ("device_property_read_u16_array", TVK_NODE_DEV, TVK_VAL_FW_ARRAY, 2),
	FW_READ("device_property_read_u32_array", TVK_NODE_DEV, TVK_VAL_FW_ARRAY, 4),
	FW_READ("device_property_read_u64_array", TVK_NODE_DEV, TVK_VAL_FW_ARRAY, 8),
	FW_READ("fwnode_property_read_u8_array", TVK_NODE_FWNODE, TVK_VAL_FW_ARRAY, 1),
	FW_READ("fwnode_property_read_u16_array", TVK_NODE_FWNODE, TVK_VAL_FW_ARRAY, 2),
	FW_READ("fwnode_property_read_u32_array", TVK_NODE_FWNODE, TVK_VAL_FW_ARRAY, 4),
	FW_READ("fwnode_property_read_u64_array", TVK_NODE_FWNODE, TVK_VAL_FW_ARRAY, 8),
	FW_READ("device_property_read_string_array", TVK_NODE_DEV, TVK_VAL_FW_STRINGS, 0),
	FW_READ("fwnode_property_read_string_array", TVK_NODE_FWNODE, TVK_VAL_FW_STRINGS, 0),
	FW_READ("device_property_read_string", TVK_NODE_DEV, TVK_VAL_STRING, 0),
	FW_READ("fwnode_property_read_string", TVK_NODE_FWNODE, TVK_VAL_STRING, 0),
	FW_READ("device_property_match_string", TVK_NODE_DEV, TVK_VAL_NONE, 0),
	FW_READ("fwnode_property_match_string", TVK_NODE_FWNODE, TVK_VAL_NONE, 0),
	{ .symbol = "device_get_child_node_count",
	  .node_kind = TVK_NODE_DEV,
	  .node_arg = 0,
	  .prop_arg = NONE,
	  .ret_kind = TVK_RET_INT,
	  .value_kind = TVK_VAL_COUNT,
	  .out_arg = NONE,
	  .n_arg = NONE },
	LOOKUP("device_get_named_child_node", TVK_NODE_DEV, 0, 1, true),
	LOOKUP("device_get_next_child_node", TVK_NODE_DEV, 0, NONE, true),
	LOOKUP("fwnode_get_named_child_node", TVK_NODE_FWNODE, 0, 1, true),
	LOOKUP("fwnode_get_next_child_node", TVK_NODE_FWNODE, 0, NONE, true),
	LOOKUP("fwnode_get_next_available_child_node", TVK_NODE_FWNODE, 0, NONE, true),
	{ .symbol = "fwnode_device_is_available",
	  .node_kind = TVK_NODE_FWNODE,
	  .node_arg = 0,
	  .prop_arg = NONE,
	  .ret_kind = TVK_RET_BOOL,
	  .value_kind = TVK_VAL_NONE,
	  .out_arg = NONE,
	  .n_arg = NONE },
	{ .symbol = "fwnode_property_get_reference_args",
	  .node_kind = TVK_NODE_FWNODE,
	  .node_arg = 0,
	  .prop_arg = 1,
	  .ret_kind = TVK_RET_INT,
	  .value_kind = TVK_VAL_REFERENCE,
	  .out_arg = 5,
	  .n_arg = NONE },
	LOOKUP("fwnode_find_reference", TVK_NODE_FWNODE, 0, 1, true),

	{ .symbol = "power_supply_get_battery_info",
	  .node_kind = TVK_NODE_PSY,
	  .node_arg = 0,
	  .prop_arg = NONE,
	  .ret_kind = TVK_RET_INT,
	  .value_kind = TVK_VAL_BATTERY,
	  .out_arg = NONE,
	  .n_arg = NONE },

	HANDLE("gpiod_get", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("gpiod_get_optional", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("gpiod_get_index", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("gpiod_get_index_optional", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("devm_gpiod_get", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("devm_gpiod_get_optional", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("devm_gpiod_get_index", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("devm_gpiod_get_index_optional", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("fwnode_gpiod_get_index", TVK_NODE_FWNODE, 0, 1, TVK_RET_PTR),
	HANDLE("devm_fwnode_gpiod_get_index", TVK_NODE_FWNODE, 1, 2, TVK_RET_PTR),

	HANDLE("regulator_get", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("regulator_get_optional", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("regulator_get_exclusive", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("devm_regulator_get", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("devm_regulator_get_optional", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("devm_regulator_get_exclusive", TVK_NODE_DEV, 0, 1, TVK_RET_PTR),
	HANDLE("devm_regulator_get_enable", TVK_NODE_DEV, 0, 1, TVK_RET_INT),
	HANDLE("devm_regulator_get_enable_optional", TVK_NODE_DEV, 0, 1, TVK_RET_INT),
};

// ARRAY_SIZE needs the complete array type, which is known here because the initializer above
// fixes the length. Code that sees only an unsized extern declaration cannot compute it and needs
// this variable. The table now has 68 rows, each macro use adding exactly one, and a new row
// changes the count with no other edit.
const unsigned int tvk_of_hook_count = ARRAY_SIZE(tvk_of_hooks);
// Kept apart from the hooks so that the descriptions can stay const while this array is writable.
// It takes its length from the same table, so there is one element for each row, 68 in all, and
// the two cannot drift apart when rows are added or removed. With static storage and no
// initializer, every element starts out zeroed.
struct tvk_probe tvk_of_probes[ARRAY_SIZE(tvk_of_hooks)];

/*
 * The inline wrappers of <linux/of.h>, <linux/property.h> and
 * <linux/gpio/consumer.h> (6.1) that end in a hooked call.  A compiler may
 * emit one out of line in the driver (of_parse_phandle.constprop.0); a call
 * returning into such a copy is recorded with the copy's own caller.
 */
const char *const tvk_inline_wrappers[] = {
	"of_property_read_u8_array",
	"of_property_read_u16_array",
	"of_property_read_u32_array",
	"of_property_read_u64_array",
	"of_property_count_u8_elems",
	"of_property_count_u16_elems",
	"of_property_count_u32_elems",
	"of_property_count_u64_elems",
	"of_property_read_string_array",
	"of_property_count_strings",
	"of_property_read_string_index",
	"of_property_read_bool",
	"of_property_read_u8",
	"of_property_read_u16",
	"of_property_read_u32",
	"of_property_read_s32",
	"of_parse_phandle",
	"of_parse_phandle_with_args",
	"of_parse_phandle_with_fixed_args",
	"of_find_node_by_path",
	"of_get_child_count",
	"of_get_available_child_count",
	"of_device_is_system_power_controller",
	"device_property_read_bool",
	"device_property_read_u8",
	"device_property_read_u16",
	"device_property_read_u32",
	"device_property_read_u64",
	"device_property_count_u8",
	"device_property_count_u16",
	"device_property_count_u32",
	"device_property_count_u64",
	"device_property_string_array_count",
	"fwnode_property_read_bool",
	"fwnode_property_read_u8",
	"fwnode_property_read_u16",
	"fwnode_property_read_u32",
	"fwnode_property_read_u64",
	"fwnode_property_count_u8",
	"fwnode_property_count_u16",
	"fwnode_property_count_u32",
	"fwnode_property_count_u64",
	"fwnode_property_string_array_count",
	"devm_fwnode_gpiod_get",
};

// The list has no NULL at its end, so a walk over it must stop at this count, now 44. The names
// are the plain ones without a compiler's suffix: of_parse_phandle is listed,
// of_parse_phandle.constprop.0 is not, so an exact string comparison alone would miss such a copy.
const unsigned int tvk_inline_wrapper_count = ARRAY_SIZE(tvk_inline_wrappers);

/*
 * tavik's 22 readers (include/tavik.h): (tag, np or compatible, prop, ...).
 * A reader by compatible string names the root as its node.
 */
#define BY_NODE(sym, value, out, n, size, nsize, signed_)                                          \
	{                                                                                          \
		.symbol = sym, .node_kind = TVK_NODE_NP, .node_arg = 1, .prop_arg = 2,             \
		.ret_kind = TVK_RET_INT, .value_kind = value, .out_arg = out, .n_arg = n,          \
		.elem = size, .n_bytes = nsize, .sign = signed_                                    \
	}
// Same argument positions as BY_NODE except for the node: argument 1 is a compatible string here,
// not a device_node pointer, so node_arg is NONE and must not be set to 1. The property name stays
// at 2, and by_compatible, which BY_NODE leaves false, tells the two kinds of row apart. The last
// parameter is called signed_ since signed is a keyword, and a parameter called sign would also be
// substituted into the .sign designator and break the initializer.
#define BY_COMPATIBLE(sym, value, out, n, size, nsize, signed_)                                    \
	{                                                                                          \
		.symbol = sym, .node_kind = TVK_NODE_ROOT, .node_arg = NONE, .prop_arg = 2,        \
		.ret_kind = TVK_RET_INT, .value_kind = value, .out_arg = out, .n_arg = n,          \
		.elem = size, .n_bytes = nsize, .sign = signed_, .by_compatible = true             \
	}

// Short names that keep the rows below readable. In a fallback row elem and n_bytes agree, because
// the value read and the fallback passed in argument 4 have the same type: 1 and 1 for
// tavik_read_u8, 4 and 4 for tavik_read_u32. The str2int rows are also 4 and 4 but set sign, so a
// result such as 0xffffffff stands for -1 and not 4294967295.
#define FALLBACK TVK_VAL_TVK_FALLBACK
// For array rows elem and n_bytes are separate facts, and one must not be worked out from the
// other. tavik_read_u8_array has 1-byte elements but an n argument of 2 bytes; for the u16 reader
// both are 2, and for the u32 reader both are 4.
#define ARRAY TVK_VAL_TVK_ARRAY

/* A fallback reader's n argument is its fallback value. */
const struct tvk_hook tvk_tavik_hooks[] = {
	BY_NODE("tavik_read_u8", FALLBACK, 3, 4, 1, 1, false),
	BY_NODE("tavik_read_u32", FALLBACK, 3, 4, 4, 4, false),
	BY_NODE("tavik_read_str2int", FALLBACK, 3, 4, 4, 4, true),
	BY_NODE("tavik_read_u8_array", ARRAY, 3, 4, 1, 2, false),
	BY_NODE("tavik_read_u16_array", ARRAY, 3, 4, 2, 2, false),
	BY_NODE("tavik_read_u32_array", ARRAY, 3, 4, 4, 4, false),
	BY_NODE("tavik_read_string", TVK_VAL_STRING, 3, NONE, 0, 0, false),
	BY_NODE("tavik_read_string_index", TVK_VAL_STRING, 4, NONE, 0, 0, false),
	BY_NODE("tavik_read_u32_count", TVK_VAL_COUNT, NONE, NONE, 0, 0, false),
	BY_NODE("tavik_read_count_strings", TVK_VAL_COUNT, NONE, NONE, 0, 0, false),
	BY_NODE("tavik_read_string_array", TVK_VAL_TVK_CONVERTED, 3, NONE, 4, 0, true),
	BY_COMPATIBLE("tavik_read_u8_compatible", FALLBACK, 3, 4, 1, 1, false),
	BY_COMPATIBLE("tavik_read_u32_compatible", FALLBACK, 3, 4, 4, 4, false),
	BY_COMPATIBLE("tavik_read_str2int_compatible", FALLBACK, 3, 4, 4, 4, true),
	BY_COMPATIBLE("tavik_read_u8_array_compatible", ARRAY, 3, 4, 1, 2, false),
	BY_COMPATIBLE("tavik_read_u16_array_compatible", ARRAY, 3, 4, 2, 2, false),
	BY_COMPATIBLE("tavik_read_u32_array_compatible", ARRAY, 3, 4, 4, 4, false),
	BY_COMPATIBLE("tavik_read_string_compatible", TVK_VAL_STRING, 3, NONE, 0, 0, false),
	BY_COMPATIBLE("tavik_read_string_index_compatible", TVK_VAL_STRING, 4, NONE, 0, 0, false),
	BY_COMPATIBLE("tavik_read_u32_count_compatible", TVK_VAL_COUNT, NONE, NONE, 0, 0, false),
	BY_COMPATIBLE("tavik_read_count_strings_compatible", TVK_VAL_COUNT, NONE, NONE, 0, 0,
		      false),
	BY_COMPATIBLE("tavik_read_string_array_compatible", TVK_VAL_TVK_CONVERTED, 3, NONE, 4, 0,
		      true),
};

// Counts 22 rows: 11 by node and the same 11 by compatible string, in the same order. A reader
// added in one form usually needs its _compatible twin, with equal out, n, size and sign values,
// as the pairs above have.
const unsigned int tvk_tavik_hook_count = ARRAY_SIZE(tvk_tavik_hooks);
// One writable element for each tavik row, separate from tvk_of_probes, so an index is meaningful
// only together with the table it belongs to: index 0 is tavik_read_u8 here and
// of_property_read_variable_u8_array there. The definition has to come after the table, whose
// length it takes.
struct tvk_probe tvk_tavik_probes[ARRAY_SIZE(tvk_tavik_hooks)];
