/* SPDX-License-Identifier: GPL-2.0 */
/*
 * The shape check of table properties: a count of elements accepted for at
 * most @row rows of @col elements each, and its one failure line.
 */
#ifndef TAVIK_READERS_SHAPE_H
#define TAVIK_READERS_SHAPE_H

#include "env.h"
#include "log/catalogue.h"

namespace tavik::readers {

// True when @count is at least 1, at most @row * @col and a multiple of @col.
// The limit is computed in 32-bit unsigned arithmetic and wraps, as callers
// have always had it; with @col 0 the limit is 0, so the count fails before
// any division.  A negative count (a failed service) fails too.
constexpr bool fits_shape(int count, uint32_t row, uint32_t col)
{
	if (count < 1)
		return false;
	const uint32_t limit = row * col;
	const auto n = static_cast<uint32_t>(count);
	if (n > limit)
		return false;
	return n % col == 0;
}

// @count when it fits the shape; otherwise the length failure line for @tag and @prop
// and -EINVAL.  The one check of the counting and string-table readers.
[[gnu::always_inline]] inline int checked_count(const char *tag, const char *prop, int count,
						uint32_t row, uint32_t col)
{
	if (fits_shape(count, row, col))
		return count;
	log::emit(log::length_read_fail, tag, prop);
	return -einval;
}

} // namespace tavik::readers

#endif /* TAVIK_READERS_SHAPE_H */
