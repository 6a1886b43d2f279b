// SPDX-License-Identifier: GPL-2.0
//
// Numbers on the command line: decimal or 0x hex, with a leading minus sign
// only where the reader's argument is signed, checked against the range of the
// argument's C type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavik::tool {

// The C type of a reader argument; `none` when the reader has no such argument.
enum class num_type : std::uint8_t {
	none,
	u8,
	u16,
	u32,
	s32
};

struct num_range {
	std::int64_t min;
	std::int64_t max;
};

num_range range_of(num_type type);
// "uint8_t", "int32_t", ...
std::string_view c_type_name(num_type type);

// Parses @text as a value of @type; throws usage_error naming @option when the
// text is not a number or the value does not fit.
std::int64_t parse_number(std::string_view option, std::string_view text, num_type type);

} // namespace tavik::tool
