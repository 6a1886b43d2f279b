// SPDX-License-Identifier: GPL-2.0
#include "tools/driver/clang_cursor.h"

#include <memory>

namespace tavik::tool::clang {

// Wraps libclang's C calls so that callers get owned strings and vectors instead of handles they
// must dispose of. Spellings, file names and diagnostics pass through take(), which copies the
// text before disposing of the CXString and turns a null text into "". Cursors are still borrowed:
// they are usable only while their translation unit lives.
std::string take(CXString s)
{
	const char *text = clang_getCString(s);
	std::string copy = text ? text : "";
	clang_disposeString(s);
	return copy;
}

std::string spelling(CXCursor c)
{
	return take(clang_getCursorSpelling(c));
}

std::vector<CXCursor> children(CXCursor c)
{
	std::vector<CXCursor> list;
	clang_visitChildren(
		c,
		[](CXCursor child, CXCursor, CXClientData data) {
			static_cast<std::vector<CXCursor> *>(data)->push_back(child);
			// Continue, not Recurse, keeps the list to direct children.
			return CXChildVisit_Continue;
		},
		&list);
	return list;
}

namespace {

// The tokens of an extent, disposed of by scope.
class token_list {
public:
	token_list(CXTranslationUnit tu, CXSourceRange range) : tu_(tu)
	{
		clang_tokenize(tu, range, &list_, &count_);
	}
	~token_list() { clang_disposeTokens(tu_, list_, count_); }
	// A copy would dispose of the same token array twice.
	token_list(const token_list &) = delete;
	token_list &operator=(const token_list &) = delete;
	unsigned size() const { return count_; }
	std::string spelling(unsigned i) const
	{
		return take(clang_getTokenSpelling(tu_, list_[i]));
	}

private:
	CXTranslationUnit tu_;
	CXToken *list_ = nullptr;
	unsigned count_ = 0;
};

} // namespace

std::vector<std::string> tokens(CXCursor c)
{
	const token_list list(clang_Cursor_getTranslationUnit(c), clang_getCursorExtent(c));
	std::vector<std::string> spellings;
	spellings.reserve(list.size());
	for (unsigned i = 0; i < list.size(); ++i)
		spellings.push_back(list.spelling(i));
	return spellings;
}

std::vector<std::string> diagnostics(CXTranslationUnit unit)
{
	std::vector<std::string> texts;
	const unsigned count = clang_getNumDiagnostics(unit);
	for (unsigned i = 0; i < count; ++i) {
		const diagnostic_handle diag(clang_getDiagnostic(unit, i));
		texts.push_back(take(clang_getDiagnosticSpelling(diag.get())));
	}
	return texts;
}

// Steps into the last child until something other than a wrapper is left: (int)(x) goes from the
// cast to the parentheses to x. It stops at a wrapper whose last child is not an expression, or at
// an unexposed one with several children, where following one would lose the others.
CXCursor stripped(CXCursor c)
{
	for (;;) {
		const CXCursorKind kind = clang_getCursorKind(c);
		if (kind != CXCursor_UnexposedExpr && kind != CXCursor_ParenExpr &&
		    kind != CXCursor_CStyleCastExpr)
			return c;
		const auto below = children(c);
		// A cast's first child may name its type.
		if (below.empty() || !clang_isExpression(clang_getCursorKind(below.back())) ||
		    (kind == CXCursor_UnexposedExpr && below.size() != 1))
			return c;
		c = below.back();
	}
}

location where(CXCursor c)
{
	CXFile file = nullptr;
	location loc;
	clang_getExpansionLocation(clang_getCursorLocation(c), &file, &loc.line, nullptr,
				   &loc.offset);
	// A cursor with no source file, such as the translation unit's own, leaves the handle null.
	loc.file = file ? take(clang_getFileName(file)) : "";
	return loc;
}

namespace {

// The bytes of a string literal as libclang spells it: quoted, with C
// escapes.
std::string unquoted(const std::string &literal)
{
	std::string text;
	// The bounds leave out the opening and closing quotes.
	for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
		if (literal[i] != '\\' || i + 2 >= literal.size()) {
			text += literal[i];
			continue;
		}
		const char e = literal[++i];
		if (e >= '0' && e <= '7') {
			int value = 0;
			// Takes at most three octal digits, so \0123 is byte 10 followed by the character 3.
			for (int n = 0; n < 3 && literal[i] >= '0' && literal[i] <= '7'; ++n, ++i)
				value = value * 8 + (literal[i] - '0');
			// The digit loop ends one past the escape, and the outer loop advances again.
			--i;
			text += static_cast<char>(value);
		} else {
			text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
		}
	}
	return text;
}

} // namespace

// Both members stay empty when clang cannot fold the expression or the result is neither an
// integer nor a string literal.
constant evaluate(CXCursor expr)
{
	// clang's evaluator folds a string literal only where it decays to a
	// pointer; an array initializer keeps its literal as it is.
	if (clang_getCursorKind(expr) == CXCursor_StringLiteral)
		return { std::nullopt, unquoted(spelling(expr)) };
	const std::unique_ptr<void, void (*)(CXEvalResult)> result(clang_Cursor_Evaluate(expr),
								   clang_EvalResult_dispose);
	constant value;
	if (!result)
		return value;
	switch (clang_EvalResult_getKind(result.get())) {
	case CXEval_Int:
		// Unsigned values keep their 64 bits, so one above INT64_MAX reads as negative: UINT64_MAX
		// becomes -1.
		value.integer = clang_EvalResult_isUnsignedInt(result.get())
					? static_cast<std::int64_t>(
						  clang_EvalResult_getAsUnsigned(result.get()))
					: clang_EvalResult_getAsLongLong(result.get());
		break;
	case CXEval_StrLiteral:
		// The text belongs to the result, so it is copied before the handle disposes of it.
		value.text = clang_EvalResult_getAsStr(result.get());
		break;
	default:
		break;
	}
	return value;
}

} // namespace tavik::tool::clang
