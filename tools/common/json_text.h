// SPDX-License-Identifier: GPL-2.0
//
// JSON documents whose strings came from trees, drivers and file names made
// valid: a string member that is not well-formed UTF-8 gets its ill-formed
// bytes replaced by U+FFFD, and a member beside it, its name with "_bytes"
// appended, holds the raw bytes as lowercase hex.  An array of strings gets
// one "_bytes" array beside it, of the same length, with null for each
// string that was already well-formed.  A string with no member name (the
// whole document, or inside an array of arrays) is only replaced.
#pragma once

#include <nlohmann/json.hpp>

namespace tavik::tool {

void make_utf8(nlohmann::json &doc);
void make_utf8(nlohmann::ordered_json &doc);

// @doc dumped with @indent after make_utf8().
std::string utf8_dump(nlohmann::json doc, int indent = 2);
std::string utf8_dump(nlohmann::ordered_json doc, int indent = 2);

} // namespace tavik::tool
