// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/registration.h"

#include "tools/driver/clang_cursor.h"
#include "tools/probe/syntax.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace tavik::tool::probe {

namespace {

// `.member = value` as clang keeps a designated initializer: the member's
// reference, then the value.
std::optional<CXCursor> designated(CXCursor c, const char *member)
{
	// Exactly two children are required, which leaves out nested designators and plain
	// expressions. Gives the value's cursor, not yet evaluated.
	const auto below = clang::children(c);
	if (below.size() == 2 && clang_getCursorKind(below[0]) == CXCursor_MemberRef &&
	    clang::spelling(below[0]) == member)
		return below[1];
	return std::nullopt;
}

match_entry read_entry(CXCursor entry)
{
	// Walks the whole entry, since the designators may sit at different depths. The compatible is
	// evaluated to a text here, while .data is kept as an expression for runner::match_data() to
	// evaluate later.
	match_entry m;
	clang::walk(entry, [&](CXCursor c) {
		if (const auto v = designated(c, "compatible"))
			if (const auto text = clang::evaluate(*v).text)
				m.compatible = *text;
		if (const auto v = designated(c, "data"))
			m.data = *v;
	});
	return m;
}

void read_cell(CXCursor entry, std::vector<mfd_cell> &cells)
{
	mfd_cell cell;
	for (const CXCursor c : clang::children(entry)) {
		if (const auto v = designated(c, "name"))
			cell.name = clang::evaluate(*v).text.value_or("");
		if (const auto v = designated(c, "of_compatible"))
			cell.of_compatible = clang::evaluate(*v).text.value_or("");
	}
	if (!cell.name.empty())
		cells.push_back(std::move(cell));
}

std::vector<match_entry> read_table(CXCursor var)
{
	std::vector<match_entry> entries;
	for (const CXCursor init : clang::children(var)) {
		if (clang_getCursorKind(init) != CXCursor_InitListExpr)
			continue;
		for (const CXCursor entry : clang::children(init)) {
			match_entry m = read_entry(entry);
			// Drops the empty entry that ends a table, along with entries whose compatible didn't
			// evaluate to a text.
			if (!m.compatible.empty())
				entries.push_back(std::move(m));
		}
	}
	return entries;
}

// Declarations from included headers share the translation unit's top level; this keeps them out.
bool is_main(CXCursor c)
{
	return clang_Location_isFromMainFile(clang_getCursorLocation(c)) != 0;
}

// `.key = NAME` or `.key = of_match_ptr(NAME)` in @words from @i on, up to
// the closing brace of the initializer at @end.
std::string designated_name(const std::vector<std::string> &words, std::size_t begin,
			    std::size_t end, const std::string &key)
{
	// A flat scan that takes the first match at any depth, which is how a .name or .of_match_table
	// inside a nested ".driver = { }" is found. The bound leaves room for the value's word.
	for (std::size_t i = begin; i + 3 < end; ++i) {
		if (words[i] != "." || words[i + 1] != key || words[i + 2] != "=")
			continue;
		std::size_t j = i + 3;
		// Steps over the macro's name and its parenthesis: for "of_match_ptr(ids)" j moves on by
		// two, to "ids".
		if (j + 2 < end && (words[j] == "of_match_ptr" || words[j] == "ACPI_PTR") &&
		    words[j + 1] == "(")
			j += 2;
		return words[j];
	}
	return "";
}

bool is_string_literal(const std::string &word)
{
	return word.size() >= 2 && word.front() == '"' && word.back() == '"';
}

// The string a macro's definition @c stands for when its body is string
// literals alone ("a" "b" is "ab"); none otherwise.
std::optional<std::string> literal_body(CXTranslationUnit tu, CXCursor c)
{
	CXToken *tokens = nullptr;
	unsigned count = 0;
	clang_tokenize(tu, clang_getCursorExtent(c), &tokens, &count);
	std::optional<std::string> text;
	for (unsigned i = 1; i < count; ++i) {
		const std::string word = clang::take(clang_getTokenSpelling(tu, tokens[i]));
		if (!is_string_literal(word)) {
			text.reset();
			break;
		}
		text = text.value_or("") + word.substr(1, word.size() - 2);
	}
	clang_disposeTokens(tu, tokens, count);
	return text;
}

// The string a macro named @name stands for, when its last definition in
// the parse (the file, a header or the command line: KBUILD_MODNAME) is
// string literals; "" otherwise, as a name that is not known.
std::string macro_string(CXTranslationUnit tu, const std::vector<CXCursor> &top,
			 const std::string &name)
{
	std::string text;
	for (const CXCursor c : top)
		if (clang_getCursorKind(c) == CXCursor_MacroDefinition &&
		    clang::spelling(c) == name)
			text = literal_body(tu, c).value_or("");
	return text;
}

// The string `.key = "text"` or `.key = MACRO` gives, MACRO a string.
std::string designated_text(CXTranslationUnit tu, const std::vector<CXCursor> &top,
			    const std::vector<std::string> &words, std::size_t begin,
			    std::size_t end, const std::string &key)
{
	const std::string word = designated_name(words, begin, end, key);
	if (is_string_literal(word))
		return word.substr(1, word.size() - 2);
	return word.empty() || word.front() == '"' ? "" : macro_string(tu, top, word);
}

// The definition of the function @name in the main file, among @top.
std::optional<CXCursor> function_among(const std::vector<CXCursor> &top, const std::string &name)
{
	std::optional<CXCursor> found;
	for (const CXCursor c : top)
		if (clang_getCursorKind(c) == CXCursor_FunctionDecl && is_main(c) &&
		    clang_isCursorDefinition(c) && clang::spelling(c) == name)
			found = c;
	return found;
}

} // namespace

std::optional<CXCursor> find_function(CXTranslationUnit tu, const std::string &name)
{
	return function_among(clang::children(clang_getTranslationUnitCursor(tu)), name);
}

namespace {

// The first line of @text (no line end).
std::string first_line(std::string_view text)
{
	return std::string(text.substr(0, text.find('\n')));
}

} // namespace

std::string table_left_out(CXTranslationUnit tu)
{
	const std::string name = clang::take(clang_getTranslationUnitSpelling(tu));
	const CXFile file = clang_getFile(tu, name.c_str());
	std::size_t size = 0;
	const char *contents = file ? clang_getFileContents(tu, file, &size) : nullptr;
	if (!contents)
		return {};
	const std::string_view text(contents, size);
	const std::unique_ptr<CXSourceRangeList, decltype(&clang_disposeSourceRangeList)> skipped(
		clang_getSkippedRanges(tu, file), clang_disposeSourceRangeList);
	for (unsigned i = 0; skipped && i < skipped->count; ++i) {
		unsigned begin = 0, end = 0, line = 0;
		clang_getSpellingLocation(clang_getRangeStart(skipped->ranges[i]), nullptr, &line,
					  nullptr, &begin);
		clang_getSpellingLocation(clang_getRangeEnd(skipped->ranges[i]), nullptr, nullptr,
					  nullptr, &end);
		if (begin >= end || end > size)
			continue;
		const std::string_view part = text.substr(begin, end - begin);
		const auto at = part.find("of_device_id");
		if (at == std::string_view::npos)
			continue;
		const auto table_line =
			line +
			static_cast<unsigned>(std::count(part.begin(), part.begin() + at, '\n'));
		return std::filesystem::path(name).filename().string() + ":" +
		       std::to_string(table_line) + " has one under '" + first_line(part) +
		       "', which this parse leaves out";
	}
	return {};
}

registration find_registration(CXTranslationUnit tu)
{
	registration reg;
	std::vector<std::pair<std::string, std::vector<match_entry>>> tables;
	// The unit's top-level cursors, the preprocessor's included, listed
	// once: a kernel driver's headers make them many thousands.
	const std::vector<CXCursor> top = clang::children(clang_getTranslationUnitCursor(tu));
	for (const CXCursor c : top) {
		if (clang_getCursorKind(c) != CXCursor_VarDecl || !is_main(c))
			continue;
		const std::string type = clang::take(clang_getTypeSpelling(clang_getCursorType(c)));
		if (type.find("mfd_cell") != std::string::npos) {
			for (const CXCursor init : clang::children(c))
				if (clang_getCursorKind(init) == CXCursor_InitListExpr)
					for (const CXCursor entry : clang::children(init))
						read_cell(entry, reg.cells);
			continue;
		}
		if (type.find("of_device_id") == std::string::npos)
			continue;
		auto entries = read_table(c);
		for (const auto &e : entries)
			if (std::find(reg.compatibles.begin(), reg.compatibles.end(),
				      e.compatible) == reg.compatibles.end())
				reg.compatibles.push_back(e.compatible);
		tables.emplace_back(clang::spelling(c), std::move(entries));
	}
	// The driver structures, from the file's tokens: their types may come
	// from headers the parse lacks, and the variables with them.
	const auto words = main_file_tokens(tu);
	for (std::size_t i = 0; i + 4 < words.size(); ++i) {
		if (words[i] != "struct" ||
		    (words[i + 1] != "platform_driver" && words[i + 1] != "i2c_driver" &&
		     words[i + 1] != "spi_driver") ||
		    words[i + 3] != "=" || words[i + 4] != "{")
			continue;
		const std::size_t end = matching_brace(words, i + 4);
		registered_driver d;
		d.bus = words[i + 1].substr(0, words[i + 1].find('_'));
		d.name = words[i + 2];
		d.probe_name = designated_name(words, i + 4, end, "probe_new");
		if (d.probe_name.empty())
			d.probe_name = designated_name(words, i + 4, end, "probe");
		d.driver_name = designated_text(tu, top, words, i + 4, end, "name");
		d.id_table = designated_name(words, i + 4, end, "id_table");
		const std::string table = designated_name(words, i + 4, end, "of_match_table");
		for (auto &[name, entries] : tables)
			if (name == table)
				d.of_match = entries;
		if (const auto fn = function_among(top, d.probe_name))
			d.probe = *fn;
		for (const CXCursor c : top)
			if (clang_getCursorKind(c) == CXCursor_VarDecl && is_main(c) &&
			    !d.id_table.empty() && clang::spelling(c) == d.id_table &&
			    clang_isCursorDefinition(c))
				d.id_table_var = c;
		reg.drivers.push_back(std::move(d));
		i = end;
	}
	for (auto &d : reg.drivers)
		if (d.of_match.empty())
			d.table_left_out = table_left_out(tu);
	return reg;
}

} // namespace tavik::tool::probe
