// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/syntax.h"

#include "tools/driver/clang_cursor.h"

#include <cctype>
#include <memory>

namespace tavik::tool::probe {

namespace {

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
};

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
	const CXFile file =
		clang_getFile(tu, clang::take(clang_getTranslationUnitSpelling(tu)).c_str());
	std::size_t size = 0;
	if (!file || !clang_getFileContents(tu, file, &size))
		return {};
	const CXSourceRange range = clang_getRange(clang_getLocationForOffset(tu, file, 0),
						   clang_getLocationForOffset(tu, file, unsigned(size)));
	const token_list tokens(tu, range);
	std::vector<spelled_token> words;
	words.reserve(tokens.count);
	for (unsigned i = 0; i < tokens.count; ++i) {
		spelled_token t { tokens.spelling(i) };
		clang_getSpellingLocation(clang_getTokenLocation(tu, tokens.list[i]), nullptr, &t.line,
					  &t.column, nullptr);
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

std::string binary_operator(CXCursor expr)
{
	const auto sides = clang::children(expr);
	if (sides.empty())
		return "";
	const unsigned lhs_end = end_offset(sides[0]);
	const token_list tokens(clang_Cursor_getTranslationUnit(expr), clang_getCursorExtent(expr));
	for (unsigned i = 0; i < tokens.count; ++i)
		if (tokens.offset(i) >= lhs_end)
			return tokens.spelling(i);
	return "";
}

unary_op unary_operator(CXCursor expr)
{
	const token_list tokens(clang_Cursor_getTranslationUnit(expr), clang_getCursorExtent(expr));
	if (tokens.count == 0)
		return {};
	const std::string first = tokens.spelling(0);
	const std::string last = tokens.spelling(tokens.count - 1);
	if ((last == "++" || last == "--") && first != "++" && first != "--")
		return { last, true };
	return { first, false };
}

std::string source_text(CXCursor c)
{
	std::string text;
	for (const auto &word : clang::tokens(c)) {
		const bool wordy = !text.empty() &&
				   (std::isalnum(static_cast<unsigned char>(text.back())) ||
				    text.back() == '_') &&
				   (std::isalnum(static_cast<unsigned char>(word[0])) || word[0] == '_');
		text += (wordy ? " " : "") + word;
	}
	return text;
}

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
		clang_getSpellingLocation(clang_getCursorLocation(kid), nullptr, nullptr, nullptr, &off);
		int slot = 2;
		if (semis.size() == 2)
			slot = off < semis[0] ? 0 : off < semis[1] ? 1 : 2;
		slots.push_back(slot);
	}
	return slots;
}

} // namespace tavik::tool::probe
