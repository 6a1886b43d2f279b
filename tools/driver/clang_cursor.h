// SPDX-License-Identifier: GPL-2.0
//
// Small conveniences over libclang's C interface: handles that dispose of
// what they own, owned strings, children of a cursor, tokens of its extent,
// constant evaluation, walks.
#pragma once

#include <clang-c/Index.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace tavik::tool::clang {

struct index_deleter {
	void operator()(CXIndex index) const { clang_disposeIndex(index); }
};
using index_handle = std::unique_ptr<void, index_deleter>;

struct unit_deleter {
	void operator()(CXTranslationUnit unit) const { clang_disposeTranslationUnit(unit); }
};
using unit_handle = std::unique_ptr<std::remove_pointer_t<CXTranslationUnit>, unit_deleter>;

struct diagnostic_deleter {
	void operator()(CXDiagnostic diagnostic) const { clang_disposeDiagnostic(diagnostic); }
};
using diagnostic_handle = std::unique_ptr<void, diagnostic_deleter>;

// The text of each diagnostic of @unit, in order.
std::vector<std::string> diagnostics(CXTranslationUnit unit);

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

namespace detail {

// Visits every cursor below @root in source order (pre-order) with a stack
// of its own: libclang's visitor recurses once per level it descends into,
// and a function of thousands of statements would overflow the thread's
// stack inside it.  libclang is only asked for one cursor's children at a
// time, so an exception from @visit never unwinds through its frames.
template <typename F>
void walk_below(CXCursor root, F &visit, bool main_file_only)
{
	std::vector<CXCursor> pending = children(root);
	if (main_file_only)
		std::erase_if(pending, [](CXCursor c) {
			return !clang_Location_isFromMainFile(clang_getCursorLocation(c));
		});
	std::reverse(pending.begin(), pending.end());
	while (!pending.empty()) {
		const CXCursor c = pending.back();
		pending.pop_back();
		visit(c);
		const std::vector<CXCursor> below = children(c);
		pending.insert(pending.end(), below.rbegin(), below.rend());
	}
}

} // namespace detail

// Calls @visit(cursor) for @root and every cursor below it, in source order,
// walked without recursion.
template <typename F>
void walk(CXCursor root, F &&visit)
{
	visit(root);
	detail::walk_below(root, visit, false);
}

// Calls @visit(cursor) for every cursor of @unit written in its main file
// (a header's declarations are not visited), in source order.
template <typename F>
void walk_main_file(CXTranslationUnit unit, F &&visit)
{
	detail::walk_below(clang_getTranslationUnitCursor(unit), visit, true);
}

} // namespace tavik::tool::clang
