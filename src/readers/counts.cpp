// SPDX-License-Identifier: GPL-2.0
//
// Counted reads: how many 32-bit cells or strings a table property holds,
// accepted only when the count fits the caller's shape.
#include "log/catalogue.h"
#include "readers/shape.h"

using tavik::readers::checked_count;
namespace log = tavik::log;

int tavik_read_u32_count(const char *tag, const device_node *np, const char *prop, uint32_t row,
			 uint32_t col)
{
	if (!tag || !np || !prop)
		return log::refuse(log::null_arg);
	return checked_count(tag, prop, of_property_count_elems_of_size(np, prop, 4), row, col);
}

int tavik_read_count_strings(const char *tag, const device_node *np, const char *prop, uint32_t row,
			     uint32_t col)
{
	if (!tag || !np || !prop)
		return log::refuse(log::null_arg);
	return checked_count(tag, prop, of_property_read_string_helper(np, prop, nullptr, 0, 0),
			     row, col);
}
