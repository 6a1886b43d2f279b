// SPDX-License-Identifier: GPL-2.0
#include "tools/common/text.h"

#include <cstdio>

namespace tavik::tool {

namespace {

constexpr std::string_view replacement = "\xef\xbf\xbd"; // U+FFFD

// Covers C0, DEL and C1, so tab and newline count as controls too. A caller that wants its own
// form for those two, as c_quote() does, has to test for them first.
bool is_control(char32_t c)
{
	return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

std::string hex_escape(unsigned char c)
{
	// Four characters and the terminating null: a backslash, x and two digits.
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

// Each character of @text in turn: @on(bytes, code_point, valid), a byte
// that starts no well-formed character given alone with @valid false.
template <typename Visit>
void each_character(std::string_view text, Visit on)
{
	// utf8_character() reads the first byte unchecked, so the text must not be empty when it is
	// called. At least one byte is removed per round, which ends the loop.
	while (!text.empty()) {
		char32_t c = 0;
		const std::size_t n = utf8_character(text, c);
		// With n == 0 one byte is handed over and c is still 0. For E2 82 41 the visitor gets E2
		// alone, 82 alone, then a valid 'A'.
		on(text.substr(0, n ? n : 1), c, n != 0);
		text.remove_prefix(n ? n : 1);
	}
}

bool xml_allowed(char32_t c)
{
	return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) ||
	       (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
}

} // namespace

std::size_t utf8_character(std::string_view text, char32_t &code_point)
{
	const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
	const unsigned char lead = byte(0);
	std::size_t n = 0;
	char32_t c = 0;
	// The smallest code point that needs n bytes. C0 80 decodes to 0, below 0x80, and is refused
	// as overlong.
	char32_t least = 0;
	if (lead < 0x80) {
		code_point = lead;
		return 1;
	}
	if ((lead & 0xe0) == 0xc0) {
		n = 2, c = lead & 0x1f, least = 0x80;
	} else if ((lead & 0xf0) == 0xe0) {
		n = 3, c = lead & 0x0f, least = 0x800;
	} else if ((lead & 0xf8) == 0xf0) {
		n = 4, c = lead & 0x07, least = 0x10000;
	} else {
		return 0;
	}
	if (text.size() < n)
		return 0;
	for (std::size_t i = 1; i < n; i++) {
		if ((byte(i) & 0xc0) != 0x80)
			return 0;
		c = (c << 6) | (byte(i) & 0x3f);
	}
	if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
		return 0;
	// Written on success alone; a caller's value survives a return of 0.
	code_point = c;
	return n;
}

std::string c_quote(std::string_view text)
{
	std::string quoted = "\"";
	// An ill-formed byte arrives with c == 0, so it matches none of the character tests and ends
	// in the octal branch. A control character of several bytes is escaped byte by byte: U+0085 is
	// C2 85 and becomes \302\205.
	each_character(text, [&](std::string_view bytes, char32_t c, bool valid) {
		if (c == '"' || c == '\\')
			quoted += { '\\', char(c) };
		else if (c == '\n')
			quoted += "\\n";
		else if (c == '\t')
			quoted += "\\t";
		else if (valid && !is_control(c))
			quoted += bytes;
		else
			for (const char b : bytes)
				quoted += octal_escape(static_cast<unsigned char>(b));
	});
	return quoted + '"';
}

std::string visible(std::string_view text)
{
	std::string shown;
	each_character(text, [&](std::string_view bytes, char32_t c, bool valid) {
		if (valid && !is_control(c)) {
			shown += bytes;
			return;
		}
		for (const char b : bytes)
			shown += hex_escape(static_cast<unsigned char>(b));
	});
	return shown;
}

std::string visible_cut(std::string_view text, std::size_t max_bytes)
{
	if (text.size() <= max_bytes)
		return visible(text);
	// The limit counts input bytes before escaping, so the result can be longer. text[cut] exists
	// because the text is longer than max_bytes. With "a" followed by C3 A9 and a limit of 2, cut
	// moves from 2 to 1 and the result is "a... (2 more bytes)".
	std::size_t cut = max_bytes;
	while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
		cut--;
	return visible(text.substr(0, cut)) + "... (" + std::to_string(text.size() - cut) +
	       " more bytes)";
}

bool is_utf8(std::string_view text)
{
	bool valid = true;
	// An empty text makes no calls and counts as valid.
	each_character(text, [&](std::string_view, char32_t, bool ok) { valid = valid && ok; });
	return valid;
}

std::string utf8_replaced(std::string_view text)
{
	std::string out;
	each_character(text, [&](std::string_view bytes, char32_t, bool valid) {
		out += valid ? bytes : replacement;
	});
	return out;
}

std::string xml_text(std::string_view text)
{
	std::string out;
	// Validity is tested first, since c means nothing for an ill-formed byte. The input is passed
	// over once, so the '&' of an entity just written is not escaped again.
	each_character(text, [&](std::string_view bytes, char32_t c, bool valid) {
		if (!valid || !xml_allowed(c))
			for (const char b : bytes)
				out += hex_escape(static_cast<unsigned char>(b));
		else if (c == '&')
			out += "&amp;";
		else if (c == '<')
			out += "&lt;";
		else if (c == '>')
			out += "&gt;";
		else if (c == '"')
			out += "&quot;";
		else if (c == '\'')
			out += "&apos;";
		else
			out += bytes;
	});
	return out;
}

} // namespace tavik::tool
