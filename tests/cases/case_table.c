// SPDX-License-Identifier: GPL-2.0
/*
 * The rows of the shared case table.  Fixture nodes: tests/fixtures/cases.dtsi.
 * Every row checks the result, every inspected buffer element (filled with
 * 0xa5 bytes first) or the string slot, and the exact log records.
 */
#include "case_table.h"

#ifdef __KERNEL__
#include <linux/stddef.h>
#else
#include <stddef.h>
#endif

// The place macros expand to designated initialisers, so one word in a row sets the node path. A
// row that names no place leaves .where null, since C zeroes every member an initialiser leaves
// out. The null node rows rely on that: "u32 null node stores nothing" has a tag and a property
// but no place, and expects the null argument line.
#define NUMBERS .where = "/tavik-test/numbers"
#define STRINGS .where = "/tavik-test/strings"
// Rows under each of the three nodes ask for a property called "missing" and expect the read to
// fail, and rows under each ask for "empty" and expect a property of no length. Giving any of
// these nodes a property named "missing", or giving "empty" a value, would break rows in several
// groups at once.
#define TEXT .where = "/tavik-test/text"
// Here .where holds the compatible text instead of a node path, and by_compatible tells the two
// apart. COMPAT(NULL) is therefore not the same as leaving the place out: the first expects
// "compatible is null", the second the reader's own null argument line. Use it instead of NUMBERS,
// STRINGS or TEXT, not beside them, because both set .where and C keeps only the later
// initialiser.
#define COMPAT(text) .by_compatible = 1, .where = (text)
// The flag is needed because 0 is a mask worth testing: without set_level, LEVEL(0) would look
// just like a row that sets no mask. Bit 0x08 lets the debug lines through, and 0xf7 is 0xff with
// that bit cleared, so the rows using it expect no debug line. Rows without LEVEL expect error
// lines but no debug lines. A mask of 0x08 alone silences the error lines, as "u32 array failure
// with debug only is silent" shows.
#define LEVEL(mask) .set_level = 1, .level = (mask)
// Leaving this out is how a row passes a null tag. The text also appears in the expected records,
// which start with "drv: " after the level prefix wherever the reader prints its tag, so changing
// it here means changing those strings too.
#define TAG .tag = "drv"
// The flag makes a required count of 0 differ from a row that does not care about calls. It pins
// refusals that must happen before the kernel is asked. A u32 length of 0x40000000 needs 2^32
// bytes, which wraps to 0 in 32 bits, so the row wants 0 calls; 0x3fffffff needs 0xfffffffc bytes,
// which still fits, so 1 call is wanted. The same refusal of 0x40000000 made through a compatible
// string wants 1 call, not 0.
#define CALLS(n) .check_calls = 1, .calls = (n)

// The prefix is joined to the text by literal concatenation at compile time, so the argument must
// be a string literal and not a variable. Records that the kernel itself prints, such as the "OF:
// size of odd-length" line, are written in the rows without this macro because they carry no such
// prefix.
#define E(text) "[E/tavik] " text
// Used for the fallback lines of the unsigned readers and the failure line of the plain string
// reader. Every row that expects one also sets a mask containing 0x08; without it the same failure
// is expected to be silent.
#define D(text) "[D/tavik] " text

// A row starts with its title and reader by position, then names the members it needs; the rest
// are zero or null, so an absent .log means that no record may appear. What .value means depends
// on the reader: a fallback, an array length or a string index. Negative ones are cast, so
// (uint32_t)-1 is index -1. The shape rows lean on 32-bit wrapping: 0x80000001 rows of 2 give
// 0x100000002, which wraps to a limit of 2, so a count of 2 passes and 4 fails. With col
// 0x80000000 a count of 2 is under the limit but leaves a remainder.
const struct tavik_case tavik_cases[] = {
	/* One value with a fallback. */
	{ "u32 reads the first of three cells", CASE_U32, TAG, NUMBERS, .prop = "three-cells",
	  .value = 100, .result = 0, .data = { 1 } },
	{ "u32 reads a single cell", CASE_U32, TAG, NUMBERS, .prop = "one-cell", .value = 100,
	  .result = 0, .data = { 0x12345678 } },
	{ "u32 missing stores the fallback silently", CASE_U32, TAG, NUMBERS, .prop = "missing",
	  .value = 100, .result = -22, .data = { 100 } },
	{ "u32 missing with debug on logs the fallback", CASE_U32, TAG, NUMBERS, .prop = "missing",
	  LEVEL(0x08), .value = 100, .result = -22, .data = { 100 },
	  .log = { D("drv: prop missing read fail, set default 100") } },
	{ "u32 missing with the mask 0 still stores", CASE_U32, TAG, NUMBERS, .prop = "missing",
	  LEVEL(0), .value = 100, .result = -22, .data = { 100 } },
	{ "u32 missing, every bit but debug, is silent", CASE_U32, TAG, NUMBERS, .prop = "missing",
	  LEVEL(0xf7), .value = 100, .result = -22, .data = { 100 } },
	{ "u32 fallback is printed unsigned", CASE_U32, TAG, NUMBERS, .prop = "missing",
	  LEVEL(0xff), .value = 0xffffffff, .result = -22, .data = { 0xffffffff },
	  .log = { D("drv: prop missing read fail, set default 4294967295") } },
	{ "u32 of a one-byte property falls back", CASE_U32, TAG, NUMBERS, .prop = "one-byte",
	  .value = 7, .result = -22, .data = { 7 } },
	{ "u32 of an empty property falls back", CASE_U32, TAG, NUMBERS, .prop = "empty",
	  .value = 7, .result = -22, .data = { 7 } },
	{ "u8 of a 32-bit cell reads its first byte", CASE_U8, TAG, NUMBERS, .prop = "one-cell",
	  .value = 0xff, .result = 0, .data = { 0x12 } },
	{ "u8 reads the first byte", CASE_U8, TAG, NUMBERS, .prop = "bytes", .value = 0xff,
	  .result = 0, .data = { 0x11 } },
	{ "u8 missing stores 0xff silently", CASE_U8, TAG, NUMBERS, .prop = "missing",
	  .value = 0xff, .result = -22, .data = { 0xff } },
	{ "u8 missing with debug on prints 255", CASE_U8, TAG, NUMBERS, .prop = "missing",
	  LEVEL(0x08), .value = 0xff, .result = -22, .data = { 0xff },
	  .log = { D("drv: prop missing read fail, set default 255") } },
	{ "u8 of an empty property falls back", CASE_U8, TAG, NUMBERS, .prop = "empty", .value = 3,
	  .result = -22, .data = { 3 } },
	{ "u8 null tag stores nothing", CASE_U8, NUMBERS, .prop = "bytes", .value = 9,
	  .result = -22, .data = { U8_UNTOUCHED },
	  .log = { E("tag or np or prop or data is null") } },
	{ "u8 null data", CASE_U8, TAG, NUMBERS, .prop = "bytes", .null_data = 1, .value = 9,
	  .result = -22, .data = { U8_UNTOUCHED },
	  .log = { E("tag or np or prop or data is null") } },
	{ "u32 null node stores nothing", CASE_U32, TAG, .prop = "one-cell", .value = 9,
	  .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("tag or np or prop or data is null") } },
	{ "u32 null prop stores nothing", CASE_U32, TAG, NUMBERS, .value = 9, .result = -22,
	  .data = { U32_UNTOUCHED }, .log = { E("tag or np or prop or data is null") } },
	{ "u32 null tag with the mask 0 is silent", CASE_U32, NUMBERS, .prop = "one-cell", LEVEL(0),
	  .value = 9, .result = -22, .data = { U32_UNTOUCHED } },
	{ "u32 null tag with debug only is silent", CASE_U32, NUMBERS, .prop = "one-cell",
	  LEVEL(0x08), .value = 9, .result = -22, .data = { U32_UNTOUCHED } },

	/* Exactly len elements. */
	{ "u32 array of two of three cells", CASE_U32_ARRAY, TAG, NUMBERS, .prop = "three-cells",
	  .slots = 3, .value = 2, .result = 0, .data = { 1, 2, U32_UNTOUCHED } },
	{ "u32 array of all three cells", CASE_U32_ARRAY, TAG, NUMBERS, .prop = "three-cells",
	  .slots = 4, .value = 3, .result = 0, .data = { 1, 2, 3, U32_UNTOUCHED } },
	{ "u32 array longer than the property", CASE_U32_ARRAY, TAG, NUMBERS, .prop = "three-cells",
	  .slots = 4, .value = 4, .result = -22,
	  .data = { U32_UNTOUCHED, U32_UNTOUCHED, U32_UNTOUCHED, U32_UNTOUCHED },
	  .log = { E("drv: prop three-cells read fail, array len 4") } },
	{ "u32 array failure with debug only is silent", CASE_U32_ARRAY, TAG, NUMBERS,
	  .prop = "three-cells", LEVEL(0x08), .value = 4, .result = -22,
	  .data = { U32_UNTOUCHED } },
	{ "u32 array failure with the mask 0 is silent", CASE_U32_ARRAY, TAG, NUMBERS,
	  .prop = "three-cells", LEVEL(0), .value = 4, .result = -22, .data = { U32_UNTOUCHED } },
	{ "u32 array len 0 on an existing property", CASE_U32_ARRAY, TAG, NUMBERS,
	  .prop = "three-cells", .value = 0, .result = 0, .data = { U32_UNTOUCHED } },
	{ "u32 array len 0 on an empty property", CASE_U32_ARRAY, TAG, NUMBERS, .prop = "empty",
	  .value = 0, .result = 0, .data = { U32_UNTOUCHED } },
	{ "u32 array len 0 on a missing property", CASE_U32_ARRAY, TAG, NUMBERS, .prop = "missing",
	  .value = 0, .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("drv: prop missing read fail, array len 0") } },
	{ "u32 array len is printed signed", CASE_U32_ARRAY, TAG, NUMBERS, .prop = "missing",
	  .value = 0xffffffff, .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("drv: prop missing read fail, array len -1") }, CALLS(0) },
	{ "u32 array len 2^30 is refused unasked", CASE_U32_ARRAY, TAG, NUMBERS, .prop = "empty",
	  .value = 0x40000000, .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("drv: prop empty read fail, array len 1073741824") }, CALLS(0) },
	{ "u32 array len 2^30 - 1 is still asked", CASE_U32_ARRAY, TAG, NUMBERS,
	  .prop = "three-cells", .value = 0x3fffffff, .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("drv: prop three-cells read fail, array len 1073741823") }, CALLS(1) },
	{ "u32 array null data", CASE_U32_ARRAY, TAG, NUMBERS, .prop = "three-cells",
	  .null_data = 1, .value = 2, .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("tag or np or prop or data is null") } },
	{ "u16 array in host order", CASE_U16_ARRAY, TAG, NUMBERS, .prop = "shorts", .slots = 4,
	  .value = 3, .result = 0, .data = { 0x1122, 0x3344, 0x5566, U16_UNTOUCHED } },
	{ "u16 array of a 32-bit cell", CASE_U16_ARRAY, TAG, NUMBERS, .prop = "one-cell",
	  .slots = 2, .value = 2, .result = 0, .data = { 0x1234, 0x5678 } },
	{ "u16 array longer than the property", CASE_U16_ARRAY, TAG, NUMBERS, .prop = "shorts",
	  .slots = 4, .value = 4, .result = -22,
	  .data = { U16_UNTOUCHED, U16_UNTOUCHED, U16_UNTOUCHED, U16_UNTOUCHED },
	  .log = { E("drv: prop shorts read fail, array len 4") } },
	{ "u16 array of an odd byte count", CASE_U16_ARRAY, TAG, NUMBERS, .prop = "bytes",
	  .slots = 2, .value = 1, .result = 0, .data = { 0x1122, U16_UNTOUCHED } },
	{ "u8 array of bytes", CASE_U8_ARRAY, TAG, NUMBERS, .prop = "bytes", .slots = 4, .value = 3,
	  .result = 0, .data = { 0x11, 0x22, 0x33, U8_UNTOUCHED } },
	{ "u8 array of a 32-bit cell", CASE_U8_ARRAY, TAG, NUMBERS, .prop = "one-cell", .slots = 4,
	  .value = 4, .result = 0, .data = { 0x12, 0x34, 0x56, 0x78 } },
	{ "u8 array of an empty property", CASE_U8_ARRAY, TAG, NUMBERS, .prop = "empty", .value = 1,
	  .result = -22, .data = { U8_UNTOUCHED },
	  .log = { E("drv: prop empty read fail, array len 1") } },
	{ "u8 array len is widened from 16 bits", CASE_U8_ARRAY, TAG, NUMBERS, .prop = "missing",
	  .value = 0xffff, .result = -22, .data = { U8_UNTOUCHED },
	  .log = { E("drv: prop missing read fail, array len 65535") } },

	/* Strings. */
	{ "string reads the first string", CASE_STRING, TAG, STRINGS, .prop = "model", .result = 0,
	  .out = "tavik board" },
	{ "string of a list reads its first", CASE_STRING, TAG, STRINGS, .prop = "list",
	  .result = 0, .out = "alpha" },
	{ "string missing leaves the slot silently", CASE_STRING, TAG, STRINGS, .prop = "missing",
	  .result = -22 },
	{ "string missing with debug on", CASE_STRING, TAG, STRINGS, .prop = "missing", LEVEL(0x08),
	  .result = -22, .log = { D("drv: prop missing read fail") } },
	{ "string missing, every bit but debug, is silent", CASE_STRING, TAG, STRINGS,
	  .prop = "missing", LEVEL(0xf7), .result = -22 },
	{ "string of an empty property", CASE_STRING, TAG, STRINGS, .prop = "empty", LEVEL(0x08),
	  .result = -22, .log = { D("drv: prop empty read fail") } },
	{ "string without a terminating NUL", CASE_STRING, TAG, STRINGS, .prop = "unterminated",
	  .result = -22 },
	{ "string of binary cells", CASE_STRING, TAG, NUMBERS, .prop = "one-cell", .result = -22 },
	{ "string null out", CASE_STRING, TAG, STRINGS, .prop = "model", .null_data = 1,
	  .result = -22, .log = { E("tag or np or prop or out is null") } },
	{ "string null prop", CASE_STRING, TAG, STRINGS, .result = -22,
	  .log = { E("tag or np or prop or out is null") } },
	{ "string index 0", CASE_STRING_INDEX, TAG, STRINGS, .prop = "list", .value = 0,
	  .result = 0, .out = "alpha" },
	{ "string index 1", CASE_STRING_INDEX, TAG, STRINGS, .prop = "list", .value = 1,
	  .result = 0, .out = "beta" },
	{ "string index 2", CASE_STRING_INDEX, TAG, STRINGS, .prop = "list", .value = 2,
	  .result = 0, .out = "gamma" },
	{ "string index past the list", CASE_STRING_INDEX, TAG, STRINGS, .prop = "list", .value = 3,
	  .result = -22, .log = { E("drv: prop list[3] read fail") } },
	{ "string index past the list, mask 0", CASE_STRING_INDEX, TAG, STRINGS, .prop = "list",
	  LEVEL(0), .value = 3, .result = -22 },
	{ "string index of an empty string", CASE_STRING_INDEX, TAG, STRINGS, .prop = "gap",
	  .value = 1, .result = 0, .out = "" },
	{ "string index after an empty string", CASE_STRING_INDEX, TAG, STRINGS, .prop = "gap",
	  .value = 2, .result = 0, .out = "third" },
	{ "string index before an unterminated string", CASE_STRING_INDEX, TAG, STRINGS,
	  .prop = "half", .value = 0, .result = 0, .out = "ab" },
	{ "string index of an unterminated string", CASE_STRING_INDEX, TAG, STRINGS, .prop = "half",
	  .value = 1, .result = -22, .log = { E("drv: prop half[1] read fail") } },
	{ "string index of an empty property", CASE_STRING_INDEX, TAG, STRINGS, .prop = "empty",
	  .value = 0, .result = -22, .log = { E("drv: prop empty[0] read fail") } },
	{ "string index missing", CASE_STRING_INDEX, TAG, STRINGS, .prop = "missing", .value = 0,
	  .result = -22, .log = { E("drv: prop missing[0] read fail") } },
	{ "string index -1 is refused", CASE_STRING_INDEX, TAG, STRINGS, .prop = "list",
	  .value = (uint32_t)-1, .result = -22, .log = { E("drv: prop list[-1] read fail") },
	  CALLS(0) },
	{ "string index -2 is refused", CASE_STRING_INDEX, TAG, STRINGS, .prop = "list",
	  .value = (uint32_t)-2, .result = -22, .log = { E("drv: prop list[-2] read fail") },
	  CALLS(0) },
	{ "string index INT_MIN is refused", CASE_STRING_INDEX, TAG, STRINGS, .prop = "list",
	  .value = 0x80000000, .result = -22, .log = { E("drv: prop list[-2147483648] read fail") },
	  CALLS(0) },
	{ "string index null out", CASE_STRING_INDEX, TAG, STRINGS, .prop = "list", .null_data = 1,
	  .result = -22, .log = { E("tag or np or prop or out is null") } },
	{ "string index null tag", CASE_STRING_INDEX, STRINGS, .prop = "list", .result = -22,
	  .log = { E("tag or np or prop or out is null") } },

	/* Counts and the shape check. */
	{ "u32 count 6 as 3 rows of 2", CASE_U32_COUNT, TAG, NUMBERS, .prop = "six-cells", .row = 3,
	  .col = 2, .result = 6 },
	{ "u32 count 6 within 10 rows of 3", CASE_U32_COUNT, TAG, NUMBERS, .prop = "six-cells",
	  .row = 10, .col = 3, .result = 6 },
	{ "u32 count 6 above 2 rows of 2", CASE_U32_COUNT, TAG, NUMBERS, .prop = "six-cells",
	  .row = 2, .col = 2, .result = -22, .log = { E("drv: prop six-cells length read fail") } },
	{ "u32 count 6 not a multiple of 4", CASE_U32_COUNT, TAG, NUMBERS, .prop = "six-cells",
	  .row = 4, .col = 4, .result = -22, .log = { E("drv: prop six-cells length read fail") } },
	{ "u32 count with col 0", CASE_U32_COUNT, TAG, NUMBERS, .prop = "six-cells", .row = 100,
	  .col = 0, .result = -22, .log = { E("drv: prop six-cells length read fail") } },
	{ "u32 count with row 0", CASE_U32_COUNT, TAG, NUMBERS, .prop = "six-cells", .row = 0,
	  .col = 1, .result = -22, .log = { E("drv: prop six-cells length read fail") } },
	{ "u32 count limit wraps to 0", CASE_U32_COUNT, TAG, NUMBERS, .prop = "two-cells",
	  .row = 0x10000, .col = 0x10000, .result = -22,
	  .log = { E("drv: prop two-cells length read fail") } },
	{ "u32 count limit wraps to 2, count 2", CASE_U32_COUNT, TAG, NUMBERS, .prop = "two-cells",
	  .row = 0x80000001, .col = 2, .result = 2 },
	{ "u32 count limit wraps to 2, count 4", CASE_U32_COUNT, TAG, NUMBERS, .prop = "four-cells",
	  .row = 0x80000001, .col = 2, .result = -22,
	  .log = { E("drv: prop four-cells length read fail") } },
	{ "u32 count col 2^31 rejects every count", CASE_U32_COUNT, TAG, NUMBERS,
	  .prop = "two-cells", .row = 1, .col = 0x80000000, .result = -22,
	  .log = { E("drv: prop two-cells length read fail") } },
	{ "u32 count missing", CASE_U32_COUNT, TAG, NUMBERS, .prop = "missing", .row = 3, .col = 2,
	  .result = -22, .log = { E("drv: prop missing length read fail") } },
	{ "u32 count of an empty property", CASE_U32_COUNT, TAG, NUMBERS, .prop = "empty", .row = 3,
	  .col = 2, .result = -22, .log = { E("drv: prop empty length read fail") } },
	{ "u32 count of a length not a multiple of 4", CASE_U32_COUNT, TAG, NUMBERS,
	  .prop = "odd-length", .row = 3, .col = 2, .result = -22,
	  .log = { "OF: size of odd-length in node /tavik-test/numbers is not a multiple of 4",
		   E("drv: prop odd-length length read fail") } },
	{ "u32 count null prop", CASE_U32_COUNT, TAG, NUMBERS, .row = 3, .col = 2, .result = -22,
	  .log = { E("tag or np or prop is null") } },
	{ "count strings 4 as 2 rows of 2", CASE_COUNT_STRINGS, TAG, STRINGS, .prop = "four",
	  .row = 2, .col = 2, .result = 4 },
	{ "count strings counts an empty string", CASE_COUNT_STRINGS, TAG, STRINGS, .prop = "gap",
	  .row = 3, .col = 1, .result = 3 },
	{ "count strings 3 above 1 row of 2", CASE_COUNT_STRINGS, TAG, STRINGS, .prop = "list",
	  .row = 1, .col = 2, .result = -22, .log = { E("drv: prop list length read fail") } },
	{ "count strings of an empty property", CASE_COUNT_STRINGS, TAG, STRINGS, .prop = "empty",
	  .row = 3, .col = 1, .result = -22, .log = { E("drv: prop empty length read fail") } },
	{ "count strings of an unterminated list", CASE_COUNT_STRINGS, TAG, STRINGS, .prop = "half",
	  .row = 3, .col = 1, .result = -22, .log = { E("drv: prop half length read fail") } },
	{ "count strings null node", CASE_COUNT_STRINGS, TAG, .prop = "list", .row = 3, .col = 1,
	  .result = -22, .log = { E("tag or np or prop is null") } },

	/* Integers written as text. */
	{ "str2int decimal", CASE_STR2INT, TAG, TEXT, .prop = "dec", .value = (uint32_t)-1,
	  .result = 0, .data = { 42 } },
	{ "str2int hex", CASE_STR2INT, TAG, TEXT, .prop = "hex", .value = (uint32_t)-1, .result = 0,
	  .data = { 31 } },
	{ "str2int octal", CASE_STR2INT, TAG, TEXT, .prop = "oct", .value = (uint32_t)-1,
	  .result = 0, .data = { 8 } },
	{ "str2int negative", CASE_STR2INT, TAG, TEXT, .prop = "neg", .value = (uint32_t)-1,
	  .result = 0, .data = { (uint32_t)-42 } },
	{ "str2int the smallest int", CASE_STR2INT, TAG, TEXT, .prop = "min", .value = (uint32_t)-1,
	  .result = 0, .data = { 0x80000000 } },
	{ "str2int a trailing newline", CASE_STR2INT, TAG, TEXT, .prop = "newline",
	  .value = (uint32_t)-1, .result = 0, .data = { 42 } },
	{ "str2int above the int range", CASE_STR2INT, TAG, TEXT, .prop = "over", .value = 5,
	  .result = -22, .data = { 5 },
	  .log = { E("drv: prop over kstrtoint fail, set default 5") } },
	{ "str2int a leading space", CASE_STR2INT, TAG, TEXT, .prop = "space", .value = 5,
	  .result = -22, .data = { 5 },
	  .log = { E("drv: prop space kstrtoint fail, set default 5") } },
	{ "str2int a word", CASE_STR2INT, TAG, TEXT, .prop = "word", .value = (uint32_t)-7,
	  .result = -22, .data = { (uint32_t)-7 },
	  .log = { E("drv: prop word kstrtoint fail, set default -7") } },
	{ "str2int missing", CASE_STR2INT, TAG, TEXT, .prop = "missing", .value = (uint32_t)-1,
	  .result = -22, .data = { (uint32_t)-1 },
	  .log = { E("drv: prop missing read fail, set default -1") } },
	{ "str2int missing with the mask 0 still stores", CASE_STR2INT, TAG, TEXT,
	  .prop = "missing", LEVEL(0), .value = 3, .result = -22, .data = { 3 } },
	{ "str2int of an empty property", CASE_STR2INT, TAG, TEXT, .prop = "empty", .value = 3,
	  .result = -22, .data = { 3 }, .log = { E("drv: prop empty read fail, set default 3") } },
	{ "str2int null data", CASE_STR2INT, TAG, TEXT, .prop = "dec", .null_data = 1,
	  .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("tag or np or prop or data is null") } },
	{ "string array of three", CASE_STRING_ARRAY, TAG, TEXT, .prop = "table", .slots = 4,
	  .row = 3, .col = 1, .result = 3, .data = { 10, 20, 30, U32_UNTOUCHED } },
	{ "string array as 3 rows of 2", CASE_STRING_ARRAY, TAG, TEXT, .prop = "table-six",
	  .slots = 6, .row = 3, .col = 2, .result = 6, .data = { 1, 2, 3, 4, 5, 6 } },
	{ "string array above the limit", CASE_STRING_ARRAY, TAG, TEXT, .prop = "table", .slots = 2,
	  .row = 1, .col = 2, .result = -22, .data = { U32_UNTOUCHED, U32_UNTOUCHED },
	  .log = { E("drv: prop table length read fail") } },
	{ "string array stops silently at a bad text", CASE_STRING_ARRAY, TAG, TEXT,
	  .prop = "table-bad", .slots = 3, .row = 3, .col = 1, .result = -22,
	  .data = { 10, U32_UNTOUCHED, U32_UNTOUCHED } },
	{ "string array with a bad first text", CASE_STRING_ARRAY, TAG, TEXT,
	  .prop = "table-first-bad", .slots = 2, .row = 2, .col = 1, .result = -22,
	  .data = { U32_UNTOUCHED, U32_UNTOUCHED } },
	{ "string array missing", CASE_STRING_ARRAY, TAG, TEXT, .prop = "missing", .row = 3,
	  .col = 1, .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("drv: prop missing length read fail") } },
	{ "string array null data", CASE_STRING_ARRAY, TAG, TEXT, .prop = "table", .null_data = 1,
	  .row = 3, .col = 1, .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("tag or np or prop or data is null") } },
	{ "string array null tag", CASE_STRING_ARRAY, TEXT, .prop = "table", .row = 3, .col = 1,
	  .result = -22, .data = { U32_UNTOUCHED }, .log = { E("tag or np or prop is null") } },

	/* By compatible string. */
	{ "compatible no node carries", CASE_U32, TAG, COMPAT("tavik-test,nobody"), .prop = "value",
	  .value = 100, .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("compatible tavik-test,nobody get fail") } },
	{ "compatible found, property missing", CASE_U32, TAG, COMPAT("tavik-test,numbers"),
	  .prop = "missing", .value = 100, .result = -22, .data = { 100 } },
	{ "compatible of two nodes reads the first", CASE_U32, TAG, COMPAT("tavik-test,twin"),
	  .prop = "value", .result = 0, .data = { 1 } },
	{ "compatible ignores case", CASE_U32, TAG, COMPAT("tavik-test,mixed-case"),
	  .prop = "value", .result = 0, .data = { 7 } },
	{ "compatible in upper case", CASE_U32, TAG, COMPAT("TAVIK-TEST,NUMBERS"),
	  .prop = "one-cell", .result = 0, .data = { 0x12345678 } },
	{ "compatible prefix does not match", CASE_U32, TAG, COMPAT("tavik-test,prefix"),
	  .prop = "value", .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("compatible tavik-test,prefix get fail") } },
	{ "compatible empty text finds nothing", CASE_U32, TAG, COMPAT(""), .prop = "value",
	  .result = -22, .data = { U32_UNTOUCHED }, .log = { E("compatible  get fail") } },
	{ "compatible null", CASE_U32, TAG, COMPAT(NULL), .prop = "value", .value = 100,
	  .result = -22, .data = { U32_UNTOUCHED }, .log = { E("compatible is null") } },
	{ "compatible null tag, no node", CASE_U32, COMPAT("tavik-test,nobody"), .prop = "value",
	  .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("compatible tavik-test,nobody get fail") } },
	{ "compatible null tag, node found", CASE_U32, COMPAT("tavik-test,numbers"),
	  .prop = "one-cell", .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("tag or np or prop or data is null") } },
	{ "compatible u8", CASE_U8, TAG, COMPAT("tavik-test,numbers"), .prop = "bytes", .result = 0,
	  .data = { 0x11 } },
	{ "compatible u8 fallback", CASE_U8, TAG, COMPAT("tavik-test,numbers"), .prop = "empty",
	  LEVEL(0x08), .value = 0x80, .result = -22, .data = { 0x80 },
	  .log = { D("drv: prop empty read fail, set default 128") } },
	{ "compatible u8 array", CASE_U8_ARRAY, TAG, COMPAT("tavik-test,numbers"), .prop = "bytes",
	  .slots = 2, .value = 2, .result = 0, .data = { 0x11, 0x22 } },
	{ "compatible u16 array", CASE_U16_ARRAY, TAG, COMPAT("tavik-test,numbers"),
	  .prop = "shorts", .slots = 2, .value = 2, .result = 0, .data = { 0x1122, 0x3344 } },
	{ "compatible u32 array", CASE_U32_ARRAY, TAG, COMPAT("tavik-test,numbers"),
	  .prop = "three-cells", .slots = 3, .value = 3, .result = 0, .data = { 1, 2, 3 } },
	{ "compatible u32 array too long", CASE_U32_ARRAY, TAG, COMPAT("tavik-test,numbers"),
	  .prop = "three-cells", .value = 5, .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("drv: prop three-cells read fail, array len 5") } },
	{ "compatible u32 array len 2^30 is refused", CASE_U32_ARRAY, TAG,
	  COMPAT("tavik-test,numbers"), .prop = "three-cells", .value = 0x40000000, .result = -22,
	  .data = { U32_UNTOUCHED },
	  .log = { E("drv: prop three-cells read fail, array len 1073741824") }, CALLS(1) },
	{ "compatible string", CASE_STRING, TAG, COMPAT("tavik-test,strings"), .prop = "model",
	  .result = 0, .out = "tavik board" },
	{ "compatible string null", CASE_STRING, TAG, COMPAT(NULL), .prop = "model", .result = -22,
	  .log = { E("compatible is null") } },
	{ "compatible string index", CASE_STRING_INDEX, TAG, COMPAT("tavik-test,strings"),
	  .prop = "list", .value = 2, .result = 0, .out = "gamma" },
	{ "compatible string index -1", CASE_STRING_INDEX, TAG, COMPAT("tavik-test,strings"),
	  .prop = "list", .value = (uint32_t)-1, .result = -22,
	  .log = { E("drv: prop list[-1] read fail") }, CALLS(1) },
	{ "compatible u32 count", CASE_U32_COUNT, TAG, COMPAT("tavik-test,numbers"),
	  .prop = "six-cells", .row = 3, .col = 2, .result = 6 },
	{ "compatible u32 count of an odd length", CASE_U32_COUNT, TAG,
	  COMPAT("tavik-test,numbers"), .prop = "odd-length", .row = 3, .col = 2, .result = -22,
	  .log = { "OF: size of odd-length in node /tavik-test/numbers is not a multiple of 4",
		   E("drv: prop odd-length length read fail") } },
	{ "compatible count strings", CASE_COUNT_STRINGS, TAG, COMPAT("tavik-test,strings"),
	  .prop = "four", .row = 2, .col = 2, .result = 4 },
	{ "compatible count strings, no node", CASE_COUNT_STRINGS, TAG, COMPAT("tavik-test,nobody"),
	  .prop = "four", .row = 2, .col = 2, .result = -22,
	  .log = { E("compatible tavik-test,nobody get fail") } },
	{ "compatible str2int", CASE_STR2INT, TAG, COMPAT("tavik-test,text"), .prop = "hex",
	  .result = 0, .data = { 31 } },
	{ "compatible str2int, no node, no fallback", CASE_STR2INT, TAG,
	  COMPAT("tavik-test,nobody"), .prop = "hex", .value = 5, .result = -22,
	  .data = { U32_UNTOUCHED }, .log = { E("compatible tavik-test,nobody get fail") } },
	{ "compatible string array returns the count", CASE_STRING_ARRAY, TAG,
	  COMPAT("tavik-test,text"), .prop = "table", .slots = 3, .row = 3, .col = 1, .result = 3,
	  .data = { 10, 20, 30 } },
	{ "compatible string array null data", CASE_STRING_ARRAY, TAG, COMPAT("tavik-test,text"),
	  .prop = "table", .null_data = 1, .row = 3, .col = 1, .result = -22,
	  .data = { U32_UNTOUCHED }, .log = { E("tag or np or prop or data is null") } },
};

// Taken from the array itself, whose length comes from its initialiser in this file, so rows can
// be added or removed above without touching a number. Loops over the table must stop at this
// count, as there is no end marker row.
const unsigned int tavik_case_count = ARRAY_SIZE(tavik_cases);

/* In the order of enum tavik_case_reader, which the same list makes. */
static const char *const by_node_names[] = {
#define NAME_OF(name, NAME, shape, data_t, num_t) "tavik_read_" #name,
	TAVIK_READERS(NAME_OF)
#undef NAME_OF
};

// Built from the same list as by_node_names, so one index picks a reader in the first table and
// its twin in this one. For example u8_array is third in the list, so index 2 holds
// "tavik_read_u8_array_compatible". Only the first of the five list arguments is used, but NAME_OF
// must take all five because the list passes them. Undefining it after each table lets the next
// one give it a new body.
static const char *const by_compatible_names[] = {
#define NAME_OF(name, NAME, shape, data_t, num_t) "tavik_read_" #name "_compatible",
	TAVIK_READERS(NAME_OF)
#undef NAME_OF
};

// Gives the full name of the function a row exercises. The reader value is used directly as an
// index with no range check, so the row must hold one of the enumerators made from the reader
// list. The result is a string literal: the caller must neither change nor free it.
const char *tavik_case_function(const struct tavik_case *c)
{
	// The parentheses pick the table first and index it afterwards; without them the index would
	// apply to by_node_names alone. With CASE_U8 a row that has by_compatible 0 gives
	// "tavik_read_u8", and one that has it set gives "tavik_read_u8_compatible".
	return (c->by_compatible ? by_compatible_names : by_node_names)[c->reader];
}

// Bytes in one element of the buffer the reader fills, or 0 when the reader takes no buffer. The 0
// is an answer and not an error, and tavik_case_has_buffer() is built on it. The widths must agree
// with the data_t column of the reader list, since nothing here derives them from it.
unsigned int tavik_case_width(const struct tavik_case *c)
{
	// Only the reader decides. A twin called by compatible string has the same width as the reader
	// by node, and a row with null_data set keeps its width too: such rows still list .data, to
	// say that the buffer must be left untouched.
	switch (c->reader) {
	case CASE_U8:
	// The element type counts here and not the type of the length: the length of a u8 array is a
	// uint16_t, yet each element is one byte.
	case CASE_U8_ARRAY:
		return 1;
	case CASE_U16_ARRAY:
		return 2;
	case CASE_U32:
	case CASE_U32_ARRAY:
	// The property holds text, but what is stored is an int32_t, so this reader and the string
	// array belong with the 4-byte ones. Negative results are written in the rows as their
	// unsigned bit pattern: -42 is (uint32_t)-42, or 0xffffffd6, and the smallest int is
	// 0x80000000.
	case CASE_STR2INT:
	case CASE_STRING_ARRAY:
		return 4;
	// Reached by the two string readers, which fill a pointer slot, and the two counting readers,
	// which only return a number. A reader newly added to the list also lands here and counts as
	// having no buffer, so one that does fill a buffer needs its own case label above.
	default:
		return 0;
	}
}

// Tells whether the row's .data has a meaning. It asks about the kind of reader and not about the
// pointer passed, so it is true for the null data rows of the buffer readers as well.
int tavik_case_has_buffer(const struct tavik_case *c)
{
	// Derived from the width so that the two answers cannot drift apart: a reader given a width
	// above gains a buffer here with no second list to update.
	return tavik_case_width(c) != 0;
}

// True for the readers that hand back a pointer to text through a slot. These have width 0, so no
// row has both a buffer and a slot. The counting readers have neither and are judged by their
// result and log records.
int tavik_case_has_out(const struct tavik_case *c)
{
	// A failing string row leaves .out null, while "string index of an empty string" expects a
	// real pointer to "". An expected null and an expected empty text are therefore different
	// outcomes and must be compared as such.
	return c->reader == CASE_STRING || c->reader == CASE_STRING_INDEX;
}

// How many buffer elements a row describes, which is a separate number from the length it asks the
// reader for. "u32 array of two of three cells" asks for 2 but has 3 slots, so its third element,
// still expected to hold the fill pattern, shows that the reader stopped in time.
unsigned int tavik_case_slots(const struct tavik_case *c)
{
	// This test has to come first. String and counting rows leave .slots at 0, and the default
	// below would turn that into one element of a buffer that these readers do not have.
	if (!tavik_case_has_buffer(c))
		return 0;
	// A zero means the row did not set .slots, and then one element is inspected. That suits the
	// single value readers and many of the failing array rows, which list just one untouched
	// element. A buffer row therefore cannot ask for zero elements, and a row that lists several
	// in .data must set .slots, or only the first is covered by this count.
	return c->slots ? c->slots : 1;
}
