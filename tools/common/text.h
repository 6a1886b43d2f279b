// SPDX-License-Identifier: GPL-2.0
//
// Texts shown to a person: C string literals and log lines with control
// bytes made visible.
#pragma once

#include <string>
#include <string_view>

namespace tavik::tool {

// @text as a C string literal: quoted, with \" \\ \n \t and octal escapes.
std::string c_quote(std::string_view text);

// @text with bytes below 0x20 and 0x7f written as \xNN, as /dev/kmsg escapes
// them, so that a record stays on one line.
std::string visible(std::string_view text);

} // namespace tavik::tool
