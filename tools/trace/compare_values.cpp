// SPDX-License-Identifier: GPL-2.0
#include "tools/trace/compare_values.h"

#include <cstdio>

namespace tavik::tool::trace {

namespace {

// Keeps the low @bits bits, so a tool's -1 held as 64 bits and a traced 4294967295 are the same
// number at 32 bits. A width of 0, or of 64 and more, returns @n whole, as shifting by the full
// width is undefined.
number masked(number n, unsigned bits)
{
	return bits == 0 || bits >= 64 ? n : n & ((number { 1 } << bits) - 1);
}

std::string number_text(number n, const probe::read_type &type)
{
	const number m = masked(n, type.bits);
	if (!type.is_signed)
		return std::to_string(m);
	// A width of 0 counts as 64, because bits - 1 would otherwise wrap to a huge shift.
	const unsigned bits = type.bits == 0 ? 64 : type.bits;
	const number sign = number { 1 } << (bits - 1);
	// Extends the sign by flipping the sign bit and subtracting it again: at 8 bits, 0xff ^ 0x80
	// is 0x7f, and 0x7f - 0x80 is -1, while 0x05 comes back as 5.
	const auto extended = static_cast<std::int64_t>((m ^ sign) - sign);
	return std::to_string(extended);
}

} // namespace

std::string quoted(std::string_view text)
{
	std::string out = "\"";
	for (const char c : text) {
		// char may be signed: through unsigned char the byte 0xc3 prints as \xc3 and not
		// sign-extended to eight digits.
		const auto byte = static_cast<unsigned char>(c);
		if (c == '\\' || c == '"')
			out += std::string("\\") + c;
		else if (c == '\n')
			out += "\\n";
		else if (c == '\t')
			out += "\\t";
		else if (byte < 0x20 || byte >= 0x7f) {
			char hex[5];
			std::snprintf(hex, sizeof(hex), "\\x%02x", byte);
			out += hex;
		} else
			out += c;
	}
	return out + "\"";
}

std::optional<read_value_view> kernel_value(const trace::value &v)
{
	// An empty list still gives a view; only a value of none of these four types gives nullopt,
	// which value_text() shows as "-".
	read_value_view out;
	if (const auto *n = std::get_if<number>(&v))
		out.numbers = { *n };
	else if (const auto *s = std::get_if<std::string>(&v))
		out = { true, {}, { *s } };
	else if (const auto *list = std::get_if<std::vector<number>>(&v))
		out.numbers = *list;
	else if (const auto *strings = std::get_if<std::vector<std::string>>(&v))
		out = { true, {}, *strings };
	else
		return std::nullopt;
	return out;
}

std::optional<read_value_view> tool_value(const probe::read_value &v)
{
	read_value_view out;
	// A negative number wraps to its two's complement here; masked() later cuts it to the reader's
	// width.
	if (const auto *n = std::get_if<std::int64_t>(&v))
		out.numbers = { static_cast<number>(*n) };
	else if (const auto *s = std::get_if<std::string>(&v))
		out = { true, {}, { *s } };
	else if (const auto *list = std::get_if<std::vector<std::int64_t>>(&v))
		for (const auto x : *list)
			out.numbers.push_back(static_cast<number>(x));
	else if (const auto *strings = std::get_if<std::vector<std::string>>(&v))
		out = { true, {}, *strings };
	else
		return std::nullopt;
	return out;
}

bool same_value(const read_value_view &kernel, const read_value_view &tool,
		const probe::read_type &type)
{
	// Text never equals numbers, but two empty values are equal whatever their kind, since nothing
	// was read on either side.
	if (kernel.texts != tool.texts)
		return kernel.numbers.empty() && tool.numbers.empty() && kernel.strings.empty() &&
		       tool.strings.empty();
	if (kernel.texts)
		return kernel.strings == tool.strings;
	if (kernel.numbers.size() != tool.numbers.size())
		return false;
	for (std::size_t i = 0; i < kernel.numbers.size(); ++i)
		if (masked(kernel.numbers[i], type.bits) != masked(tool.numbers[i], type.bits))
			return false;
	return true;
}

std::string value_text(const std::optional<read_value_view> &v, const probe::read_type &type)
{
	if (!v)
		return "-";
	std::string text;
	if (v->texts) {
		for (const auto &s : v->strings)
			text += (text.empty() ? "" : ", ") + quoted(s);
		return v->strings.empty() ? "{}" : text;
	}
	// An array of one element keeps its brackets: <3> for an array, 3 for a scalar.
	if (v->numbers.size() == 1 && !type.is_array)
		return number_text(v->numbers.front(), type);
	for (const auto n : v->numbers)
		text += (text.empty() ? "" : " ") + number_text(n, type);
	return "<" + text + ">";
}

std::string ret_text(const std::optional<std::int64_t> &ret)
{
	return ret ? std::to_string(*ret) : "NULL";
}

} // namespace tavik::tool::trace
