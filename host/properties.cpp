// SPDX-License-Identifier: GPL-2.0
//
// The property services of Linux 6.1 over the host tree: the variable-length
// cell readers, element counting, and the string readers, with the kernel's
// checks in the kernel's order and its error numbers.
//
// Differences from the kernel: the branches for a property whose value
// pointer is NULL (-ENODATA) exist as in the kernel but cannot be reached,
// because unflattening never produces one.  A call chosen by
// fail_service_call() fails as for a missing property.  A zero @elem_size in
// of_property_count_elems_of_size() divides by zero in the kernel; here it
// traps on purpose.  With no live tree every lookup fails as for a missing
// property.
#include "dt/kernel_services.h"
#include "host/big_endian.h"
#include "host/errno.h"
#include "host/node.h"
#include "host/test_hooks.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace tavik::host {

const property *lookup(const device_node *np, const char *name)
{
	if (count_service_call())
		return nullptr;
	return live_root() ? find_property(np, name) : nullptr;
}

const std::uint8_t *value_of_size(const device_node *np, const char *name, std::uint32_t min,
				  std::uint32_t max, std::size_t *len, int *err)
{
	const property *prop = lookup(np, name);
	*err = !prop ? -EINVAL : !prop->value() ? -ENODATA : 0;
	if (*err)
		return nullptr;
	const auto length = static_cast<std::uint32_t>(prop->length());
	if (length < min || (max && length > max)) {
		*err = -EOVERFLOW;
		return nullptr;
	}
	*len = length;
	return static_cast<const std::uint8_t *>(prop->value());
}

namespace {

std::uint8_t cell_to_cpu(const std::uint8_t *p, std::uint8_t *)
{
	return p[0];
}

std::uint16_t cell_to_cpu(const std::uint8_t *p, std::uint16_t *)
{
	return be16(p);
}

std::uint32_t cell_to_cpu(const std::uint8_t *p, std::uint32_t *)
{
	return be32(p);
}

// sz_max 0 reads exactly sz_min cells; otherwise every whole cell the
// property holds (a trailing partial cell is ignored).  @out is written only
// after every check has passed.
template <typename T>
int read_cells(const device_node *np, const char *name, T *out, std::size_t sz_min,
	       std::size_t sz_max)
{
	std::size_t len = 0;
	int err = 0;
	const std::uint8_t *p =
		value_of_size(np, name, static_cast<std::uint32_t>(sz_min * sizeof(T)),
			      static_cast<std::uint32_t>(sz_max * sizeof(T)), &len, &err);
	if (!p)
		return err;
	std::size_t count = sz_max ? len / sizeof(T) : sz_min;
	for (std::size_t i = 0; i < count; i++, p += sizeof(T))
		out[i] = cell_to_cpu(p, out);
	return static_cast<int>(count);
}

} // namespace
} // namespace tavik::host

extern "C" {

int of_property_read_variable_u8_array(const struct device_node *np, const char *propname,
				       uint8_t *out_values, size_t sz_min, size_t sz_max)
{
	return tavik::host::read_cells(np, propname, out_values, sz_min, sz_max);
}

int of_property_read_variable_u16_array(const struct device_node *np, const char *propname,
					uint16_t *out_values, size_t sz_min, size_t sz_max)
{
	return tavik::host::read_cells(np, propname, out_values, sz_min, sz_max);
}

int of_property_read_variable_u32_array(const struct device_node *np, const char *propname,
					uint32_t *out_values, size_t sz_min, size_t sz_max)
{
	return tavik::host::read_cells(np, propname, out_values, sz_min, sz_max);
}

int of_property_count_elems_of_size(const struct device_node *np, const char *propname,
				    int elem_size)
{
	const tavik::host::property *prop = tavik::host::lookup(np, propname);
	if (!prop)
		return -EINVAL;
	if (!prop->value())
		return -ENODATA;
	if (elem_size == 0)
		__builtin_trap(); // the kernel divides by zero here
	if (prop->length() % elem_size != 0) {
		_printk("\0013OF: size of %s in node %s is not a multiple of %d\n", propname,
			tavik::host::node_path(np).c_str(), elem_size);
		return -EINVAL;
	}
	return prop->length() / elem_size;
}

int of_property_read_string(const struct device_node *np, const char *propname,
			    const char **out_string)
{
	const tavik::host::property *prop = tavik::host::lookup(np, propname);
	if (!prop)
		return -EINVAL;
	if (!prop->length())
		return -ENODATA;
	const auto *value = static_cast<const char *>(prop->value());
	if (strnlen(value, static_cast<size_t>(prop->length())) >=
	    static_cast<size_t>(prop->length()))
		return -EILSEQ;
	*out_string = value;
	return 0;
}

// Counts the strings of the list (@out_strs NULL) or stores the strings
// @skip to @skip + @sz - 1.  The loop bound is computed in size_t as in the
// kernel, so a negative @skip wraps: -1 with @sz 1 gives a bound of 0 (the
// loop never runs and the result is 1), -2 or lower a huge bound (every
// string is walked and stored).
int of_property_read_string_helper(const struct device_node *np, const char *propname,
				   const char **out_strs, size_t sz, int skip)
{
	const tavik::host::property *prop = tavik::host::lookup(np, propname);
	if (!prop)
		return -EINVAL;
	if (!prop->value())
		return -ENODATA;
	const auto *p = static_cast<const char *>(prop->value());
	const char *end = p + prop->length();
	const size_t bound = static_cast<size_t>(skip) + sz;
	int i = 0;
	for (; p < end && (!out_strs || static_cast<size_t>(i) < bound); i++) {
		size_t l = strnlen(p, static_cast<size_t>(end - p)) + 1;
		if (l > static_cast<size_t>(end - p))
			return -EILSEQ;
		if (out_strs && i >= skip)
			*out_strs++ = p;
		p += l;
	}
	// In the kernel i - skip may overflow int for a skip near INT_MIN; the
	// host computes it in 64 bits and narrows as the kernel's wrap would.
	auto r = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(i) - skip));
	return r > 0 ? r : -ENODATA;
}

} // extern "C"
