// SPDX-License-Identifier: GPL-2.0
/*
 * Rows whose reader meets a service that fails where the fixture tree
 * alone cannot make it fail: the host tree fails the row's @fail_call-th
 * call (counted from the reader's first) as if the property or node were
 * missing, and kstrtoint as if the text did not convert.  Host only; the
 * in-kernel run has no such switch.
 */
#include "case_table.h"

#include <stddef.h>

#define TEXT .where = "/tavik-test/text"
#define STRINGS .where = "/tavik-test/strings"
#define TAG .tag = "drv"
#define FAIL(n) .fail_call = (n), .check_calls = 1
#define E(text) "[E/tavik] " text

/*
 * tavik_read_string_array on "table" ("10", "20", "30") calls: 1 count,
 * then for each string i a fetch (2 + 2i) and a conversion (3 + 2i).
 */
const struct tavik_case tavik_fault_cases[] = {
	{ "string array, the count fails", CASE_STRING_ARRAY, TAG, TEXT, .prop = "table",
	  .slots = 3, .row = 3, .col = 1, FAIL(1), .calls = 1, .result = -22,
	  .data = { U32_UNTOUCHED, U32_UNTOUCHED, U32_UNTOUCHED },
	  .log = { E("drv: prop table length read fail") } },
	{ "string array, fetching string 0 fails", CASE_STRING_ARRAY, TAG, TEXT, .prop = "table",
	  .slots = 3, .row = 3, .col = 1, FAIL(2), .calls = 2, .result = -22,
	  .data = { U32_UNTOUCHED, U32_UNTOUCHED, U32_UNTOUCHED },
	  .log = { E("drv: prop table[0] read fail") } },
	{ "string array, fetching string 1 fails", CASE_STRING_ARRAY, TAG, TEXT, .prop = "table",
	  .slots = 3, .row = 3, .col = 1, FAIL(4), .calls = 4, .result = -22,
	  .data = { 10, U32_UNTOUCHED, U32_UNTOUCHED },
	  .log = { E("drv: prop table[1] read fail") } },
	{ "string array, fetching the last string fails", CASE_STRING_ARRAY, TAG, TEXT,
	  .prop = "table", .slots = 3, .row = 3, .col = 1, FAIL(6), .calls = 6, .result = -22,
	  .data = { 10, 20, U32_UNTOUCHED }, .log = { E("drv: prop table[2] read fail") } },
	{ "string array, converting string 1 fails silently", CASE_STRING_ARRAY, TAG, TEXT,
	  .prop = "table", .slots = 3, .row = 3, .col = 1, FAIL(5), .calls = 5, .result = -22,
	  .data = { 10, U32_UNTOUCHED, U32_UNTOUCHED } },
	{ "string array by compatible, fetching string 1 fails", CASE_STRING_ARRAY, TAG,
	  .by_compatible = 1, .where = "tavik-test,text", .prop = "table", .slots = 3, .row = 3,
	  .col = 1, FAIL(5), .calls = 5, .result = -22,
	  .data = { 10, U32_UNTOUCHED, U32_UNTOUCHED },
	  .log = { E("drv: prop table[1] read fail") } },
	{ "string array by compatible, the lookup fails", CASE_STRING_ARRAY, TAG,
	  .by_compatible = 1, .where = "tavik-test,text", .prop = "table", .slots = 1, .row = 3,
	  .col = 1, FAIL(1), .calls = 1, .result = -22, .data = { U32_UNTOUCHED },
	  .log = { E("compatible tavik-test,text get fail") } },
	{ "str2int, the conversion fails", CASE_STR2INT, TAG, TEXT, .prop = "dec", .value = 5,
	  FAIL(2), .calls = 2, .result = -22, .data = { 5 },
	  .log = { E("drv: prop dec kstrtoint fail, set default 5") } },
	{ "string index, the fetch fails", CASE_STRING_INDEX, TAG, STRINGS, .prop = "list",
	  .value = 1, FAIL(1), .calls = 1, .result = -22,
	  .log = { E("drv: prop list[1] read fail") } },
	/* A failure set past the reader's last call changes nothing. */
	{ "string array, a failure past the last call is never reached", CASE_STRING_ARRAY, TAG,
	  TEXT, .prop = "table", .slots = 3, .row = 3, .col = 1, FAIL(8), .calls = 7, .result = 3,
	  .data = { 10, 20, 30 } },
};

const unsigned int tavik_fault_case_count = ARRAY_SIZE(tavik_fault_cases);
