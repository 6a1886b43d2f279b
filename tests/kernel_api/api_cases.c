// SPDX-License-Identifier: GPL-2.0
/*
 * The rows of the kernel API case table (see api_cases.h), on the nodes of
 * tests/fixtures/kernel_api.dtsi.  Error numbers are written as numbers,
 * the asm-generic ones arm64 uses: EINVAL 22, ENOENT 2, ENODATA 61,
 * EOVERFLOW 75, EILSEQ 84.
 */
#include "api_cases.h"

// The node paths are string literals, not pointers, so that a row can extend them by literal
// concatenation and still be a constant initializer. The properties under this node are picked for
// their byte lengths. "three" holds 12 bytes, so a u32 read at index 2 gives 0x99aabbcc and index
// 3 would need 16 bytes. "odd" holds 5 bytes, from which a u16 read gives 0x0001 and a u32 read
// 0x00010203. The path is also pasted into the expected log text, so it has to stay the full path
// the kernel prints for the node.
#define INTS "/tavik-kapi/ints"
// The string rows depend on the exact contents of this node. "list" is alpha, beta, gamma. "gap"
// has three strings with an empty one at index 1, which still counts. "half" is a terminated "ab"
// followed by bytes without a NUL: reading the first string succeeds, index 1 fails with -EILSEQ_,
// and a count fails too because it has to walk the whole property.
#define STRS "/tavik-kapi/strs"
// Child order and status in this node are part of the expected results. The rows need child-a@1
// first, child-b right after it and battery last. All seven children count for of_get_child_count,
// but only child-a@1, child-c, child-d and battery count as available, hence the 4. Adding, moving
// or disabling a child in the fixture changes the counts and the next-child rows together.
#define NODES "/tavik-kapi/nodes"
// This child has a unit address so that the two kinds of lookup can be told apart: a path lookup
// needs the "@1", while a lookup by child name matches "child-a" and finds nothing for
// "child-a@1". Its compatible strings drive the score rows as well. The kernel starts from INT_MAX
// / 2 and takes off 4 for each position in the list, so the first string scores 1073741823 and the
// second 1073741819.
#define CHILD_A NODES "/child-a@1"

// The trailing underscore keeps these names from colliding with the errno macros, whichever
// headers are included. The values are positive and the rows negate them, so -ENOENT_ is -2. This
// one is expected only from fwnode_find_reference: for a 0 entry, an absent property, an index
// past the end or a NULL fwnode. of_parse_phandle has no error to return, and its rows for such
// entries expect a result of 0 with no node found. A reference to a phandle that names no node
// also expects 0, not this error.
#define ENOENT_ 2
// Expected when a read, count or match finds no such property or is given a NULL node, and when a
// count meets a length that is not a whole number of elements. Presence checks and
// of_find_property report an absent property as 0 instead.
#define EINVAL_ 22
// The property exists but has no string to give: it is empty, the index is past the last string
// (index 3 of the three in "list"), or no string matches. An empty property makes an integer read
// fail with -EOVERFLOW_ instead, since there the length is compared with the bytes wanted.
#define ENODATA_ 61
// Covers both directions of a length mismatch. Too short: three u32 values need 12 bytes and "two"
// has 8. Too long: this applies only to the variable reads with a maximum, as when "three" has 12
// bytes and a maximum of 2 allows 8. With a maximum of 0 there is no upper limit, and the minimum
// is the number of elements read.
#define EOVERFLOW_ 75
// A string runs to the end of the property without a NUL. The error does not mean that nothing was
// written: reading two strings from "half" stores "ab" first and then fails, so that row expects
// this error together with .stored = 1. A new string row has to set both fields by what happens
// before the failure.
#define EILSEQ_ 84

// Builds the whole message at compile time, so prop and node must be string literals or macros
// that expand to them. The size is stringized exactly as spelled and is not expanded first: pass a
// plain 4 or 8, because a macro name or a sizeof expression would appear in the text as written.
// For "odd", INTS and 4 the result is "OF: size of odd in node /tavik-kapi/ints is not a multiple
// of 4", which fits its 5 bytes. The text has no trailing newline.
#define NOT_MULTIPLE(prop, node, size)                                                             \
	"OF: size of " prop " in node " node " is not a multiple of " #size

/* clang-format off */
const struct kapi_case kapi_cases[] = {
	/* The of_ integer reads: exactly the count asked for; a longer property is fine. */
	{ .name = "u32 of one cell", .fn = KAPI_OF_READ_U32, .node = INTS, .prop = "one",
	  .stored = 1, .data = { 0x12345678 } },
	{ .name = "u32 of three cells reads the first", .fn = KAPI_OF_READ_U32, .node = INTS,
	  .prop = "three", .stored = 1, .data = { 0x11223344 } },
	{ .name = "u32 absent", .fn = KAPI_OF_READ_U32, .node = INTS, .prop = "absent",
	  .result = -EINVAL_ },
	{ .name = "u32 empty", .fn = KAPI_OF_READ_U32, .node = INTS, .prop = "empty",
	  .result = -EOVERFLOW_ },
	{ .name = "u32 of three bytes", .fn = KAPI_OF_READ_U32, .node = INTS, .prop = "bytes",
	  .result = -EOVERFLOW_ },
	{ .name = "u32 on a NULL node", .fn = KAPI_OF_READ_U32, .prop = "one",
	  .result = -EINVAL_ },
	{ .name = "s32 of a negative cell", .fn = KAPI_OF_READ_S32, .node = INTS,
	  .prop = "negative", .stored = 1, .data = { -200 } },
	{ .name = "u8 of bytes", .fn = KAPI_OF_READ_U8, .node = INTS, .prop = "bytes",
	  .stored = 1, .data = { 0x11 } },
	{ .name = "u16 of five bytes", .fn = KAPI_OF_READ_U16, .node = INTS, .prop = "odd",
	  .stored = 1, .data = { 0x0001 } },
	{ .name = "u64", .fn = KAPI_OF_READ_U64, .node = INTS, .prop = "u64", .stored = 1,
	  .data = { 0x1122334455667788 } },
	{ .name = "u64 of one cell", .fn = KAPI_OF_READ_U64, .node = INTS, .prop = "one",
	  .result = -EOVERFLOW_ },
	{ .name = "u32 array, fewer than the property", .fn = KAPI_OF_READ_U32_ARRAY,
	  .node = INTS, .prop = "three", .count = 2, .stored = 2,
	  .data = { 0x11223344, 0x55667788 } },
	{ .name = "u32 array, more than the property", .fn = KAPI_OF_READ_U32_ARRAY,
	  .node = INTS, .prop = "two", .count = 3, .result = -EOVERFLOW_ },
	{ .name = "u8 array", .fn = KAPI_OF_READ_U8_ARRAY, .node = INTS, .prop = "bytes",
	  .count = 3, .stored = 3, .data = { 0x11, 0x22, 0x33 } },
	{ .name = "u64 array of twelve bytes", .fn = KAPI_OF_READ_U64_ARRAY, .node = INTS,
	  .prop = "u64-odd", .count = 1, .stored = 1, .data = { 0x0001020304050607 } },
	{ .name = "u64 array of two, twelve bytes", .fn = KAPI_OF_READ_U64_ARRAY, .node = INTS,
	  .prop = "u64-odd", .count = 2, .result = -EOVERFLOW_ },

	/* The variable reads: every whole element, between the bounds. */
	{ .name = "variable u32, too long", .fn = KAPI_OF_READ_VARIABLE_U32_ARRAY, .node = INTS,
	  .prop = "three", .count = 1, .max = 2, .result = -EOVERFLOW_ },
	{ .name = "variable u32 within bounds", .fn = KAPI_OF_READ_VARIABLE_U32_ARRAY,
	  .node = INTS, .prop = "three", .count = 1, .max = 4, .result = 3, .stored = 3,
	  .data = { 0x11223344, 0x55667788, 0x99aabbcc } },
	{ .name = "variable u32 of five bytes", .fn = KAPI_OF_READ_VARIABLE_U32_ARRAY,
	  .node = INTS, .prop = "odd", .count = 1, .max = 4, .result = 1, .stored = 1,
	  .data = { 0x00010203 } },
	{ .name = "variable u32, max 0 reads exactly min", .fn = KAPI_OF_READ_VARIABLE_U32_ARRAY,
	  .node = INTS, .prop = "three", .count = 2, .result = 2, .stored = 2,
	  .data = { 0x11223344, 0x55667788 } },
	{ .name = "variable u16 of empty, no bounds", .fn = KAPI_OF_READ_VARIABLE_U16_ARRAY,
	  .node = INTS, .prop = "empty" },
	{ .name = "variable u16 of empty, min 1", .fn = KAPI_OF_READ_VARIABLE_U16_ARRAY,
	  .node = INTS, .prop = "empty", .count = 1, .max = 3, .result = -EOVERFLOW_ },
	{ .name = "variable u64 of twelve bytes", .fn = KAPI_OF_READ_VARIABLE_U64_ARRAY,
	  .node = INTS, .prop = "u64-odd", .count = 1, .max = 4, .result = 1, .stored = 1,
	  .data = { 0x0001020304050607 } },
	{ .name = "variable u64, min past the end", .fn = KAPI_OF_READ_VARIABLE_U64_ARRAY,
	  .node = INTS, .prop = "u64", .count = 3, .result = -EOVERFLOW_ },

	/* Indexed reads: the property must hold every cell up to the index. */
	{ .name = "u32 index 2", .fn = KAPI_OF_READ_U32_INDEX, .node = INTS, .prop = "three",
	  .index = 2, .stored = 1, .data = { 0x99aabbcc } },
	{ .name = "u32 index past the end", .fn = KAPI_OF_READ_U32_INDEX, .node = INTS,
	  .prop = "three", .index = 3, .result = -EOVERFLOW_ },
	{ .name = "u32 index 1 of five bytes", .fn = KAPI_OF_READ_U32_INDEX, .node = INTS,
	  .prop = "odd", .index = 1, .result = -EOVERFLOW_ },
	{ .name = "u32 index absent", .fn = KAPI_OF_READ_U32_INDEX, .node = INTS,
	  .prop = "absent", .result = -EINVAL_ },
	{ .name = "u64 index 1", .fn = KAPI_OF_READ_U64_INDEX, .node = INTS, .prop = "u64",
	  .index = 1, .stored = 1, .data = { (int64_t)0x99aabbccddeeff00 } },
	{ .name = "u64 index 1 of twelve bytes", .fn = KAPI_OF_READ_U64_INDEX, .node = INTS,
	  .prop = "u64-odd", .index = 1, .result = -EOVERFLOW_ },

	/* The fwnode_ reads: a NULL buffer counts; a longer property is read in part. */
	{ .name = "fwnode u32", .fn = KAPI_FW_READ_U32, .node = INTS, .prop = "one",
	  .stored = 1, .data = { 0x12345678 } },
	{ .name = "fwnode u32 of three cells", .fn = KAPI_FW_READ_U32, .node = INTS,
	  .prop = "three", .stored = 1, .data = { 0x11223344 } },
	{ .name = "fwnode u32 of three bytes", .fn = KAPI_FW_READ_U32, .node = INTS,
	  .prop = "bytes", .result = -EOVERFLOW_ },
	{ .name = "fwnode u32 absent", .fn = KAPI_FW_READ_U32, .node = INTS, .prop = "absent",
	  .result = -EINVAL_ },
	{ .name = "fwnode u32 on a NULL fwnode", .fn = KAPI_FW_READ_U32, .prop = "one",
	  .result = -EINVAL_ },
	{ .name = "fwnode u16 of shorts", .fn = KAPI_FW_READ_U16, .node = INTS, .prop = "shorts",
	  .stored = 1, .data = { 0x1122 } },
	{ .name = "fwnode u64", .fn = KAPI_FW_READ_U64, .node = INTS, .prop = "u64", .stored = 1,
	  .data = { 0x1122334455667788 } },
	{ .name = "fwnode u8 array, two of three", .fn = KAPI_FW_READ_U8_ARRAY, .node = INTS,
	  .prop = "bytes", .count = 2, .stored = 2, .data = { 0x11, 0x22 } },
	{ .name = "fwnode u32 array, more than the property", .fn = KAPI_FW_READ_U32_ARRAY,
	  .node = INTS, .prop = "two", .count = 3, .result = -EOVERFLOW_ },
	{ .name = "fwnode u32 array, NULL buffer counts", .fn = KAPI_FW_READ_U32_ARRAY,
	  .node = INTS, .prop = "three", .count = 7, .null_out = 1, .result = 3 },
	{ .name = "fwnode u32 array, NULL buffer, odd length", .fn = KAPI_FW_READ_U32_ARRAY,
	  .node = INTS, .prop = "odd", .null_out = 1, .result = -EINVAL_,
	  .log = NOT_MULTIPLE("odd", INTS, 4) },
	{ .name = "fwnode u32 array, NULL buffer, empty", .fn = KAPI_FW_READ_U32_ARRAY,
	  .node = INTS, .prop = "empty", .null_out = 1 },
	{ .name = "fwnode u32 array, NULL buffer, absent", .fn = KAPI_FW_READ_U32_ARRAY,
	  .node = INTS, .prop = "absent", .null_out = 1, .result = -EINVAL_ },
	{ .name = "fwnode count u16", .fn = KAPI_FW_COUNT_U16, .node = INTS, .prop = "shorts",
	  .result = 3 },

	/* The of_ string reads. */
	{ .name = "string", .fn = KAPI_OF_READ_STRING, .node = STRS, .prop = "one",
	  .stored = 1, .strs = { "alpha" } },
	{ .name = "string empty", .fn = KAPI_OF_READ_STRING, .node = STRS, .prop = "empty",
	  .result = -ENODATA_ },
	{ .name = "string unterminated", .fn = KAPI_OF_READ_STRING, .node = STRS,
	  .prop = "unterminated", .result = -EILSEQ_ },
	{ .name = "string with a later unterminated one", .fn = KAPI_OF_READ_STRING, .node = STRS,
	  .prop = "half", .stored = 1, .strs = { "ab" } },
	{ .name = "string of a cell without a NUL", .fn = KAPI_OF_READ_STRING, .node = INTS,
	  .prop = "one", .result = -EILSEQ_ },
	{ .name = "string absent", .fn = KAPI_OF_READ_STRING, .node = STRS, .prop = "absent",
	  .result = -EINVAL_ },
	{ .name = "string index 2", .fn = KAPI_OF_READ_STRING_INDEX, .node = STRS,
	  .prop = "list", .index = 2, .stored = 1, .strs = { "gamma" } },
	{ .name = "string index past the end", .fn = KAPI_OF_READ_STRING_INDEX, .node = STRS,
	  .prop = "list", .index = 3, .result = -ENODATA_ },
	{ .name = "string index at the unterminated one", .fn = KAPI_OF_READ_STRING_INDEX,
	  .node = STRS, .prop = "half", .index = 1, .result = -EILSEQ_ },
	{ .name = "string index of an empty string", .fn = KAPI_OF_READ_STRING_INDEX,
	  .node = STRS, .prop = "gap", .index = 1, .stored = 1, .strs = { "" } },
	{ .name = "string index -1 stores nothing", .fn = KAPI_OF_READ_STRING_INDEX,
	  .node = STRS, .prop = "list", .index = -1 },
	{ .name = "string index, NULL output counts", .fn = KAPI_OF_READ_STRING_INDEX,
	  .node = STRS, .prop = "list", .index = 1, .null_out = 1 },
	{ .name = "string array, two of three", .fn = KAPI_OF_READ_STRING_ARRAY, .node = STRS,
	  .prop = "list", .count = 2, .result = 2, .stored = 2, .strs = { "alpha", "beta" } },
	{ .name = "string array, room for five", .fn = KAPI_OF_READ_STRING_ARRAY, .node = STRS,
	  .prop = "list", .count = 5, .result = 3, .stored = 3,
	  .strs = { "alpha", "beta", "gamma" } },
	{ .name = "string array, NULL counts", .fn = KAPI_OF_READ_STRING_ARRAY, .node = STRS,
	  .prop = "list", .null_out = 1, .result = 3 },
	{ .name = "string array stores before failing", .fn = KAPI_OF_READ_STRING_ARRAY,
	  .node = STRS, .prop = "half", .count = 2, .result = -EILSEQ_, .stored = 1,
	  .strs = { "ab" } },

	/* The fwnode_ string reads. */
	{ .name = "fwnode string", .fn = KAPI_FW_READ_STRING, .node = STRS, .prop = "list",
	  .stored = 1, .strs = { "alpha" } },
	{ .name = "fwnode string empty", .fn = KAPI_FW_READ_STRING, .node = STRS,
	  .prop = "empty", .result = -ENODATA_ },
	{ .name = "fwnode string unterminated", .fn = KAPI_FW_READ_STRING, .node = STRS,
	  .prop = "unterminated", .result = -EILSEQ_ },
	{ .name = "fwnode string, NULL output counts", .fn = KAPI_FW_READ_STRING, .node = STRS,
	  .prop = "list", .null_out = 1 },
	{ .name = "fwnode string array, NULL counts", .fn = KAPI_FW_READ_STRING_ARRAY,
	  .node = STRS, .prop = "gap", .null_out = 1, .result = 3 },
	{ .name = "fwnode string array, two", .fn = KAPI_FW_READ_STRING_ARRAY, .node = STRS,
	  .prop = "list", .count = 2, .result = 2, .stored = 2, .strs = { "alpha", "beta" } },
	{ .name = "fwnode string count unterminated", .fn = KAPI_FW_STRING_ARRAY_COUNT,
	  .node = STRS, .prop = "half", .result = -EILSEQ_ },

	/* Counts. */
	{ .name = "count elems, odd length", .fn = KAPI_OF_COUNT_ELEMS_OF_SIZE, .node = INTS,
	  .prop = "odd", .count = 4, .result = -EINVAL_, .log = NOT_MULTIPLE("odd", INTS, 4) },
	{ .name = "count u32", .fn = KAPI_OF_COUNT_U32_ELEMS, .node = INTS, .prop = "three",
	  .result = 3 },
	{ .name = "count u32 empty", .fn = KAPI_OF_COUNT_U32_ELEMS, .node = INTS,
	  .prop = "empty" },
	{ .name = "count u32 absent", .fn = KAPI_OF_COUNT_U32_ELEMS, .node = INTS,
	  .prop = "absent", .result = -EINVAL_ },
	{ .name = "count u8 of five bytes", .fn = KAPI_OF_COUNT_U8_ELEMS, .node = INTS,
	  .prop = "odd", .result = 5 },
	{ .name = "count u64 of twelve bytes", .fn = KAPI_OF_COUNT_U64_ELEMS, .node = INTS,
	  .prop = "u64-odd", .result = -EINVAL_, .log = NOT_MULTIPLE("u64-odd", INTS, 8) },
	{ .name = "count strings with an empty one", .fn = KAPI_OF_COUNT_STRINGS, .node = STRS,
	  .prop = "gap", .result = 3 },
	{ .name = "count strings empty", .fn = KAPI_OF_COUNT_STRINGS, .node = STRS,
	  .prop = "empty", .result = -ENODATA_ },
	{ .name = "count strings unterminated", .fn = KAPI_OF_COUNT_STRINGS, .node = STRS,
	  .prop = "unterminated", .result = -EILSEQ_ },

	/* Matching strings. */
	{ .name = "match hit", .fn = KAPI_OF_MATCH_STRING, .node = STRS, .prop = "list",
	  .text = "beta", .result = 1 },
	{ .name = "match miss", .fn = KAPI_OF_MATCH_STRING, .node = STRS, .prop = "list",
	  .text = "delta", .result = -ENODATA_ },
	{ .name = "match is case-sensitive", .fn = KAPI_OF_MATCH_STRING, .node = STRS,
	  .prop = "list", .text = "Alpha", .result = -ENODATA_ },
	{ .name = "match the empty string", .fn = KAPI_OF_MATCH_STRING, .node = STRS,
	  .prop = "gap", .text = "", .result = 1 },
	{ .name = "match before an unterminated string", .fn = KAPI_OF_MATCH_STRING,
	  .node = STRS, .prop = "half", .text = "ab" },
	{ .name = "match reaching an unterminated string", .fn = KAPI_OF_MATCH_STRING,
	  .node = STRS, .prop = "half", .text = "zz", .result = -EILSEQ_ },
	{ .name = "match empty", .fn = KAPI_OF_MATCH_STRING, .node = STRS, .prop = "empty",
	  .text = "a", .result = -ENODATA_ },
	{ .name = "match absent", .fn = KAPI_OF_MATCH_STRING, .node = STRS, .prop = "absent",
	  .text = "a", .result = -EINVAL_ },
	{ .name = "fwnode match checks the whole list", .fn = KAPI_FW_MATCH_STRING,
	  .node = STRS, .prop = "half", .text = "ab", .result = -EILSEQ_ },
	{ .name = "fwnode match hit", .fn = KAPI_FW_MATCH_STRING, .node = STRS, .prop = "list",
	  .text = "gamma", .result = 2 },
	{ .name = "fwnode match empty", .fn = KAPI_FW_MATCH_STRING, .node = STRS,
	  .prop = "empty", .text = "a", .result = -ENODATA_ },

	/* Presence and the property itself. */
	{ .name = "bool of an empty property", .fn = KAPI_OF_READ_BOOL, .node = INTS,
	  .prop = "empty", .result = 1 },
	{ .name = "bool absent", .fn = KAPI_OF_READ_BOOL, .node = INTS, .prop = "absent" },
	{ .name = "bool on a NULL node", .fn = KAPI_OF_READ_BOOL, .prop = "empty" },
	{ .name = "present", .fn = KAPI_OF_PRESENT, .node = INTS, .prop = "one", .result = 1 },
	{ .name = "fwnode present, empty", .fn = KAPI_FW_PRESENT, .node = INTS,
	  .prop = "empty", .result = 1 },
	{ .name = "fwnode present on a NULL fwnode", .fn = KAPI_FW_PRESENT, .prop = "empty" },
	{ .name = "find property, its length", .fn = KAPI_OF_FIND_PROPERTY, .node = INTS,
	  .prop = "odd", .result = 1, .stored = 1, .data = { 5 } },
	{ .name = "find property, empty", .fn = KAPI_OF_FIND_PROPERTY, .node = INTS,
	  .prop = "empty", .result = 1, .stored = 1, .data = { 0 } },
	{ .name = "find property absent leaves lenp", .fn = KAPI_OF_FIND_PROPERTY, .node = INTS,
	  .prop = "absent" },
	{ .name = "find property, NULL lenp", .fn = KAPI_OF_FIND_PROPERTY, .node = INTS,
	  .prop = "one", .null_out = 1, .result = 1 },
	{ .name = "get property of an empty one", .fn = KAPI_OF_GET_PROPERTY, .node = INTS,
	  .prop = "empty", .result = 1, .stored = 1, .data = { 0 } },

	/* Parents, children and lookups. */
	{ .name = "parent", .fn = KAPI_OF_GET_PARENT, .node = NODES, .result = 1,
	  .found = "/tavik-kapi" },
	{ .name = "parent of NULL", .fn = KAPI_OF_GET_PARENT },
	{ .name = "first child", .fn = KAPI_OF_GET_NEXT_CHILD, .node = NODES, .result = 1,
	  .found = CHILD_A },
	{ .name = "next child, disabled or not", .fn = KAPI_OF_GET_NEXT_CHILD, .node = NODES,
	  .from = NODES "/child-a@1", .result = 1, .found = NODES "/child-b" },
	{ .name = "no child after the last", .fn = KAPI_OF_GET_NEXT_CHILD, .node = NODES,
	  .from = NODES "/battery" },
	{ .name = "next available child skips disabled", .fn = KAPI_OF_GET_NEXT_AVAILABLE_CHILD,
	  .node = NODES, .from = CHILD_A, .result = 1, .found = NODES "/child-c" },
	{ .name = "next available child skips empty status", .fn = KAPI_OF_GET_NEXT_AVAILABLE_CHILD,
	  .node = NODES, .from = NODES "/child-d", .result = 1, .found = NODES "/battery" },
	{ .name = "child by name without the unit", .fn = KAPI_OF_GET_CHILD_BY_NAME,
	  .node = NODES, .text = "child-a", .result = 1, .found = CHILD_A },
	{ .name = "child by name with the unit", .fn = KAPI_OF_GET_CHILD_BY_NAME, .node = NODES,
	  .text = "child-a@1" },
	{ .name = "child by name, case differs", .fn = KAPI_OF_GET_CHILD_BY_NAME, .node = NODES,
	  .text = "Child-c" },
	{ .name = "child by name, disabled", .fn = KAPI_OF_GET_CHILD_BY_NAME, .node = NODES,
	  .text = "child-b", .result = 1, .found = NODES "/child-b" },
	{ .name = "child by name of NULL", .fn = KAPI_OF_GET_CHILD_BY_NAME, .text = "child-a" },
	{ .name = "path with the unit", .fn = KAPI_OF_FIND_NODE_BY_PATH, .text = CHILD_A,
	  .result = 1, .found = CHILD_A },
	{ .name = "path without the unit", .fn = KAPI_OF_FIND_NODE_BY_PATH,
	  .text = NODES "/child-a" },
	{ .name = "path with options", .fn = KAPI_OF_FIND_NODE_BY_PATH, .text = NODES ":opts",
	  .result = 1, .found = NODES },
	{ .name = "node by name", .fn = KAPI_OF_FIND_NODE_BY_NAME, .text = "child-c",
	  .result = 1, .found = NODES "/child-c" },
	{ .name = "node by name, none", .fn = KAPI_OF_FIND_NODE_BY_NAME, .text = "kapi-none" },
	{ .name = "node by name after the only one", .fn = KAPI_OF_FIND_NODE_BY_NAME,
	  .from = NODES "/child-c", .text = "child-c" },
	{ .name = "fwnode named child, available", .fn = KAPI_FW_NAMED_CHILD, .node = NODES,
	  .text = "child-c", .result = 1, .found = NODES "/child-c" },
	{ .name = "fwnode named child, disabled", .fn = KAPI_FW_NAMED_CHILD, .node = NODES,
	  .text = "child-b" },
	{ .name = "fwnode next child skips disabled", .fn = KAPI_FW_NEXT_CHILD, .node = NODES,
	  .from = CHILD_A, .result = 1, .found = NODES "/child-c" },
	{ .name = "fwnode first child", .fn = KAPI_FW_NEXT_CHILD, .node = NODES, .result = 1,
	  .found = CHILD_A },
	{ .name = "child count", .fn = KAPI_OF_GET_CHILD_COUNT, .node = NODES, .result = 7 },
	{ .name = "available child count", .fn = KAPI_OF_GET_AVAILABLE_CHILD_COUNT,
	  .node = NODES, .result = 4 },
	{ .name = "fwnode child count", .fn = KAPI_FW_CHILD_NODE_COUNT, .node = NODES,
	  .result = 4 },
	{ .name = "child count of NULL", .fn = KAPI_OF_GET_CHILD_COUNT },

	/* Phandles. */
	{ .name = "phandle", .fn = KAPI_OF_PARSE_PHANDLE, .node = NODES, .prop = "battery-ref",
	  .result = 1, .found = NODES "/battery" },
	{ .name = "phandle index past the end", .fn = KAPI_OF_PARSE_PHANDLE, .node = NODES,
	  .prop = "battery-ref", .index = 1 },
	{ .name = "phandle 0 entry", .fn = KAPI_OF_PARSE_PHANDLE, .node = NODES, .prop = "refs",
	  .index = 1 },
	{ .name = "phandle after a 0 entry", .fn = KAPI_OF_PARSE_PHANDLE, .node = NODES,
	  .prop = "refs", .index = 2, .result = 1, .found = NODES "/child-b" },
	{ .name = "phandle naming no node", .fn = KAPI_OF_PARSE_PHANDLE, .node = NODES,
	  .prop = "bad-ref" },
	{ .name = "phandle absent", .fn = KAPI_OF_PARSE_PHANDLE, .node = NODES,
	  .prop = "absent" },
	{ .name = "phandle index -1", .fn = KAPI_OF_PARSE_PHANDLE, .node = NODES,
	  .prop = "battery-ref", .index = -1 },
	{ .name = "reference", .fn = KAPI_FW_FIND_REFERENCE, .node = NODES, .prop = "refs",
	  .result = 1, .found = CHILD_A },
	{ .name = "reference to a 0 entry", .fn = KAPI_FW_FIND_REFERENCE, .node = NODES,
	  .prop = "refs", .index = 1, .result = -ENOENT_ },
	{ .name = "reference naming no node is NULL", .fn = KAPI_FW_FIND_REFERENCE,
	  .node = NODES, .prop = "bad-ref" },
	{ .name = "reference absent", .fn = KAPI_FW_FIND_REFERENCE, .node = NODES,
	  .prop = "absent", .result = -ENOENT_ },
	{ .name = "reference past the end", .fn = KAPI_FW_FIND_REFERENCE, .node = NODES,
	  .prop = "refs", .index = 3, .result = -ENOENT_ },
	{ .name = "reference on a NULL fwnode", .fn = KAPI_FW_FIND_REFERENCE, .prop = "refs",
	  .result = -ENOENT_ },

	/* Availability and compatibility. */
	{ .name = "available: no status", .fn = KAPI_OF_DEVICE_IS_AVAILABLE, .node = CHILD_A,
	  .result = 1 },
	{ .name = "available: disabled", .fn = KAPI_OF_DEVICE_IS_AVAILABLE,
	  .node = NODES "/child-b" },
	{ .name = "available: okay", .fn = KAPI_OF_DEVICE_IS_AVAILABLE, .node = NODES "/child-c",
	  .result = 1 },
	{ .name = "available: ok", .fn = KAPI_OF_DEVICE_IS_AVAILABLE, .node = NODES "/child-d",
	  .result = 1 },
	{ .name = "available: empty string", .fn = KAPI_OF_DEVICE_IS_AVAILABLE,
	  .node = NODES "/child-e" },
	{ .name = "available: empty property", .fn = KAPI_OF_DEVICE_IS_AVAILABLE,
	  .node = NODES "/child-f" },
	{ .name = "available: NULL", .fn = KAPI_OF_DEVICE_IS_AVAILABLE },
	{ .name = "compatible ignores case", .fn = KAPI_OF_DEVICE_IS_COMPATIBLE, .node = CHILD_A,
	  .text = "tavik-kapi,child", .result = 0x7fffffff / 2 },
	{ .name = "compatible, second string scores less", .fn = KAPI_OF_DEVICE_IS_COMPATIBLE,
	  .node = CHILD_A, .text = "TAVIK-KAPI,GENERIC", .result = 0x7fffffff / 2 - 4 },
	{ .name = "compatible, a prefix is no match", .fn = KAPI_OF_DEVICE_IS_COMPATIBLE,
	  .node = CHILD_A, .text = "tavik-kapi" },
	{ .name = "compatible, empty", .fn = KAPI_OF_DEVICE_IS_COMPATIBLE, .node = CHILD_A,
	  .text = "" },
	{ .name = "compatible, no property", .fn = KAPI_OF_DEVICE_IS_COMPATIBLE,
	  .node = NODES "/child-c", .text = "tavik-kapi,child" },
};
/* clang-format on */

const unsigned int kapi_case_count = sizeof(kapi_cases) / sizeof(kapi_cases[0]);

// Indexed by enum value through designated initializers, so the entries need not follow the order
// of the enum. An enum value without an entry would hold a null pointer, and the range check in
// kapi_fn_name() would not catch it, so a new value below KAPI_FN_COUNT needs its line here. The
// strings are the kernel's own spellings, with one special case: the entry for
// KAPI_FW_CHILD_NODE_COUNT is the name of a loop macro, not of a function that returns a count.
static const char *const fn_names[KAPI_FN_COUNT] = {
	[KAPI_OF_READ_U8] = "of_property_read_u8",
	[KAPI_OF_READ_U16] = "of_property_read_u16",
	[KAPI_OF_READ_U32] = "of_property_read_u32",
	[KAPI_OF_READ_S32] = "of_property_read_s32",
	[KAPI_OF_READ_U64] = "of_property_read_u64",
	[KAPI_OF_READ_U8_ARRAY] = "of_property_read_u8_array",
	[KAPI_OF_READ_U32_ARRAY] = "of_property_read_u32_array",
	[KAPI_OF_READ_U64_ARRAY] = "of_property_read_u64_array",
	[KAPI_OF_READ_VARIABLE_U16_ARRAY] = "of_property_read_variable_u16_array",
	[KAPI_OF_READ_VARIABLE_U32_ARRAY] = "of_property_read_variable_u32_array",
	[KAPI_OF_READ_VARIABLE_U64_ARRAY] = "of_property_read_variable_u64_array",
	[KAPI_OF_READ_U32_INDEX] = "of_property_read_u32_index",
	[KAPI_OF_READ_U64_INDEX] = "of_property_read_u64_index",
	[KAPI_OF_READ_STRING] = "of_property_read_string",
	[KAPI_OF_READ_STRING_INDEX] = "of_property_read_string_index",
	[KAPI_OF_READ_STRING_ARRAY] = "of_property_read_string_array",
	[KAPI_OF_COUNT_ELEMS_OF_SIZE] = "of_property_count_elems_of_size",
	[KAPI_OF_COUNT_U8_ELEMS] = "of_property_count_u8_elems",
	[KAPI_OF_COUNT_U32_ELEMS] = "of_property_count_u32_elems",
	[KAPI_OF_COUNT_U64_ELEMS] = "of_property_count_u64_elems",
	[KAPI_OF_COUNT_STRINGS] = "of_property_count_strings",
	[KAPI_OF_MATCH_STRING] = "of_property_match_string",
	[KAPI_OF_READ_BOOL] = "of_property_read_bool",
	[KAPI_OF_PRESENT] = "of_property_present",
	[KAPI_OF_FIND_PROPERTY] = "of_find_property",
	[KAPI_OF_GET_PROPERTY] = "of_get_property",
	[KAPI_FW_READ_U8_ARRAY] = "fwnode_property_read_u8_array",
	[KAPI_FW_READ_U16] = "fwnode_property_read_u16",
	[KAPI_FW_READ_U32] = "fwnode_property_read_u32",
	[KAPI_FW_READ_U32_ARRAY] = "fwnode_property_read_u32_array",
	[KAPI_FW_READ_U64] = "fwnode_property_read_u64",
	[KAPI_FW_COUNT_U16] = "fwnode_property_count_u16",
	[KAPI_FW_READ_STRING] = "fwnode_property_read_string",
	[KAPI_FW_READ_STRING_ARRAY] = "fwnode_property_read_string_array",
	[KAPI_FW_STRING_ARRAY_COUNT] = "fwnode_property_string_array_count",
	[KAPI_FW_MATCH_STRING] = "fwnode_property_match_string",
	[KAPI_FW_PRESENT] = "fwnode_property_present",
	[KAPI_FW_CHILD_NODE_COUNT] = "fwnode_for_each_child_node",
	[KAPI_FW_NAMED_CHILD] = "fwnode_get_named_child_node",
	[KAPI_FW_NEXT_CHILD] = "fwnode_get_next_child_node",
	[KAPI_OF_GET_PARENT] = "of_get_parent",
	[KAPI_OF_GET_NEXT_CHILD] = "of_get_next_child",
	[KAPI_OF_GET_NEXT_AVAILABLE_CHILD] = "of_get_next_available_child",
	[KAPI_OF_GET_CHILD_BY_NAME] = "of_get_child_by_name",
	[KAPI_OF_FIND_NODE_BY_PATH] = "of_find_node_by_path",
	[KAPI_OF_FIND_NODE_BY_NAME] = "of_find_node_by_name",
	[KAPI_OF_PARSE_PHANDLE] = "of_parse_phandle",
	[KAPI_FW_FIND_REFERENCE] = "fwnode_find_reference",
	[KAPI_OF_GET_CHILD_COUNT] = "of_get_child_count",
	[KAPI_OF_GET_AVAILABLE_CHILD_COUNT] = "of_get_available_child_count",
	[KAPI_OF_DEVICE_IS_AVAILABLE] = "of_device_is_available",
	[KAPI_OF_DEVICE_IS_COMPATIBLE] = "of_device_is_compatible",
};

// Returns a string with static storage, which the caller may keep but must not free or modify.
const char *kapi_fn_name(enum kapi_fn fn)
{
	// KAPI_FN_COUNT is the array size and so one past the last valid index, which is why the
	// comparison is strict. Passing KAPI_FN_COUNT itself gives "?", which can be printed without a
	// null check.
	return fn < KAPI_FN_COUNT ? fn_names[fn] : "?";
}

// Gives the device_ counterpart of a fwnode_ call, or null when the switch has none. Unlike
// kapi_fn_name(), which has a printable fallback, this makes null a normal answer: the caller has
// to test it before printing, and can use it to tell whether a row has a device_ form at all. The
// strings are static here too.
const char *kapi_device_name(enum kapi_fn fn)
{
	// The names are spelled out because replacing the "fwnode_" prefix would not work for each
	// value: the child count has a device_ name of a different shape. A prefix test on the enum
	// name would not do either, as KAPI_FW_FIND_REFERENCE has no case and ends in the default.
	switch (fn) {
	// The device_property_ calls take a struct device and work on the firmware node attached to
	// it. A row's expected values therefore carry over when the device stands on the row's node:
	// two of the three bytes in "bytes" still read as 0x11 and 0x22.
	case KAPI_FW_READ_U8_ARRAY:
		return "device_property_read_u8_array";
	case KAPI_FW_READ_U16:
		return "device_property_read_u16";
	// The single-value reads are array reads with a count of 1, which is why a longer property is
	// accepted and its first cell returned, while the three bytes of "bytes" are too short and
	// give -EOVERFLOW_.
	case KAPI_FW_READ_U32:
		return "device_property_read_u32";
	// With a NULL buffer this call returns the number of elements and ignores the count passed in:
	// the row that asks for 7 from "three" expects 3.
	case KAPI_FW_READ_U32_ARRAY:
		return "device_property_read_u32_array";
	case KAPI_FW_READ_U64:
		return "device_property_read_u64";
	// Counting is the u16 array read with a NULL buffer, so an absent property or a bad length
	// gives the same errors as that read. "shorts" gives 3.
	case KAPI_FW_COUNT_U16:
		return "device_property_count_u16";
	// Returns 0 on success, not the number of strings, even with a NULL output. The array form
	// below returns the number instead, so the two must not share an expected result: for "list"
	// with a NULL output this one gives 0.
	case KAPI_FW_READ_STRING:
		return "device_property_read_string";
	// On success the result is the number of strings stored, limited by the count asked for: 2
	// when two of the three in "list" are wanted.
	case KAPI_FW_READ_STRING_ARRAY:
		return "device_property_read_string_array";
	// Walks the whole property to count, so one unterminated string at the end turns the result
	// into -EILSEQ_ even when earlier strings are good.
	case KAPI_FW_STRING_ARRAY_COUNT:
		return "device_property_string_array_count";
	// Reads the full list before comparing, unlike of_property_match_string, which stops at the
	// first match. Looking for "ab" in "half" therefore gives -EILSEQ_ here and index 0 there.
	case KAPI_FW_MATCH_STRING:
		return "device_property_match_string";
	// Tests for existence only, so an empty property counts as present and gives 1.
	case KAPI_FW_PRESENT:
		return "device_property_present";
	// The one pair whose names differ by more than the prefix, as the fwnode_ side is a loop over
	// the children. Only available children are counted, so the seven under NODES give 4.
	case KAPI_FW_CHILD_NODE_COUNT:
		return "device_get_child_node_count";
	// Disabled children are passed over: "child-b" is not found this way, although
	// of_get_child_by_name returns it.
	case KAPI_FW_NAMED_CHILD:
		return "device_get_named_child_node";
	// Starting from no child gives the first one. Starting from child-a@1 gives child-c, because
	// the disabled child-b between them is skipped.
	case KAPI_FW_NEXT_CHILD:
		return "device_get_next_child_node";
	// Takes in the of_ calls, KAPI_FW_FIND_REFERENCE and values out of range. Because a default is
	// present, compilers do not normally warn about an enum value without a case, so a new fwnode_
	// call that has a device_ form must be added above by hand or it will silently report none.
	default:
		// A null pointer, not an empty string, so that a plain truth test separates "no
		// counterpart" from a name.
		return 0;
	}
}
