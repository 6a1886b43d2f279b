// SPDX-License-Identifier: GPL-2.0
//
// Texts shown to a person: C string literals and log lines with control
// bytes made visible.  Every text output escapes through visible(), every
// JSON or XML output through utf8_replaced(), so that one rule holds for
// bytes a tree or a source can carry.
#pragma once

#include <string>
#include <string_view>

namespace tavik::tool {

// @text as a C string literal: quoted, with \" \\ \n \t and octal escapes.
std::string c_quote(std::string_view text);

// @text with bytes below 0x20, 0x7f and every byte that is not part of a
// well-formed UTF-8 sequence written as \xNN, as /dev/kmsg escapes them, so
// that a record stays on one line and a terminal shows what is there.
std::string visible(std::string_view text);

// @text with each byte that is not part of a well-formed UTF-8 sequence
// replaced by U+FFFD, for formats that must hold valid UTF-8 (JSON, XML).
std::string utf8_replaced(std::string_view text);

// Whether @text is well-formed UTF-8 throughout.
bool is_utf8(std::string_view text);

} // namespace tavik::tool
