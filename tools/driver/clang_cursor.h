// SPDX-License-Identifier: GPL-2.0
//
// Small conveniences over libclang's C interface: owned strings, children of
// a cursor, tokens of its extent, constant evaluation.
#pragma once

#include <clang-c/Index.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavik::tool::clang {

// The text of @s, which is disposed of.
std::string take(CXString s);

std::string spelling(CXCursor c);
std::vector<CXCursor> children(CXCursor c);
// The spellings of the tokens @c covers.
std::vector<std::string> tokens(CXCursor c);

// @c without the implicit casts, parentheses and casts around it.
CXCursor stripped(CXCursor c);

// The file and line where @c is written (its macro's use, for an expansion).
struct location {
	std::string file;
	unsigned line = 0;
	unsigned offset = 0;
};
location where(CXCursor c);

// The value of a constant expression, as clang's evaluator folds it.
struct constant {
	std::optional<std::int64_t> integer;
	std::optional<std::string> text;
};
constant evaluate(CXCursor expr);

// Calls @visit(cursor) for @root and every cursor below it, in source order.
template <typename F>
void walk(CXCursor root, F &&visit)
{
	visit(root);
	for (const CXCursor child : children(root))
		walk(child, visit);
}

} // namespace tavik::tool::clang
