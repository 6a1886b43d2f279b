// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/syntax.h"

#include "tools/common/source_comment.h"
#include "tools/driver/clang_cursor.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

namespace tavik::tool::probe {

namespace {

// Reads operators, texts and positions off libclang cursors by tokenizing stretches of source
// again and comparing byte offsets. token_list holds one tokenized range and frees it on
// destruction, so a loop over its tokens must finish while it lives. Operators are sought between
// the offsets where the operands end and start; where a macro blurs those, the code turns to
// expansion locations, which point at the macro's use. An empty string, an empty operator or an
// empty list reports that nothing definite was found.
struct token_list {
	CXTranslationUnit tu;
	CXToken *list = nullptr;
	unsigned count = 0;
	token_list(CXTranslationUnit unit, CXSourceRange range) : tu(unit)
	{
		clang_tokenize(tu, range, &list, &count);
	}
	~token_list() { clang_disposeTokens(tu, list, count); }
	token_list(const token_list &) = delete;
	token_list &operator=(const token_list &) = delete;
	unsigned offset(unsigned i) const
	{
		unsigned off = 0;
		clang_getSpellingLocation(clang_getTokenLocation(tu, list[i]), nullptr, nullptr,
					  nullptr, &off);
		return off;
	}
	std::string spelling(unsigned i) const
	{
		return clang::take(clang_getTokenSpelling(tu, list[i]));
	}
	bool comment(unsigned i) const { return clang_getTokenKind(list[i]) == CXToken_Comment; }
};

// The offset is one past the cursor's last character, so a token that touches the operand, as the
// + in `a+b`, starts exactly there and passes the >= test of tokens_between().
unsigned end_offset(CXCursor c)
{
	unsigned off = 0;
	clang_getSpellingLocation(clang_getRangeEnd(clang_getCursorExtent(c)), nullptr, nullptr,
				  nullptr, &off);
	return off;
}

} // namespace

std::vector<spelled_token> main_file_spelled_tokens(CXTranslationUnit tu)
{
	// The unit's spelling is the name of its main source file, which is how the file handle is
	// found without the caller passing a path.
	const CXFile file =
		clang_getFile(tu, clang::take(clang_getTranslationUnitSpelling(tu)).c_str());
	std::size_t size = 0;
	if (!file || !clang_getFileContents(tu, file, &size))
		return {};
	const CXSourceRange range =
		clang_getRange(clang_getLocationForOffset(tu, file, 0),
			       clang_getLocationForOffset(tu, file, unsigned(size)));
	const token_list tokens(tu, range);
	std::vector<spelled_token> words;
	words.reserve(tokens.count);
	for (unsigned i = 0; i < tokens.count; ++i) {
		spelled_token t { tokens.spelling(i) };
		clang_getSpellingLocation(clang_getTokenLocation(tu, tokens.list[i]), nullptr,
					  &t.line, &t.column, nullptr);
		words.push_back(std::move(t));
	}
	return words;
}

std::vector<std::string> main_file_tokens(CXTranslationUnit tu)
{
	std::vector<std::string> words;
	for (auto &t : main_file_spelled_tokens(tu))
		words.push_back(std::move(t.text));
	return words;
}

std::pair<unsigned, unsigned> start_of(CXCursor c)
{
	unsigned line = 0, column = 0;
	clang_getSpellingLocation(clang_getRangeStart(clang_getCursorExtent(c)), nullptr, &line,
				  &column, nullptr);
	return { line, column };
}

// @open must index a "{": on a word that is no brace the depth stays 0 and @open itself comes
// back. For the words { { } } and @open 0 the depth runs 1, 2, 1, 0 and the result is 3.
std::size_t matching_brace(const std::vector<std::string> &words, std::size_t open)
{
	int depth = 0;
	for (std::size_t i = open; i < words.size(); ++i) {
		depth += words[i] == "{" ? 1 : words[i] == "}" ? -1 : 0;
		if (depth == 0)
			return i;
	}
	return words.size();
}

namespace {

unsigned start_offset(CXCursor c)
{
	unsigned off = 0;
	clang_getSpellingLocation(clang_getRangeStart(clang_getCursorExtent(c)), nullptr, nullptr,
				  nullptr, &off);
	return off;
}

// The tokens of @expr from offset @from up to (not including) @to.
std::vector<std::string> tokens_between(CXCursor expr, unsigned from, unsigned to)
{
	const token_list tokens(clang_Cursor_getTranslationUnit(expr), clang_getCursorExtent(expr));
	std::vector<std::string> found;
	// A comment between the operands (`a ||\n\t/* legacy name */\n\tb`) is
	// no operator.
	for (unsigned i = 0; i < tokens.count; ++i)
		if (tokens.offset(i) >= from && tokens.offset(i) < to && !tokens.comment(i))
			found.push_back(tokens.spelling(i));
	return found;
}

} // namespace

namespace {

struct expansion_point {
	CXFile file = nullptr;
	unsigned offset = 0;
};

expansion_point expansion_start(CXCursor c)
{
	expansion_point p;
	clang_getExpansionLocation(clang_getRangeStart(clang_getCursorExtent(c)), &p.file, nullptr,
				   nullptr, &p.offset);
	return p;
}

// Compound assignments such as += are not in the set, so operator_before() answers "" when one of
// them is the last token.
bool is_binary_operator(const std::string &t)
{
	static const std::set<std::string> ops = { "+",	 "-",  "*",  "/",  "%",	 "<<", ">>",
						   "&",	 "|",  "^",  "&&", "||", "<",  ">",
						   "<=", ">=", "==", "!=", "=",	 "," };
	return ops.contains(t);
}

// An operand that a macro expands to (IS_ENABLED(CONFIG_OF) && x) has its
// tokens in the macro's definition: the operator is then the last token
// written before the right operand where the expression is used, when the
// expression starts before it there (not inside one macro's expansion).
std::string operator_before(CXCursor expr, CXCursor rhs)
{
	// Both points must lie in one file with the expression first. Operands that come out of a
	// single macro use share its offset, and there is then no text between them to search.
	const expansion_point begin = expansion_start(expr), right = expansion_start(rhs);
	if (!begin.file || !clang_File_isEqual(begin.file, right.file) ||
	    begin.offset >= right.offset)
		return "";
	const CXTranslationUnit tu = clang_Cursor_getTranslationUnit(expr);
	const token_list tokens(
		tu, clang_getRange(clang_getLocationForOffset(tu, begin.file, begin.offset),
				   clang_getLocationForOffset(tu, right.file, right.offset)));
	std::string last;
	// Later tokens overwrite earlier ones, so the last one before the right operand remains. For
	// `IS_ENABLED(CONFIG_OF) && x` that is &&, after the macro's name, parentheses and argument
	// have each been replaced.
	for (unsigned i = 0; i < tokens.count; ++i)
		if (tokens.offset(i) < right.offset && !tokens.comment(i))
			last = tokens.spelling(i);
	return is_binary_operator(last) ? last : "";
}

} // namespace

// libclang 14 locates everything a macro expands to at the macro's use, so
// an operator written in a macro's body has no tokens of its own: the one
// token between the operands is the operator, and anything else is not
// known.
std::string binary_operator(CXCursor expr)
{
	const auto sides = clang::children(expr);
	if (sides.size() != 2)
		return "";
	const unsigned lhs_end = end_offset(sides[0]);
	const unsigned rhs_start = start_offset(sides[1]);
	// Operands located at the same macro use can overlap, and then no gap exists to take tokens
	// from. In a plain `a + b` the left side ends at 1, the right starts at 4, and the + at 2
	// falls between.
	if (lhs_end > rhs_start)
		return "";
	const auto between = tokens_between(expr, lhs_end, rhs_start);
	if (between.size() == 1)
		return between[0];
	return operator_before(expr, sides[1]);
}

// Compares what is written on each side of the single operand: `-x` leaves one token before and
// none after, `x++` none before and one after. Any other split, as a macro can cause, yields an
// empty op.
unary_op unary_operator(CXCursor expr)
{
	const auto kids = clang::children(expr);
	if (kids.size() != 1)
		return {};
	const unsigned begin = start_offset(expr), end = end_offset(expr);
	const unsigned inner_begin = start_offset(kids[0]), inner_end = end_offset(kids[0]);
	const auto before = tokens_between(expr, begin, inner_begin);
	const auto after = tokens_between(expr, inner_end, end);
	if (before.size() == 1 && after.empty())
		return { before[0], false };
	if (before.empty() && after.size() == 1)
		return { after[0], true };
	return {};
}

std::string source_text(CXCursor c)
{
	std::string text;
	int depth = 0;
	bool balanced = true;
	for (const auto &word : clang::tokens(c)) {
		depth += word == "(" ? 1 : word == ")" ? -1 : 0;
		// Once the depth has gone below 0 this stays false, so a piece such as `) (` is rejected
		// although its depth ends at 0.
		balanced = balanced && depth >= 0;
		// A space goes in only where two words would otherwise fuse: `sizeof x` keeps one, while
		// `a + b` is joined to `a+b`. The casts are needed because std::isalnum() is undefined for
		// negative char values.
		const bool wordy =
			!text.empty() &&
			(std::isalnum(static_cast<unsigned char>(text.back())) ||
			 text.back() == '_') &&
			(std::isalnum(static_cast<unsigned char>(word[0])) || word[0] == '_');
		text += (wordy ? " " : "") + word;
	}
	// Inside a macro's expansion libclang gives a piece of the macro's
	// call: name the macro instead.
	if (text.empty() || !balanced || depth != 0) {
		const std::string macro = first_token(c);
		return macro.empty() ? "(an expression from a macro)" : macro + "(...)";
	}
	return text;
}

// The file name is compared as a string, so @main_file must be spelled the way clang::where()
// reports it, or the location keeps its own name.
std::string from_text(CXCursor c, const std::string &main_file, const std::string &shown)
{
	const clang::location loc = clang::where(c);
	return (loc.file == main_file ? shown : loc.file) + ":" + std::to_string(loc.line);
}

} // namespace tavik::tool::probe

namespace tavik::tool::probe {

std::vector<int> for_header_slots(CXCursor stmt, const std::vector<CXCursor> &kids)
{
	const token_list tokens(clang_Cursor_getTranslationUnit(stmt), clang_getCursorExtent(stmt));
	std::vector<unsigned> semis;
	// The header's own semicolons stand at depth 1. Those of a statement expression, `({ a; b;
	// })`, are at depth 2 and must not count as separators. The scan ends at the second separator,
	// before the body.
	int depth = 0;
	for (unsigned i = 0; i < tokens.count && semis.size() < 2; ++i) {
		const std::string t = tokens.spelling(i);
		depth += t == "(" ? 1 : t == ")" ? -1 : 0;
		if (t == ";" && depth == 1)
			semis.push_back(tokens.offset(i));
	}
	std::vector<int> slots;
	for (const CXCursor kid : kids) {
		unsigned off = 0;
		clang_getSpellingLocation(clang_getCursorLocation(kid), nullptr, nullptr, nullptr,
					  &off);
		// Without two separators the position says nothing, and every child gets slot 2. In `for
		// (; i < n;)` the semicolons are at 5 and 12, so the child `i < n` between them gets slot
		// 1.
		int slot = 2;
		if (semis.size() == 2)
			slot = off < semis[0] ? 0 : off < semis[1] ? 1 : 2;
		slots.push_back(slot);
	}
	return slots;
}

} // namespace tavik::tool::probe

namespace tavik::tool::probe {

std::string first_token(CXCursor c)
{
	const CXTranslationUnit tu = clang_Cursor_getTranslationUnit(c);
	CXFile file = nullptr;
	unsigned offset = 0;
	clang_getExpansionLocation(clang_getRangeStart(clang_getCursorExtent(c)), &file, nullptr,
				   nullptr, &offset);
	if (!file)
		return "";
	// libclang allocates this single token for the caller, so it has to be released with a count
	// of 1, and only after its spelling has been taken.
	CXToken *token = clang_getToken(tu, clang_getLocationForOffset(tu, file, offset));
	if (!token)
		return "";
	std::string text = clang::take(clang_getTokenSpelling(tu, *token));
	clang_disposeTokens(tu, token, 1);
	return text;
}

} // namespace tavik::tool::probe

namespace tavik::tool::probe {

// This swaps the sides and does not negate: `3 < x` becomes `x > 3`, so "<" maps to ">" and not to
// ">=".
std::optional<std::string> mirrored_comparison(std::string_view op)
{
	static constexpr std::pair<std::string_view, std::string_view> pairs[] = {
		{ "<", ">" },	{ ">", "<" },	{ "<=", ">=" },
		{ ">=", "<=" }, { "==", "==" }, { "!=", "!=" },
	};
	for (const auto &[from, to] : pairs)
		if (op == from)
			return std::string(to);
	return std::nullopt;
}

std::string comment_above(CXCursor c)
{
	const CXTranslationUnit tu = clang_Cursor_getTranslationUnit(c);
	CXFile file = nullptr;
	unsigned offset = 0;
	// The expansion location makes a cursor that comes from a macro look above the line of the
	// macro's use, not above the macro's definition.
	clang_getExpansionLocation(clang_getCursorLocation(c), &file, nullptr, nullptr, &offset);
	std::size_t size = 0;
	// The buffer belongs to the translation unit and is only viewed here, so it is not freed.
	const char *data = file ? clang_getFileContents(tu, file, &size) : nullptr;
	return data ? tool::comment_above_offset(std::string_view(data, size), offset) : "";
}

std::string decl_key(CXCursor decl)
{
	// Going to the canonical cursor first is what gives all redeclarations one key. The offset
	// then separates declarations whose USR alone might not, such as two variables `i` in sibling
	// blocks.
	const CXCursor first = clang_getCanonicalCursor(decl);
	CXFile file = nullptr;
	unsigned offset = 0;
	clang_getExpansionLocation(clang_getCursorLocation(first), &file, nullptr, nullptr,
				   &offset);
	return clang::take(clang_getCursorUSR(first)) + "@" +
	       (file ? clang::take(clang_getFileName(file)) : "") + ":" + std::to_string(offset);
}

} // namespace tavik::tool::probe
