// SPDX-License-Identifier: GPL-2.0
//
// The firmware-node property API of Linux 6.1 (drivers/base/property.c) for
// device-tree nodes, through the device-tree fwnode operations of
// drivers/of/property.c: what a driver's fwnode_property_* and
// device_property_* calls do on a device-tree system.  Where they differ
// from the of_ readers:
//  - a NULL buffer asks for the count (of_property_count_elems_of_size, or
//    the strings counted), whatever the element count passed;
//  - an integer array read takes the first @nval elements of a longer
//    property and returns 0 (the fixed-size of_ array read);
//  - a string array read returns how many pointers it stored;
//  - matching a string counts (and so checks) the whole list first;
//  - children are only the available ones (status "okay", "ok" or absent).
// A NULL or error fwnode reads as a missing property.  Nodes have no
// secondary fwnode on a device-tree system, so the kernel's fallback to one
// is left out.
#include "host/errno.h"
#include "host/kernel_api/linux_of.h"
#include "host/node.h"

#include <cstring>

extern "C" {

struct fwnode_handle *fwnode_handle_get(struct fwnode_handle *fwnode)
{
	return of_fwnode_handle(of_node_get(to_of_node(fwnode)));
}

void fwnode_handle_put(struct fwnode_handle *fwnode)
{
	of_node_put(to_of_node(fwnode));
}

bool fwnode_device_is_available(const struct fwnode_handle *fwnode)
{
	return !IS_ERR_OR_NULL(fwnode) && of_device_is_available(to_of_node(fwnode));
}

bool fwnode_property_present(const struct fwnode_handle *fwnode, const char *propname)
{
	return !IS_ERR_OR_NULL(fwnode) && of_property_read_bool(to_of_node(fwnode), propname);
}

} // extern "C"

namespace {

// One integer array read over a device-tree node: the count when @val is
// NULL, else exactly @nval elements (0 on success).
template <typename T>
int read_int_array(const struct fwnode_handle *fwnode, const char *propname, T *val, size_t nval)
{
	if (IS_ERR_OR_NULL(fwnode))
		return -EINVAL;
	const struct device_node *np = to_of_node(fwnode);
	if (!val)
		return of_property_count_elems_of_size(np, propname, sizeof(T));
	int ret = 0;
	if constexpr (sizeof(T) == 1)
		ret = of_property_read_variable_u8_array(np, propname, val, nval, 0);
	else if constexpr (sizeof(T) == 2)
		ret = of_property_read_variable_u16_array(np, propname, val, nval, 0);
	else if constexpr (sizeof(T) == 4)
		ret = of_property_read_variable_u32_array(np, propname, val, nval, 0);
	else
		ret = of_property_read_variable_u64_array(np, propname, val, nval, 0);
	return ret < 0 ? ret : 0;
}

} // namespace

extern "C" {

int fwnode_property_read_u8_array(const struct fwnode_handle *fwnode, const char *propname, u8 *val,
				  size_t nval)
{
	return read_int_array(fwnode, propname, val, nval);
}

int fwnode_property_read_u16_array(const struct fwnode_handle *fwnode, const char *propname,
				   u16 *val, size_t nval)
{
	return read_int_array(fwnode, propname, val, nval);
}

int fwnode_property_read_u32_array(const struct fwnode_handle *fwnode, const char *propname,
				   u32 *val, size_t nval)
{
	return read_int_array(fwnode, propname, val, nval);
}

int fwnode_property_read_u64_array(const struct fwnode_handle *fwnode, const char *propname,
				   u64 *val, size_t nval)
{
	return read_int_array(fwnode, propname, val, nval);
}

int fwnode_property_read_string_array(const struct fwnode_handle *fwnode, const char *propname,
				      const char **val, size_t nval)
{
	if (IS_ERR_OR_NULL(fwnode))
		return -EINVAL;
	const struct device_node *np = to_of_node(fwnode);
	return val ? of_property_read_string_array(np, propname, val, nval)
		   : of_property_count_strings(np, propname);
}

int fwnode_property_read_string(const struct fwnode_handle *fwnode, const char *propname,
				const char **val)
{
	const int ret = fwnode_property_read_string_array(fwnode, propname, val, 1);
	return ret < 0 ? ret : 0;
}

// The kernel allocates room for every string and reads them all before
// matching; the host walks the list again in place, which gives the same
// index and the same errors.
int fwnode_property_match_string(const struct fwnode_handle *fwnode, const char *propname,
				 const char *string)
{
	const int nval = fwnode_property_read_string_array(fwnode, propname, nullptr, 0);
	if (nval < 0)
		return nval;
	if (nval == 0)
		return -ENODATA;
	for (int i = 0; i < nval; i++) {
		const char *s = nullptr;
		if (of_property_read_string_index(to_of_node(fwnode), propname, i, &s) < 0)
			return -ENODATA;
		if (std::strcmp(s, string) == 0)
			return i;
	}
	return -ENODATA;
}

// A NULL (or error) fwnode is -ENOENT here, not -EINVAL.
int fwnode_property_get_reference_args(const struct fwnode_handle *fwnode, const char *prop,
				       const char *nargs_prop, unsigned int nargs,
				       unsigned int index, struct fwnode_reference_args *args)
{
	if (IS_ERR_OR_NULL(fwnode))
		return -ENOENT;
	struct of_phandle_args of_args {};
	const struct device_node *np = to_of_node(fwnode);
	const int ret =
		nargs_prop ? of_parse_phandle_with_args(np, prop, nargs_prop,
							static_cast<int>(index), &of_args)
			   : of_parse_phandle_with_fixed_args(np, prop, static_cast<int>(nargs),
							      static_cast<int>(index), &of_args);
	if (ret < 0)
		return ret;
	if (!args) {
		of_node_put(of_args.np);
		return 0;
	}
	args->nargs = static_cast<unsigned int>(of_args.args_count);
	args->fwnode = of_fwnode_handle(of_args.np);
	for (int i = 0; i < NR_FWNODE_REFERENCE_ARGS; i++)
		args->args[i] = i < of_args.args_count ? of_args.args[i] : 0;
	return 0;
}

// The node entry @index of @name names: NULL when the phandle names no
// node, an ERR_PTR of the error when there is no such entry.
struct fwnode_handle *fwnode_find_reference(const struct fwnode_handle *fwnode, const char *name,
					    unsigned int index)
{
	struct fwnode_reference_args args {};
	const int ret = fwnode_property_get_reference_args(fwnode, name, nullptr, 0, index, &args);
	return ret ? static_cast<struct fwnode_handle *>(ERR_PTR(ret)) : args.fwnode;
}

struct fwnode_handle *fwnode_get_parent(const struct fwnode_handle *fwnode)
{
	if (IS_ERR_OR_NULL(fwnode))
		return nullptr;
	return of_fwnode_handle(of_get_parent(to_of_node(fwnode)));
}

// The next available child; after @child, among @child's own parent's.
struct fwnode_handle *fwnode_get_next_child_node(const struct fwnode_handle *fwnode,
						 struct fwnode_handle *child)
{
	struct fwnode_handle *parent = child ? fwnode_get_parent(child) : nullptr;
	const struct fwnode_handle *of = child ? parent : fwnode;
	struct fwnode_handle *next = nullptr;
	if (!IS_ERR_OR_NULL(of))
		next = of_fwnode_handle(
			of_get_next_available_child(to_of_node(of), to_of_node(child)));
	fwnode_handle_put(parent);
	return next;
}

struct fwnode_handle *fwnode_get_next_available_child_node(const struct fwnode_handle *fwnode,
							   struct fwnode_handle *child)
{
	if (IS_ERR_OR_NULL(fwnode))
		return nullptr;
	struct fwnode_handle *next = child;
	do {
		next = fwnode_get_next_child_node(fwnode, next);
	} while (next && !fwnode_device_is_available(next));
	return next;
}

struct fwnode_handle *fwnode_get_named_child_node(const struct fwnode_handle *fwnode,
						  const char *childname)
{
	if (IS_ERR_OR_NULL(fwnode))
		return nullptr;
	struct device_node *child;

	for_each_available_child_of_node(to_of_node(fwnode), child)
		if (of_node_name_eq(child, childname))
			return of_fwnode_handle(child);
	return nullptr;
}

// Each device_ form is the fwnode_ form on dev_fwnode(dev).

bool device_property_present(struct device *dev, const char *propname)
{
	return fwnode_property_present(dev_fwnode(dev), propname);
}

int device_property_read_u8_array(struct device *dev, const char *propname, u8 *val, size_t nval)
{
	return fwnode_property_read_u8_array(dev_fwnode(dev), propname, val, nval);
}

int device_property_read_u16_array(struct device *dev, const char *propname, u16 *val, size_t nval)
{
	return fwnode_property_read_u16_array(dev_fwnode(dev), propname, val, nval);
}

int device_property_read_u32_array(struct device *dev, const char *propname, u32 *val, size_t nval)
{
	return fwnode_property_read_u32_array(dev_fwnode(dev), propname, val, nval);
}

int device_property_read_u64_array(struct device *dev, const char *propname, u64 *val, size_t nval)
{
	return fwnode_property_read_u64_array(dev_fwnode(dev), propname, val, nval);
}

int device_property_read_string_array(struct device *dev, const char *propname, const char **val,
				      size_t nval)
{
	return fwnode_property_read_string_array(dev_fwnode(dev), propname, val, nval);
}

int device_property_read_string(struct device *dev, const char *propname, const char **val)
{
	return fwnode_property_read_string(dev_fwnode(dev), propname, val);
}

int device_property_match_string(struct device *dev, const char *propname, const char *string)
{
	return fwnode_property_match_string(dev_fwnode(dev), propname, string);
}

struct fwnode_handle *device_get_next_child_node(const struct device *dev,
						 struct fwnode_handle *child)
{
	return fwnode_get_next_child_node(dev_fwnode(dev), child);
}

struct fwnode_handle *device_get_named_child_node(const struct device *dev, const char *childname)
{
	return fwnode_get_named_child_node(dev_fwnode(dev), childname);
}

unsigned int device_get_child_node_count(const struct device *dev)
{
	struct fwnode_handle *child;
	unsigned int count = 0;

	device_for_each_child_node(dev, child)
		count++;
	return count;
}

} // extern "C"
