// SPDX-License-Identifier: GPL-2.0
//
// Small conveniences over libclang's C interface: handles that dispose of
// what they own, owned strings, children of a cursor, tokens of its extent,
// constant evaluation, walks.
#pragma once

#include <clang-c/Index.h>

#include <cstdint>
#include <exception>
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

// A walk's visitor and what it threw: an exception must not unwind through
// libclang's own frames, so it is kept and thrown again after the walk.
template <typename F>
struct walk_state {
	F &visit;
	bool main_file_only;
	std::exception_ptr thrown = nullptr;
};

template <typename F>
CXChildVisitResult walk_step(CXCursor c, CXCursor parent, CXClientData data)
{
	auto &state = *static_cast<walk_state<F> *>(data);
	if (state.main_file_only && clang_getCursorKind(parent) == CXCursor_TranslationUnit &&
	    !clang_Location_isFromMainFile(clang_getCursorLocation(c)))
		return CXChildVisit_Continue;
	try {
		state.visit(c);
	} catch (...) {
		state.thrown = std::current_exception();
		return CXChildVisit_Break;
	}
	return CXChildVisit_Recurse;
}

template <typename F>
void walk_below(CXCursor root, F &visit, bool main_file_only)
{
	walk_state<F> state { visit, main_file_only };
	clang_visitChildren(root, walk_step<F>, &state);
	if (state.thrown)
		std::rethrow_exception(state.thrown);
}

} // namespace detail

// Calls @visit(cursor) for @root and every cursor below it, in source order,
// in one pass of libclang's visitor.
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
