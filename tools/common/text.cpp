// SPDX-License-Identifier: GPL-2.0
#include "tools/common/text.h"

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
	std::string shown;
	for (const char ch : text) {
		const auto c = static_cast<unsigned char>(ch);
		if (is_control(c))
			shown += hex_escape(c);
		else
			shown += ch;
	}
	return shown;
}

} // namespace tavik::tool
