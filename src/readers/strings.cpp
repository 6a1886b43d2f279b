// SPDX-License-Identifier: GPL-2.0
//
// String reads.  The text handed back points into the device tree's own
// storage; nothing is copied, and the caller's slot is written only by the
// kernel service, on success.
#include "log/catalogue.h"

using tavik::einval;
namespace log = tavik::log;

int tavik_read_string(const char *tag, const device_node *np, const char *prop, const char **out)
{
	if (!tag || !np || !prop || !out)
		return log::refuse(log::null_out_arg);
	if (of_property_read_string(np, prop, out) == 0)
		return 0;

	log::emit(log::string_read_fail, tag, prop);
	return -einval;
}

int tavik_read_string_index(const char *tag, const device_node *np, const char *prop, int32_t index,
			    const char **out)
{
	if (!tag || !np || !prop || !out)
		return log::refuse(log::null_out_arg);
	// The kernel's string service takes a negative position as a huge
	// count: it would report success without writing @out, or write more
	// pointers than the one slot holds.  Refuse it here.
	if (index >= 0 && of_property_read_string_helper(np, prop, out, 1, index) >= 0)
		return 0;

	log::emit(log::string_at_read_fail, tag, prop, index);
	return -einval;
}
