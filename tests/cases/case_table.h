/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The shared case table: every row names one reader call on the fixture tree
 * (tests/fixtures/cases.dtsi), the log mask it runs under, and what the call
 * must return, leave in the caller's buffer and write to the log.
 *
 * Plain C data, so that the host tests and the in-kernel test module read the
 * same rows: the host checks each row's expectations, and the in-kernel run
 * compares the kernel's transcript of every row with the host's.
 */
#ifndef TAVIK_TESTS_CASE_TABLE_H
#define TAVIK_TESTS_CASE_TABLE_H

#include "log/log_tag.h"
#include "readers/reader_list.h"
#include "tavik.h"

#ifdef __KERNEL__
#include <linux/kernel.h>
#endif
#ifndef ARRAY_SIZE
/* The kernel's, less its check that @a is an array. */
#define ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Buffer elements a row can inspect, and log lines it can expect. */
#define TAVIK_CASE_SLOTS 8
#define TAVIK_CASE_LOG_LINES 3
/*
 * 32-bit elements of the buffer a call gets: room for everything a reader
 * can store from a property of up to 256 bytes (a successful read stores no
 * more than the property holds), whatever length or shape a row passes.
 */
#define TAVIK_CASE_BUFFER 64

/*
 * Before each call the buffer is filled with this byte pattern, so that an
 * element the call did not write reads 0xa5, 0xa5a5 or 0xa5a5a5a5.
 */
#define TAVIK_CASE_FILL 0xa5
#define U8_UNTOUCHED 0xa5u
#define U16_UNTOUCHED 0xa5a5u
#define U32_UNTOUCHED 0xa5a5a5a5u

enum tavik_case_reader {
#define CASE_ENUMERATOR(name, NAME, shape, data_t, num_t) CASE_##NAME,
	TAVIK_READERS(CASE_ENUMERATOR)
#undef CASE_ENUMERATOR
};

struct tavik_case {
	const char *name;
	enum tavik_case_reader reader;
	int by_compatible; /* call the _compatible twin */
	const char *where; /* node path, or compatible text; NULL passes null */
	const char *tag;   /* NULL passes null */
	const char *prop;  /* NULL passes null */
	int set_level;	   /* run under @level instead of the initial mask */
	uint32_t level;
	int null_data;	/* pass null for data / out */
	uint32_t slots; /* buffer elements to inspect (0: one) */
	uint32_t value; /* default_value, len or index (as the reader takes it) */
	uint32_t row, col;

	int result;			       /* expected result */
	uint32_t data[TAVIK_CASE_SLOTS];       /* expected buffer, every inspected slot */
	const char *out;		       /* expected string; NULL: slot left untouched */
	const char *log[TAVIK_CASE_LOG_LINES]; /* expected records at level 3, in order */

	/*
	 * Checked on the host only, which counts them: the device-tree and
	 * kstrtoint calls the reader makes (the lookup of a _compatible twin
	 * included).
	 */
	int check_calls;
	unsigned int calls;
	/*
	 * Host only: the reader's call to fail (1: its first), as if the
	 * property or node were missing.  The shared table leaves it 0; the
	 * rows that set it are in tavik_fault_cases.
	 */
	unsigned int fail_call;
};

extern const struct tavik_case tavik_cases[];
extern const unsigned int tavik_case_count;

/* Rows that need a failing service call: the host alone can make one. */
extern const struct tavik_case tavik_fault_cases[];
extern const unsigned int tavik_fault_case_count;

/* The reader's name as a driver calls it: "tavik_read_u32_compatible". */
const char *tavik_case_function(const struct tavik_case *c);
/* True for readers that take a buffer of numbers, false for strings and counts. */
int tavik_case_has_buffer(const struct tavik_case *c);
int tavik_case_has_out(const struct tavik_case *c);
/* Bytes per buffer element (1, 2 or 4); 0 for string and count readers. */
unsigned int tavik_case_width(const struct tavik_case *c);
unsigned int tavik_case_slots(const struct tavik_case *c);

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_TESTS_CASE_TABLE_H */
