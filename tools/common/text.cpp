// SPDX-License-Identifier: GPL-2.0
#include "tools/common/text.h"

#include <cstddef>
#include <cstdio>

namespace tavik::tool {

namespace {

bool is_control(unsigned char c)
{
	return c < 0x20 || c == 0x7f;
}

std::string hex_escape(unsigned char c)
{
	char buf[5];
	std::snprintf(buf, sizeof(buf), "\\x%02x", c);
	return buf;
}

// Three octal digits always end the escape, unlike \x, which would swallow
// a hex digit that follows.
std::string octal_escape(unsigned char c)
{
	char buf[5];
	std::snprintf(buf, sizeof(buf), "\\%03o", c);
	return buf;
}

bool is_continuation(unsigned char c)
{
	return (c & 0xc0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at @at, or 0 when the byte
// there starts none: overlong forms, surrogates and code points above
// U+10FFFF are not well-formed (RFC 3629).
std::size_t sequence_length(std::string_view text, std::size_t at)
{
	const auto lead = static_cast<unsigned char>(text[at]);
	if (lead < 0x80)
		return 1;
	std::size_t length = 0;
	unsigned char low = 0x80;
	unsigned char high = 0xbf;
	if (lead >= 0xc2 && lead <= 0xdf) {
		length = 2;
	} else if (lead >= 0xe0 && lead <= 0xef) {
		length = 3;
		low = lead == 0xe0 ? 0xa0 : 0x80;
		high = lead == 0xed ? 0x9f : 0xbf;
	} else if (lead >= 0xf0 && lead <= 0xf4) {
		length = 4;
		low = lead == 0xf0 ? 0x90 : 0x80;
		high = lead == 0xf4 ? 0x8f : 0xbf;
	} else {
		return 0;
	}
	if (text.size() - at < length)
		return 0;
	const auto second = static_cast<unsigned char>(text[at + 1]);
	if (second < low || second > high)
		return 0;
	for (std::size_t i = 2; i < length; ++i)
		if (!is_continuation(static_cast<unsigned char>(text[at + i])))
			return 0;
	return length;
}

// @text with each well-formed sequence passed to @keep and each other byte
// to @replace.
template <typename Keep, typename Replace>
std::string rewrite(std::string_view text, Keep keep, Replace replace)
{
	std::string out;
	out.reserve(text.size());
	for (std::size_t at = 0; at < text.size();) {
		const std::size_t length = sequence_length(text, at);
		if (length == 0) {
			out += replace(static_cast<unsigned char>(text[at]));
			++at;
			continue;
		}
		keep(out, text.substr(at, length));
		at += length;
	}
	return out;
}

} // namespace

std::string c_quote(std::string_view text)
{
	std::string quoted = "\"";
	for (const char ch : text) {
		const auto c = static_cast<unsigned char>(ch);
		if (ch == '"' || ch == '\\')
			quoted += { '\\', ch };
		else if (ch == '\n')
			quoted += "\\n";
		else if (ch == '\t')
			quoted += "\\t";
		else if (is_control(c))
			quoted += octal_escape(c);
		else
			quoted += ch;
	}
	return quoted + '"';
}

std::string visible(std::string_view text)
{
	return rewrite(
		text,
		[](std::string &out, std::string_view sequence) {
			const auto c = static_cast<unsigned char>(sequence[0]);
			out += is_control(c) ? hex_escape(c) : std::string(sequence);
		},
		hex_escape);
}

std::string utf8_replaced(std::string_view text)
{
	return rewrite(
		text, [](std::string &out, std::string_view sequence) { out += sequence; },
		[](unsigned char) { return std::string("\xef\xbf\xbd"); });
}

bool is_utf8(std::string_view text)
{
	for (std::size_t at = 0; at < text.size();) {
		const std::size_t length = sequence_length(text, at);
		if (length == 0)
			return false;
		at += length;
	}
	return true;
}

} // namespace tavik::tool
