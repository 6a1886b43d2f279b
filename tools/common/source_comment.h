// SPDX-License-Identifier: GPL-2.0
//
// The comment right above a line of C source, as the description of what
// the line reads: the interpreter's rows and the derived binding both take
// it from here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavik::tool {

// The comment that ends on the line above line @line (1-based) of @source: a
// /* */ block or a run of // lines, its markers and leading stars taken off,
// its lines joined with '\n'; "" when the line above is code, blank, or a
// comment that starts after code on its line.
std::string comment_above(std::string_view source, unsigned line);

// The same for the line holding byte @offset of @source: the time it takes
// is the comment's, not the file's.
std::string comment_above_offset(std::string_view source, std::size_t offset);

} // namespace tavik::tool
