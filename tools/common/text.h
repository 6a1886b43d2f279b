// SPDX-License-Identifier: GPL-2.0
//
// Texts shown to a person or written for another program, one rule for all
// of them: every text output escapes through visible(), every JSON output
// through make_utf8(), every XML output through xml_text().  Names and values come from trees,
// drivers and file names, so they may hold any byte:
// - text for a person (tables, verdict lines, messages): control characters
//   (C0, DEL and C1) and bytes that are not well-formed UTF-8 as \xNN, so
//   that a line stays one line and a terminal is never driven by the input;
// - JSON: bytes that are not well-formed UTF-8 as U+FFFD, the raw bytes kept
//   beside the text (see tools/common/json_text.h);
// - XML (read by a person through a CI system): the five markup characters
//   as entities, and what XML 1.0 forbids even escaped (C0 controls but
//   tab, newline and return, U+FFFE, U+FFFF, ill-formed UTF-8) as \xNN.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavik::tool {

// @text as a C string literal: quoted, with \" \\ \n \t and octal escapes.
std::string c_quote(std::string_view text);

// @text for a person: control characters and ill-formed UTF-8 as \xNN.
std::string visible(std::string_view text);

// @text cut to at most @max_bytes (at a character's start) with "..." and
// the number of bytes left out, then made visible.
std::string visible_cut(std::string_view text, std::size_t max_bytes = 200);

// Whether @text is well-formed UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF).
bool is_utf8(std::string_view text);

// @text with each ill-formed byte replaced by U+FFFD.
std::string utf8_replaced(std::string_view text);

// @text escaped for XML 1.0 content and attribute values.
std::string xml_text(std::string_view text);

// The length of the well-formed UTF-8 character at the start of @text, 0 if
// it does not start with one; @code_point receives its value.
std::size_t utf8_character(std::string_view text, char32_t &code_point);

} // namespace tavik::tool
