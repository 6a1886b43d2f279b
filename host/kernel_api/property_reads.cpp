// SPDX-License-Identifier: GPL-2.0
//
// The property services of Linux 6.1 beside those tavik itself calls
// (host/properties.cpp): the property lookup, the indexed u32 / u64 reads,
// the u64 readers and string matching, with the kernel's checks in the
// kernel's order and its error numbers.  As there, an output is written only
// after every check has passed, and the -ENODATA branches for a property
// without a value cannot be reached on an unflattened tree.
#include "host/big_endian.h"
#include "host/errno.h"
#include "host/kernel_api/linux_of.h"
#include "host/node.h"

#include <cstring>

using tavik::host::value_of_size;

extern "C" {

struct property *of_find_property(const struct device_node *np, const char *name, int *lenp)
{
	const tavik::host::property *prop = tavik::host::lookup(np, name);
	if (prop && lenp)
		*lenp = prop->length();
	// struct property is opaque to C callers: the host's record stands for it.
	return reinterpret_cast<struct property *>(const_cast<tavik::host::property *>(prop));
}

const void *of_get_property(const struct device_node *np, const char *name, int *lenp)
{
	const auto *prop =
		reinterpret_cast<const tavik::host::property *>(of_find_property(np, name, lenp));
	return prop ? prop->value() : nullptr;
}

namespace tavik::host {
namespace {

// Element @index of @width bytes, as of_property_read_u32_index and
// of_property_read_u64_index find it: the kernel asks for (index + 1) *
// width bytes, with index + 1 in 32 bits and the product cut to the u32 the
// size check takes, so a large index passes a check that a short property
// fails.  The kernel then reads past the property; the host does not, and
// answers -EOVERFLOW (kernel_api::evaluate() reports that call as not known).
const std::uint8_t *indexed_value(const device_node *np, const char *name, u32 index,
				  unsigned width, int *err)
{
	const auto checked =
		static_cast<std::uint32_t>(std::size_t { static_cast<u32>(index + 1) } * width);
	std::size_t len = 0;
	const std::uint8_t *v = value_of_size(np, name, checked, 0, &len, err);
	if (v && (std::size_t { index } + 1) * width > len) {
		*err = -EOVERFLOW;
		return nullptr;
	}
	return v ? v + std::size_t { index } * width : nullptr;
}

} // namespace
} // namespace tavik::host

// The property must hold cells 0 to @index; only cell @index is read.
int of_property_read_u32_index(const struct device_node *np, const char *propname, u32 index,
			       u32 *out_value)
{
	int err = 0;
	const std::uint8_t *v = tavik::host::indexed_value(np, propname, index, 4, &err);
	if (!v)
		return err;
	*out_value = tavik::host::be32(v);
	return 0;
}

int of_property_read_u64_index(const struct device_node *np, const char *propname, u32 index,
			       u64 *out_value)
{
	int err = 0;
	const std::uint8_t *v = tavik::host::indexed_value(np, propname, index, 8, &err);
	if (!v)
		return err;
	*out_value = tavik::host::be64(v);
	return 0;
}

int of_property_read_u64(const struct device_node *np, const char *propname, u64 *out_value)
{
	std::size_t len = 0;
	int err = 0;
	const std::uint8_t *v = value_of_size(np, propname, 8, 0, &len, &err);
	if (!v)
		return err;
	*out_value = tavik::host::be64(v);
	return 0;
}

// As the narrower variable readers: sz_max 0 reads exactly sz_min elements,
// otherwise every whole element the property holds.
int of_property_read_variable_u64_array(const struct device_node *np, const char *propname,
					u64 *out_values, size_t sz_min, size_t sz_max)
{
	std::size_t len = 0;
	int err = 0;
	const std::uint8_t *v = value_of_size(np, propname, static_cast<std::uint32_t>(sz_min * 8),
					      static_cast<std::uint32_t>(sz_max * 8), &len, &err);
	if (!v)
		return err;
	const std::size_t count = sz_max ? len / 8 : sz_min;
	for (std::size_t i = 0; i < count; i++)
		out_values[i] = tavik::host::be64(v + 8 * i);
	return static_cast<int>(count);
}

// The index of the first string of the list equal to @string (compared
// exactly); -EILSEQ as soon as the walk meets an unterminated string before
// a match, -ENODATA when none matches (an empty property included).
int of_property_match_string(const struct device_node *np, const char *propname, const char *string)
{
	const tavik::host::property *prop = tavik::host::lookup(np, propname);
	if (!prop)
		return -EINVAL;
	if (!prop->value())
		return -ENODATA;
	const auto *p = static_cast<const char *>(prop->value());
	const char *end = p + prop->length();
	for (int i = 0; p < end; i++) {
		const std::size_t l = strnlen(p, static_cast<std::size_t>(end - p)) + 1;
		if (l > static_cast<std::size_t>(end - p))
			return -EILSEQ;
		if (std::strcmp(string, p) == 0)
			return i;
		p += l;
	}
	return -ENODATA;
}

} // extern "C"
