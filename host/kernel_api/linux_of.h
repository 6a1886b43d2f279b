/* SPDX-License-Identifier: GPL-2.0 */
/*
 * What <linux/of.h> and <linux/property.h> of Linux 6.1 give kernel C code,
 * for host C and C++ code: the exported device-tree functions with the
 * kernel's names and signatures (implemented in host/ over the live host
 * tree), and the kernel's inline wrappers, written again here.
 *
 * On the host every fwnode is a device-tree node: a struct fwnode_handle *
 * is the node's own address under another type, so of_fwnode_handle() and
 * to_of_node() are casts (to_of_node() of an error pointer is NULL, as the
 * kernel's is_of_node() check makes it).  struct device holds only what the
 * property API reads from it.  struct property is opaque.
 */
#ifndef TAVIK_HOST_KERNEL_API_LINUX_OF_H
#define TAVIK_HOST_KERNEL_API_LINUX_OF_H

#include "dt/kernel_services.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include "host/device_tree.h" /* of_node_get(), declared there for C++ */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Kernel C: NULL, casts between integers and pointers for error pointers,
 * and declarations that C++ headers may repeat.
 */
/* NOLINTBEGIN(modernize-use-nullptr,performance-no-int-to-ptr) */

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int32_t s32;
typedef int64_t s64;

/* The pointer of_find_property() returns is the host's own property record cast to this tag, so C
   code may test it for NULL or pass it on but has no fields to read. Value and length come from
   of_get_property(). */
struct property;
struct fwnode_handle;

struct device {
	struct device *parent;
	struct device_node *of_node;
	struct fwnode_handle *fwnode; /* used when of_node is NULL */
};

/* Error pointers, as <linux/err.h> has them. */
#define MAX_ERRNO 4095

/* A negative errno becomes an address in the last 4095 bytes of the address space, where no object
   lies: with 64-bit pointers, ERR_PTR(-22) is 0xffffffffffffffea. */
static inline void *ERR_PTR(long error)
{
	return (void *)error;
}

/* Meaningful only once IS_ERR() has said yes. An ordinary pointer comes back as its address, and
   NULL comes back as 0, which reads like success. */
static inline long PTR_ERR(const void *ptr)
{
	return (long)ptr;
}

static inline bool IS_ERR(const void *ptr)
{
	/* Both sides are unsigned, so one comparison covers -4095 to -1: with 64-bit pointers the
	   bound is 0xfffffffffffff001. NULL is 0 and lies below it, so it is not an error here. */
	return (uintptr_t)ptr >= (uintptr_t)-MAX_ERRNO;
}

static inline bool IS_ERR_OR_NULL(const void *ptr)
{
	return !ptr || IS_ERR(ptr);
}

/* The cast drops const because the get, put and iteration functions take a non-const handle. No
   reference is taken: the handle is good for as long as the caller's hold on the node. */
static inline struct fwnode_handle *of_fwnode_handle(const struct device_node *np)
{
	return (struct fwnode_handle *)np;
}

/* Folding error pointers into NULL lets the result go straight to of_ functions that test only for
   NULL. The caller's reference is borrowed, not doubled. */
static inline struct device_node *to_of_node(const struct fwnode_handle *fwnode)
{
	return IS_ERR_OR_NULL(fwnode) ? NULL : (struct device_node *)fwnode;
}

/* device_property_X(dev, ...) is fwnode_property_X(dev_fwnode(dev), ...). */
static inline struct fwnode_handle *dev_fwnode(const struct device *dev)
{
	return dev->of_node ? of_fwnode_handle(dev->of_node) : dev->fwnode;
}

/* Looks at of_node alone, unlike dev_fwnode(): a device described only by its fwnode field gives
   NULL here though its properties can still be read. No reference is taken. */
static inline struct device_node *dev_of_node(const struct device *dev)
{
	return dev->of_node;
}

/* ---- drivers/of/base.c ---- */

#ifndef __cplusplus
struct device_node *of_node_get(struct device_node *node);
#endif
/* *lenp is written only when the property exists, so a caller must not read it after a NULL
   result. A NULL lenp is accepted. */
struct property *of_find_property(const struct device_node *np, const char *name, int *lenp);
/* Returns the value in place, not a copy, with multi-byte cells still big-endian; the caller
   converts them. The length in bytes arrives through lenp, under the same rule as in
   of_find_property(). */
const void *of_get_property(const struct device_node *np, const char *name, int *lenp);
/* A node "serial@1000" equals "serial" but not "serial@1000" or "ser", since the comparison stops
   at the unit address and needs equal lengths. A NULL node is false. */
bool of_node_name_eq(const struct device_node *np, const char *name);
/* Returns a score, not a bool: 0 means no match, and a NULL compat also gives 0. Test for nonzero
   rather than comparing with 1. */
int of_device_is_compatible(const struct device_node *device, const char *compat);
bool of_device_is_available(const struct device_node *device);
/* The parent comes with a reference of its own and the one on the argument stays with the caller,
   so both have to be put. */
struct device_node *of_get_parent(const struct device_node *node);
/* Made for climbing in a loop: it takes the parent's reference first and then drops the one on the
   argument, so the caller holds one node at a time and must not use the old one afterwards. */
struct device_node *of_get_next_parent(struct device_node *node);
/* Start with a NULL prev. Each call references the next sibling before putting prev, so a walk run
   to its end leaves nothing held, while one stopped early leaves the current child for the caller
   to put. */
struct device_node *of_get_next_child(const struct device_node *node, struct device_node *prev);
/* Same handover of references as of_get_next_child(). Only the candidates after prev are tested
   for availability, so prev itself may be an unavailable node. */
struct device_node *of_get_next_available_child(const struct device_node *node,
						struct device_node *prev);
struct device_node *of_get_child_by_name(const struct device_node *node, const char *name);
/* Stops its child walk at the match, so the reference the walk took passes to the caller.
   Availability is not looked at: a disabled child can be returned. */
struct device_node *of_get_compatible_child(const struct device_node *parent,
					    const char *compatible);
/* For "/soc/serial@1000:115200" *opts points at "115200", inside the caller's path string, so it
   lives no longer than that string. It is set, to NULL without a colon, even when no node is
   found. The path must not be NULL. */
struct device_node *of_find_node_opts_by_path(const char *path, const char **opts);
/* The search resumes after from in the pre-order walk of the whole tree, not just below from; NULL
   starts at the root. The reference on from is dropped, so take another one first if it is still
   needed. */
struct device_node *of_find_node_by_name(struct device_node *from, const char *name);
/* Scans the tree from the root on each call, so the cost grows with its size. The result carries a
   reference. */
struct device_node *of_find_node_by_phandle(uint32_t handle);

#define MAX_PHANDLE_ARGS 16
/* Filled only when a parse succeeds. The cells in args are already in host byte order, and
   args_count is cut to MAX_PHANDLE_ARGS: an entry with 20 arguments gives 16 here, without an
   error. */
struct of_phandle_args {
	/* Holds a reference that the receiver of the struct has to put. */
	struct device_node *np;
	int args_count;
	uint32_t args[MAX_PHANDLE_ARGS];
};

/* Entries vary in length, so reaching one means parsing those before it. If provider 1 asks for
   one cell and provider 2 for two, index 1 of <1 5 2 7 8> gives provider 2 with 7 and 8. With
   cells_name, a cell_count of 0 or more is the fallback for a provider lacking that property, and
   a negative one makes this an error. A NULL out_args only checks the entry. */
int __of_parse_phandle_with_args(const struct device_node *np, const char *list_name,
				 const char *cells_name, int cell_count, int index,
				 struct of_phandle_args *out_args);
/* A 0 phandle takes one cell and is counted, so the result bounds the index but may exceed the
   number of providers: <1 5 0 2 7 8>, with one and two argument cells, counts 3. */
int of_count_phandle_with_args(const struct device_node *np, const char *list_name,
			       const char *cells_name);

/* ---- drivers/of/property.c (beside those of dt/kernel_services.h) ---- */

int of_property_read_u32_index(const struct device_node *np, const char *propname, u32 index,
			       u32 *out_value);
/* The index counts 8-byte elements, not cells: index 2 needs at least 24 bytes and reads bytes 16
   to 23. On failure *out_value is left as it was. */
int of_property_read_u64_index(const struct device_node *np, const char *propname, u32 index,
			       u64 *out_value);
int of_property_read_u64(const struct device_node *np, const char *propname, u64 *out_value);
/* Returns the number of elements stored, so success is not 0. With sz_min 1 and sz_max 4, a
   24-byte property stores and returns 3. The buffer needs room for sz_max elements, or sz_min when
   sz_max is 0. */
int of_property_read_variable_u64_array(const struct device_node *np, const char *propname,
					u64 *out_values, size_t sz_min, size_t sz_max);
/* A match at the front returns 0, so test for a negative result, not for zero: in "tx", "rx" the
   string "rx" gives 1. Strings after the match are not checked. */
int of_property_match_string(const struct device_node *np, const char *propname,
			     const char *string);

/* ---- the inline wrappers of <linux/of.h> ---- */

static inline struct device_node *of_find_node_by_path(const char *path)
{
	return of_find_node_opts_by_path(path, NULL);
}

static inline bool of_property_read_bool(const struct device_node *np, const char *propname)
{
	/* Tests presence, not value: a property holding <0> still reads as true. */
	return of_find_property(np, propname, NULL) != NULL;
}

/* Added after 6.1.0 and backported to the 6.1 stable series (6.1.195 has it). */
static inline bool of_property_present(const struct device_node *np, const char *propname)
{
	return of_property_read_bool(np, propname);
}

/* The fixed-size array reads: exactly @sz elements, 0 on success. */
static inline int of_property_read_u8_array(const struct device_node *np, const char *propname,
					    u8 *out_values, size_t sz)
{
	/* On success the variable reader returns the element count, here sz. The next line turns that
	   into 0, which callers of the fixed-size form compare against. */
	int ret = of_property_read_variable_u8_array(np, propname, out_values, sz, 0);
	return ret < 0 ? ret : 0;
}

static inline int of_property_read_u16_array(const struct device_node *np, const char *propname,
					     u16 *out_values, size_t sz)
{
	int ret = of_property_read_variable_u16_array(np, propname, out_values, sz, 0);
	return ret < 0 ? ret : 0;
}

static inline int of_property_read_u32_array(const struct device_node *np, const char *propname,
					     u32 *out_values, size_t sz)
{
	int ret = of_property_read_variable_u32_array(np, propname, out_values, sz, 0);
	return ret < 0 ? ret : 0;
}

static inline int of_property_read_u64_array(const struct device_node *np, const char *propname,
					     u64 *out_values, size_t sz)
{
	int ret = of_property_read_variable_u64_array(np, propname, out_values, sz, 0);
	return ret < 0 ? ret : 0;
}

/* Reads the first byte, not the first cell: a property written as <5> is the bytes 00 00 00 05 and
   gives 0. The source has to store it as bytes. */
static inline int of_property_read_u8(const struct device_node *np, const char *propname,
				      u8 *out_value)
{
	return of_property_read_u8_array(np, propname, out_value, 1);
}

static inline int of_property_read_u16(const struct device_node *np, const char *propname,
				       u16 *out_value)
{
	return of_property_read_u16_array(np, propname, out_value, 1);
}

/* Asks for at least one cell, so a longer property succeeds and gives its first: <10 20> reads as
   10. */
static inline int of_property_read_u32(const struct device_node *np, const char *propname,
				       u32 *out_value)
{
	return of_property_read_u32_array(np, propname, out_value, 1);
}

/* The u32 read through a signed pointer: the cell's bits, as an s32. */
static inline int of_property_read_s32(const struct device_node *np, const char *propname,
				       s32 *out_value)
{
	/* Signed and unsigned forms of one type may alias, so the cast is valid C and C++. A cell of
	   0xfffffffe arrives as -2. */
	return of_property_read_u32(np, propname, (u32 *)out_value);
}

/* The count is the length in bytes over the element width, whatever the source meant: <1 2> is 8
   bytes and counts as 8 here, 4 as u16, 2 as u32 and 1 as u64. */
static inline int of_property_count_u8_elems(const struct device_node *np, const char *propname)
{
	return of_property_count_elems_of_size(np, propname, 1);
}

static inline int of_property_count_u16_elems(const struct device_node *np, const char *propname)
{
	return of_property_count_elems_of_size(np, propname, 2);
}

static inline int of_property_count_u32_elems(const struct device_node *np, const char *propname)
{
	return of_property_count_elems_of_size(np, propname, 4);
}

static inline int of_property_count_u64_elems(const struct device_node *np, const char *propname)
{
	return of_property_count_elems_of_size(np, propname, 8);
}

/* The helper's result is passed on as it is, so success is the number of strings and not 0 as in
   the numeric array reads above. */
static inline int of_property_read_string_array(const struct device_node *np, const char *propname,
						const char **out_strs, size_t sz)
{
	return of_property_read_string_helper(np, propname, out_strs, sz, 0);
}

static inline int of_property_count_strings(const struct device_node *np, const char *propname)
{
	/* With no output array the helper only counts, starting from string 0. */
	return of_property_read_string_helper(np, propname, NULL, 0, 0);
}

static inline int of_property_read_string_index(const struct device_node *np, const char *propname,
						int index, const char **output)
{
	/* Skips index strings and asks for one. The helper then returns 1, which is folded into 0 for
	   success. */
	int rc = of_property_read_string_helper(np, propname, output, 1, index);
	return rc < 0 ? rc : 0;
}

/* One phandle per cell, no arguments: the node it names, or NULL. */
static inline struct device_node *of_parse_phandle(const struct device_node *np,
						   const char *phandle_name, int index)
{
	struct of_phandle_args args;

	/* No cells_name and a cell_count of 0 make each cell an entry, so index 2 of <3 7 9> looks up
	   phandle 9. Every failure becomes NULL, and the reason is lost. args is read only after
	   success, so it needs no initial value. */
	if (__of_parse_phandle_with_args(np, phandle_name, NULL, 0, index, &args))
		return NULL;
	/* The reference taken by the parser passes to the caller. It is NULL when the phandle names no
	   node, since without a cells_name the parser does not treat that as an error. */
	return args.np;
}

/* Argument counts from the provider's @cells_name (none: no arguments). */
static inline int of_parse_phandle_with_args(const struct device_node *np, const char *list_name,
					     const char *cells_name, int index,
					     struct of_phandle_args *out_args)
{
	/* -1 makes a provider without the cells_name property an error instead of guessing a count. It
	   cannot be used when cells_name is NULL, because the parser refuses that pair with -EINVAL. */
	return __of_parse_phandle_with_args(np, list_name, cells_name, cells_name ? -1 : 0, index,
					    out_args);
}

/* Each nonzero entry takes 1 + cell_count cells: with 2, index 1 of <1 10 11 2 20 21> gives
   provider 2 with 20 and 21. A phandle that names no node still returns 0, with out_args->np NULL,
   so check np. */
static inline int of_parse_phandle_with_fixed_args(const struct device_node *np,
						   const char *list_name, int cell_count, int index,
						   struct of_phandle_args *out_args)
{
	return __of_parse_phandle_with_args(np, list_name, NULL, cell_count, index, out_args);
}

/* Each step puts the child just visited, so the body must not put it. Leaving by break or return
   keeps that reference, which the caller then has to put; a finished loop leaves child NULL. */
#define for_each_child_of_node(parent, child)                                                      \
	for ((child) = of_get_next_child(parent, NULL); (child) != NULL;                           \
	     (child) = of_get_next_child(parent, child))

#define for_each_available_child_of_node(parent, child)                                            \
	for ((child) = of_get_next_available_child(parent, NULL); (child) != NULL;                 \
	     (child) = of_get_next_available_child(parent, child))

/* Runs the walk to its end, so no reference is left behind. A NULL node counts as 0. */
static inline int of_get_child_count(const struct device_node *np)
{
	struct device_node *child = NULL;
	int num = 0;

	for_each_child_of_node(np, child)
		num++;
	return num;
}

static inline int of_get_available_child_count(const struct device_node *np)
{
	struct device_node *child = NULL;
	int num = 0;

	for_each_available_child_of_node(np, child)
		num++;
	return num;
}

/* ---- drivers/base/property.c, over device-tree nodes ---- */

#define NR_FWNODE_REFERENCE_ARGS 16
/* Here args are 64-bit while those of struct of_phandle_args are 32-bit, so arguments must be
   moved between the two one by one, not with memcpy(). */
struct fwnode_reference_args {
	struct fwnode_handle *fwnode;
	unsigned int nargs;
	u64 args[NR_FWNODE_REFERENCE_ARGS];
};

struct fwnode_handle *fwnode_handle_get(struct fwnode_handle *fwnode);
void fwnode_handle_put(struct fwnode_handle *fwnode);
bool fwnode_device_is_available(const struct fwnode_handle *fwnode);
bool fwnode_property_present(const struct fwnode_handle *fwnode, const char *propname);
/* With @val NULL these return the number of elements, whatever @nval. */
int fwnode_property_read_u8_array(const struct fwnode_handle *fwnode, const char *propname, u8 *val,
				  size_t nval);
int fwnode_property_read_u16_array(const struct fwnode_handle *fwnode, const char *propname,
				   u16 *val, size_t nval);
int fwnode_property_read_u32_array(const struct fwnode_handle *fwnode, const char *propname,
				   u32 *val, size_t nval);
int fwnode_property_read_u64_array(const struct fwnode_handle *fwnode, const char *propname,
				   u64 *val, size_t nval);
int fwnode_property_read_string_array(const struct fwnode_handle *fwnode, const char *propname,
				      const char **val, size_t nval);
int fwnode_property_read_string(const struct fwnode_handle *fwnode, const char *propname,
				const char **val);
int fwnode_property_match_string(const struct fwnode_handle *fwnode, const char *propname,
				 const char *string);
int fwnode_property_get_reference_args(const struct fwnode_handle *fwnode, const char *prop,
				       const char *nargs_prop, unsigned int nargs,
				       unsigned int index, struct fwnode_reference_args *args);
/* Failure is an error pointer, not NULL: test the result with IS_ERR() before use. */
struct fwnode_handle *fwnode_find_reference(const struct fwnode_handle *fwnode, const char *name,
					    unsigned int index);
struct fwnode_handle *fwnode_get_parent(const struct fwnode_handle *fwnode);
struct fwnode_handle *fwnode_get_next_child_node(const struct fwnode_handle *fwnode,
						 struct fwnode_handle *child);
struct fwnode_handle *fwnode_get_next_available_child_node(const struct fwnode_handle *fwnode,
							   struct fwnode_handle *child);
struct fwnode_handle *fwnode_get_named_child_node(const struct fwnode_handle *fwnode,
						  const char *childname);

bool device_property_present(struct device *dev, const char *propname);
int device_property_read_u8_array(struct device *dev, const char *propname, u8 *val, size_t nval);
int device_property_read_u16_array(struct device *dev, const char *propname, u16 *val, size_t nval);
int device_property_read_u32_array(struct device *dev, const char *propname, u32 *val, size_t nval);
int device_property_read_u64_array(struct device *dev, const char *propname, u64 *val, size_t nval);
int device_property_read_string_array(struct device *dev, const char *propname, const char **val,
				      size_t nval);
int device_property_read_string(struct device *dev, const char *propname, const char **val);
int device_property_match_string(struct device *dev, const char *propname, const char *string);
struct fwnode_handle *device_get_next_child_node(const struct device *dev,
						 struct fwnode_handle *child);
struct fwnode_handle *device_get_named_child_node(const struct device *dev, const char *childname);
unsigned int device_get_child_node_count(const struct device *dev);

/* ---- the inline wrappers of <linux/property.h> ---- */

#define fwnode_for_each_child_node(fwnode, child)                                                  \
	for ((child) = fwnode_get_next_child_node(fwnode, NULL); (child);                          \
	     (child) = fwnode_get_next_child_node(fwnode, child))

/* As in the device-tree loops, the child held when the body breaks out still has its reference, to
   be dropped with fwnode_handle_put(). */
#define device_for_each_child_node(dev, child)                                                     \
	for ((child) = device_get_next_child_node(dev, NULL); (child);                             \
	     (child) = device_get_next_child_node(dev, child))

static inline bool fwnode_property_read_bool(const struct fwnode_handle *fwnode,
					     const char *propname)
{
	return fwnode_property_present(fwnode, propname);
}

static inline int fwnode_property_read_u8(const struct fwnode_handle *fwnode, const char *propname,
					  u8 *val)
{
	return fwnode_property_read_u8_array(fwnode, propname, val, 1);
}

static inline int fwnode_property_read_u16(const struct fwnode_handle *fwnode, const char *propname,
					   u16 *val)
{
	return fwnode_property_read_u16_array(fwnode, propname, val, 1);
}

/* val must not be NULL: the array reader would then count elements, and a positive count would
   come back instead of 0. */
static inline int fwnode_property_read_u32(const struct fwnode_handle *fwnode, const char *propname,
					   u32 *val)
{
	return fwnode_property_read_u32_array(fwnode, propname, val, 1);
}

static inline int fwnode_property_read_u64(const struct fwnode_handle *fwnode, const char *propname,
					   u64 *val)
{
	return fwnode_property_read_u64_array(fwnode, propname, val, 1);
}

/* A negative errno shares the return value with the count, so test for it before using the result
   as a size. */
static inline int fwnode_property_count_u8(const struct fwnode_handle *fwnode, const char *propname)
{
	return fwnode_property_read_u8_array(fwnode, propname, NULL, 0);
}

static inline int fwnode_property_count_u16(const struct fwnode_handle *fwnode,
					    const char *propname)
{
	return fwnode_property_read_u16_array(fwnode, propname, NULL, 0);
}

static inline int fwnode_property_count_u32(const struct fwnode_handle *fwnode,
					    const char *propname)
{
	return fwnode_property_read_u32_array(fwnode, propname, NULL, 0);
}

static inline int fwnode_property_count_u64(const struct fwnode_handle *fwnode,
					    const char *propname)
{
	return fwnode_property_read_u64_array(fwnode, propname, NULL, 0);
}

/* Counts strings, not bytes: "a" followed by "bc" takes 5 bytes and counts 2. */
static inline int fwnode_property_string_array_count(const struct fwnode_handle *fwnode,
						     const char *propname)
{
	return fwnode_property_read_string_array(fwnode, propname, NULL, 0);
}

static inline bool device_property_read_bool(struct device *dev, const char *propname)
{
	return device_property_present(dev, propname);
}

static inline int device_property_read_u8(struct device *dev, const char *propname, u8 *val)
{
	return device_property_read_u8_array(dev, propname, val, 1);
}

static inline int device_property_read_u16(struct device *dev, const char *propname, u16 *val)
{
	return device_property_read_u16_array(dev, propname, val, 1);
}

static inline int device_property_read_u32(struct device *dev, const char *propname, u32 *val)
{
	return device_property_read_u32_array(dev, propname, val, 1);
}

static inline int device_property_read_u64(struct device *dev, const char *propname, u64 *val)
{
	return device_property_read_u64_array(dev, propname, val, 1);
}

static inline int device_property_count_u8(struct device *dev, const char *propname)
{
	return device_property_read_u8_array(dev, propname, NULL, 0);
}

static inline int device_property_count_u16(struct device *dev, const char *propname)
{
	return device_property_read_u16_array(dev, propname, NULL, 0);
}

/* Gives the size for a buffer to be filled by device_property_read_u32_array(), in elements and
   not bytes. */
static inline int device_property_count_u32(struct device *dev, const char *propname)
{
	return device_property_read_u32_array(dev, propname, NULL, 0);
}

static inline int device_property_count_u64(struct device *dev, const char *propname)
{
	return device_property_read_u64_array(dev, propname, NULL, 0);
}

static inline int device_property_string_array_count(struct device *dev, const char *propname)
{
	return device_property_read_string_array(dev, propname, NULL, 0);
}

/* NOLINTEND(modernize-use-nullptr,performance-no-int-to-ptr) */

#ifdef __cplusplus
}
#endif

#endif /* TAVIK_HOST_KERNEL_API_LINUX_OF_H */
