/* SPDX-License-Identifier: GPL-2.0 */
/*
 * Cell widths as types.  Each width names the one kernel service that reads
 * it and the type of the element count its array reader takes, so that a
 * reader instantiated for a width cannot call the service of another.
 *
 * fits() tells whether an array of @n cells can be asked for at all: the
 * kernel checks the property's size against @n times the cell width as a
 * 32-bit byte count, which wraps for 2^30 or more 32-bit cells and would
 * then let it copy past the property.  16-bit counts cannot wrap.
 */
#ifndef TAVIK_READERS_CELLS_H
#define TAVIK_READERS_CELLS_H

#include "dt/kernel_services.h"
#include "env.h"

namespace tavik::readers {

template <typename Cell>
struct cell;

template <>
struct cell<uint8_t> {
	using count = uint16_t;
	static constexpr bool fits(count) { return true; }
	static int read(const device_node *np, const char *prop, uint8_t *out, size_t n)
	{
		return of_property_read_variable_u8_array(np, prop, out, n, 0);
	}
};

template <>
struct cell<uint16_t> {
	using count = uint16_t;
	static constexpr bool fits(count) { return true; }
	static int read(const device_node *np, const char *prop, uint16_t *out, size_t n)
	{
		return of_property_read_variable_u16_array(np, prop, out, n, 0);
	}
};

template <>
struct cell<uint32_t> {
	using count = uint32_t;
	static constexpr count max_count = 0x3fffffff;
	static constexpr bool fits(count n) { return n <= max_count; }
	static int read(const device_node *np, const char *prop, uint32_t *out, size_t n)
	{
		return of_property_read_variable_u32_array(np, prop, out, n, 0);
	}
};

} // namespace tavik::readers

#endif /* TAVIK_READERS_CELLS_H */
