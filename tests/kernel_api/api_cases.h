/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The kernel API case table: each row one call of a Linux 6.1 device-tree
 * function on the fixture tree (tests/fixtures/kernel_api.dtsi), and what
 * the call must return, store in the caller's buffer (every byte compared,
 * the buffer filled with a sentinel first), hand back as a node and write
 * to the kernel log.
 *
 * Plain C data: the host runs it against the host's functions of the same
 * names, and the KUnit suite "tavik_kernel_api" against the kernel's own.
 */
#ifndef TAVIK_TESTS_API_CASES_H
#define TAVIK_TESTS_API_CASES_H

#ifdef __KERNEL__
#include <linux/kernel.h>
#include <linux/types.h>
#else
#include <stdint.h>
#endif
#ifndef ARRAY_SIZE
/* The kernel's, less its check that @a is an array. */
#define ARRAY_SIZE(a) (sizeof(a) / sizeof((a)[0]))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Elements or string pointers a row can expect. */
#define KAPI_SLOTS 6

/* The functions the rows call, by their kernel names. */
enum kapi_fn {
	KAPI_OF_READ_U8,
	KAPI_OF_READ_U16,
	KAPI_OF_READ_U32,
	KAPI_OF_READ_S32,
	KAPI_OF_READ_U64,
	KAPI_OF_READ_U8_ARRAY,
	KAPI_OF_READ_U32_ARRAY,
	KAPI_OF_READ_U64_ARRAY,
	KAPI_OF_READ_VARIABLE_U16_ARRAY,
	KAPI_OF_READ_VARIABLE_U32_ARRAY,
	KAPI_OF_READ_VARIABLE_U64_ARRAY,
	KAPI_OF_READ_U32_INDEX,
	KAPI_OF_READ_U64_INDEX,
	KAPI_OF_READ_STRING,
	KAPI_OF_READ_STRING_INDEX,
	KAPI_OF_READ_STRING_ARRAY,
	KAPI_OF_COUNT_ELEMS_OF_SIZE, /* elem_size in .count */
	KAPI_OF_COUNT_U8_ELEMS,
	KAPI_OF_COUNT_U32_ELEMS,
	KAPI_OF_COUNT_U64_ELEMS,
	KAPI_OF_COUNT_STRINGS,
	KAPI_OF_MATCH_STRING,
	KAPI_OF_READ_BOOL,
	KAPI_OF_PRESENT,
	KAPI_OF_FIND_PROPERTY, /* result 1/0; the length stored through lenp */
	KAPI_OF_GET_PROPERTY,
	/* fwnode_*(of_fwnode_handle(np), ...); the host also runs device_* */
	KAPI_FW_READ_U8_ARRAY,
	KAPI_FW_READ_U16,
	KAPI_FW_READ_U32,
	KAPI_FW_READ_U32_ARRAY,
	KAPI_FW_READ_U64,
	KAPI_FW_COUNT_U16,
	KAPI_FW_READ_STRING,
	KAPI_FW_READ_STRING_ARRAY,
	KAPI_FW_STRING_ARRAY_COUNT,
	KAPI_FW_MATCH_STRING,
	KAPI_FW_PRESENT,
	KAPI_FW_CHILD_NODE_COUNT,
	KAPI_FW_NAMED_CHILD,
	KAPI_FW_NEXT_CHILD,
	/* node functions: result 1 with the node in .found, 0 for NULL, or an ERR_PTR's error */
	KAPI_OF_GET_PARENT,
	KAPI_OF_GET_NEXT_CHILD,
	KAPI_OF_GET_NEXT_AVAILABLE_CHILD,
	KAPI_OF_GET_CHILD_BY_NAME,
	KAPI_OF_FIND_NODE_BY_PATH,
	KAPI_OF_FIND_NODE_BY_NAME,
	KAPI_OF_PARSE_PHANDLE,
	KAPI_FW_FIND_REFERENCE,
	KAPI_OF_GET_CHILD_COUNT,
	KAPI_OF_GET_AVAILABLE_CHILD_COUNT,
	KAPI_OF_DEVICE_IS_AVAILABLE,
	KAPI_OF_DEVICE_IS_COMPATIBLE,
	KAPI_OF_FIND_COMPATIBLE_NODE, /* from .from, compatible .text */
	/* cells name in .text; result, node in .found, arguments in .data */
	KAPI_OF_PARSE_PHANDLE_WITH_ARGS,
	KAPI_OF_PARSE_PHANDLE_WITH_FIXED_ARGS, /* cell_count in .count */
	KAPI_OF_COUNT_U16_ELEMS,
	KAPI_OF_READ_U16_ARRAY,
	KAPI_OF_READ_VARIABLE_U8_ARRAY,
	KAPI_FW_READ_U8,
	KAPI_FW_READ_U16_ARRAY,
	KAPI_FW_READ_U64_ARRAY,
	KAPI_FW_COUNT_U8,
	KAPI_FW_COUNT_U32,
	KAPI_FW_COUNT_U64,
	KAPI_FW_READ_BOOL,
	KAPI_FW_DEVICE_IS_AVAILABLE,
	KAPI_FW_NEXT_AVAILABLE_CHILD,
	KAPI_FW_GET_PARENT,
	KAPI_OF_GET_COMPATIBLE_CHILD, /* compatible in .text */
	/* nargs_prop in .text, nargs in .count; as the phandle rows */
	KAPI_FW_REFERENCE_ARGS,
	KAPI_OF_COUNT_PHANDLE_WITH_ARGS, /* cells name in .text (NULL: none) */
	KAPI_FN_COUNT
};

struct kapi_case {
	const char *name;
	enum kapi_fn fn;
	const char *node; /* the node's path; NULL passes NULL */
	const char *prop;
	const char *text; /* string to match, compatible, child name or path */
	const char *from; /* a walk's previous node; NULL passes NULL */
	uint32_t count;	  /* element count, sz_min, or elem_size */
	uint32_t max;	  /* sz_max */
	int index;
	int null_out; /* pass NULL for the output */

	int result;
	unsigned int stored;	  /* elements or pointers stored */
	int64_t data[KAPI_SLOTS]; /* the elements stored, as their C type */
	const char *strs[KAPI_SLOTS];
	const char *found; /* the node returned, as %pOF prints it */
	const char *log;   /* the one record (level 3) the call writes, or NULL */
};

extern const struct kapi_case kapi_cases[];
extern const unsigned int kapi_case_count;

const char *kapi_fn_name(enum kapi_fn fn);
/* The device_ form of a fwnode_ row's function, or NULL. */
const char *kapi_device_name(enum kapi_fn fn);

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_TESTS_API_CASES_H */
