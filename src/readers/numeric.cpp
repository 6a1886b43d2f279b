// SPDX-License-Identifier: GPL-2.0
//
// Fixed-width unsigned reads: one value with a fallback, or exactly @len
// elements.  With sz_max 0 the kernel reads exactly the count asked for and
// ignores a longer property.
#include "log/catalogue.h"
#include "readers/cells.h"

namespace tavik::readers {
namespace {

// The bodies of the readers, always written out inside each reader: a reader
// is one function of its own, as if written by hand, and a twin calls it
// rather than growing a copy of it.
template <typename Cell>
[[gnu::always_inline]] inline int read_value(const char *tag, const device_node *np,
					     const char *prop, Cell *data, Cell default_value)
{
	if (!tag || !np || !prop || !data)
		return log::refuse(log::null_data_arg);
	if (cell<Cell>::read(np, prop, data, 1) >= 0)
		return 0;

	*data = default_value;
	log::emit(log::read_fail_default_unsigned, tag, prop,
		  static_cast<unsigned int>(default_value));
	return -einval;
}

template <typename Cell>
[[gnu::always_inline]] inline int read_array(const char *tag, const device_node *np,
					     const char *prop, Cell *data,
					     typename cell<Cell>::count len)
{
	if (!tag || !np || !prop || !data)
		return log::refuse(log::null_data_arg);
	// A length whose byte count wraps is refused before the kernel sees it.
	if (cell<Cell>::fits(len) && cell<Cell>::read(np, prop, data, len) >= 0)
		return 0;

	log::emit(log::array_read_fail, tag, prop, static_cast<int>(len));
	return -einval;
}

} // namespace
} // namespace tavik::readers

using tavik::readers::read_array;
using tavik::readers::read_value;

int tavik_read_u8(const char *tag, const device_node *np, const char *prop, uint8_t *data,
		  uint8_t default_value)
{
	return read_value(tag, np, prop, data, default_value);
}

int tavik_read_u32(const char *tag, const device_node *np, const char *prop, uint32_t *data,
		   uint32_t default_value)
{
	return read_value(tag, np, prop, data, default_value);
}

int tavik_read_u8_array(const char *tag, const device_node *np, const char *prop, uint8_t *data,
			uint16_t len)
{
	return read_array(tag, np, prop, data, len);
}

int tavik_read_u16_array(const char *tag, const device_node *np, const char *prop, uint16_t *data,
			 uint16_t len)
{
	return read_array(tag, np, prop, data, len);
}

int tavik_read_u32_array(const char *tag, const device_node *np, const char *prop, uint32_t *data,
			 uint32_t len)
{
	return read_array(tag, np, prop, data, len);
}
