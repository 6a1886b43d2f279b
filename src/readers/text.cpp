// SPDX-License-Identifier: GPL-2.0
//
// Integers written as text, converted by kstrtoint() with base 0: one value
// with a fallback, or a whole table whose shape is checked first.
#include "log/catalogue.h"
#include "readers/shape.h"

using tavik::einval;
using tavik::readers::checked_count;
namespace log = tavik::log;

int tavik_read_str2int(const char *tag, const device_node *np, const char *prop, int32_t *data,
		       int32_t default_value)
{
	if (!tag || !np || !prop || !data)
		return log::refuse(log::null_data_arg);

	const char *text = nullptr;
	if (of_property_read_string(np, prop, &text) != 0) {
		*data = default_value;
		log::emit(log::read_fail_default, tag, prop, default_value);
		return -einval;
	}
	if (kstrtoint(text, 0, data) == 0)
		return 0;

	*data = default_value;
	log::emit(log::convert_fail_default, tag, prop, default_value);
	return -einval;
}

int tavik_read_string_array(const char *tag, const device_node *np, const char *prop, int32_t *data,
			    uint32_t row, uint32_t col)
{
	// Refused in line: a call out of this reader would add a frame to the
	// deepest chain of the module (its twin's and this reader's).
	if (!tag || !np || !prop) {
		log::emit(log::null_arg);
		return -einval;
	}
	// Converting writes through @data: refuse a null table before any read.
	if (!data) {
		log::emit(log::null_data_arg);
		return -einval;
	}

	const int count = checked_count(
		tag, prop, of_property_read_string_helper(np, prop, nullptr, 0, 0), row, col);
	if (count < 0)
		return count;

	for (int i = 0; i < count; i++) {
		const char *text = nullptr;
		if (of_property_read_string_helper(np, prop, &text, 1, i) < 0) {
			log::emit(log::string_at_read_fail, tag, prop, i);
			return -einval;
		}
		// A text that does not convert ends the table silently; the
		// values before it stay stored.
		if (kstrtoint(text, 0, &data[i]) != 0)
			return -einval;
	}
	return count;
}
