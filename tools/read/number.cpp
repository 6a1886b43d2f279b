// SPDX-License-Identifier: GPL-2.0
#include "tools/read/number.h"

#include "tools/common/errors.h"

#include <charconv>
#include <optional>

namespace tavik::tool {

// Turns command-line text into an integer that fits a given C type, or throws usage_error with the
// option and text in the message. parse_number takes off the sign, has parse_magnitude read the
// rest as unsigned 64-bit, and checks that against the limits from range_of. The type none has the
// range 0 to 0, so only zero passes for it.
num_range range_of(num_type type)
{
	switch (type) {
	case num_type::u8:
		return { 0, UINT8_MAX };
	case num_type::u16:
		return { 0, UINT16_MAX };
	case num_type::u32:
		return { 0, UINT32_MAX };
	case num_type::s32:
		return { INT32_MIN, INT32_MAX };
	case num_type::none:
		break;
	}
	return { 0, 0 };
}

std::string_view c_type_name(num_type type)
{
	switch (type) {
	case num_type::u8:
		return "uint8_t";
	case num_type::u16:
		return "uint16_t";
	case num_type::u32:
		return "uint32_t";
	case num_type::s32:
		return "int32_t";
	case num_type::none:
		break;
	}
	return "none";
}

namespace {

// The magnitude written in @digits, decimal or with a 0x/0X prefix hex; the
// whole text must be digits.  nullopt when it is not a number; a number too
// large for 64 bits is UINT64_MAX, out of every range.
std::optional<std::uint64_t> parse_magnitude(std::string_view digits)
{
	int base = 10;
	if (digits.size() > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
		base = 16;
		// std::from_chars does not accept a 0x prefix itself. A bare "0x" leaves nothing and is
		// rejected just below.
		digits.remove_prefix(2);
	}
	if (digits.empty())
		return std::nullopt;
	std::uint64_t value = 0;
	const char *end = digits.data() + digits.size();
	auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
	// On overflow from_chars still moves ptr past all the digits, so ptr == end tells a number
	// that is too large from one followed by other text.
	if (ec == std::errc::result_out_of_range && ptr == end)
		return UINT64_MAX;
	if (ec != std::errc() || ptr != end)
		return std::nullopt;
	return value;
}

} // namespace

std::int64_t parse_number(std::string_view option, std::string_view text, num_type type)
{
	const num_range range = range_of(type);
	const std::string where = std::string(option) + " \"" + std::string(text) + "\": ";
	std::string_view digits = text;
	const bool negative = !digits.empty() && digits[0] == '-';
	if (negative) {
		// This refuses even "-0" for unsigned types.
		if (range.min == 0)
			throw usage_error(where + "no minus sign for an unsigned value (" +
					  std::string(c_type_name(type)) + ")");
		digits.remove_prefix(1);
	}
	const auto magnitude = parse_magnitude(digits);
	if (!magnitude)
		throw usage_error(where + "not a number (decimal or 0x hex)");
	// For int32_t the negative limit is 2147483648, one more than the positive one, so -2147483648
	// passes and 2147483648 does not. Negating in 64 bits cannot overflow here.
	const std::uint64_t limit = negative ? std::uint64_t(-range.min) : std::uint64_t(range.max);
	if (*magnitude > limit)
		throw usage_error(where + "out of range for " + std::string(c_type_name(type)) +
				  " (" + std::to_string(range.min) + ".." +
				  std::to_string(range.max) + ")");
	return negative ? -std::int64_t(*magnitude) : std::int64_t(*magnitude);
}

} // namespace tavik::tool
