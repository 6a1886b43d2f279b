// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/file_reads.h"

#include "tools/driver/clang_cursor.h"
#include "tools/probe/kernel_api.h"
#include "tools/probe/syntax.h"

#include <algorithm>
#include <set>

namespace tavik::tool::probe {

// The prefix alone settles the first kind; for other names call_kernel_api() gets no arguments and
// only the is_read flag of its result is used.
bool is_read_function(const std::string &name)
{
	return name.starts_with("tavik_read_") || call_kernel_api(name, {}).is_read;
}

namespace {

std::optional<std::string> property_argument(CXCursor call, const std::string &name)
{
	// Zero-based: the third argument for the tavik_read_ calls, the second for the rest, as in
	// of_property_read_u32(np, "reg", &v).
	const int index = name.starts_with("tavik_read_") ? 2 : 1;
	if (clang_Cursor_getNumArguments(call) <= index)
		return std::nullopt;
	return clang::evaluate(clang_Cursor_getArgument(call, index)).text;
}

} // namespace

std::vector<read_row> reads_in_file(CXTranslationUnit tu, const std::string &main_file,
				    const std::string &shown,
				    const std::vector<std::string> &probes)
{
	std::vector<read_row> rows;
	// Line and column of each read call found in the syntax tree, so that the token pass below
	// does not report it again.
	std::set<std::pair<unsigned, unsigned>> parsed;
	// Seeded with the probes, which count as referenced even if nothing else in the file mentions
	// them.
	std::set<std::string> referenced(probes.begin(), probes.end());
	struct found_call {
		CXCursor c;
		std::string name, function;
	};
	std::vector<found_call> calls;
	const auto visit = [&](CXCursor c, const std::string &function) {
		const auto kind = clang_getCursorKind(c);
		// A bare mention counts as well as a call, so a function stored in a table or passed as a
		// callback is referenced. A function's mention of itself does not count, so recursion
		// alone leaves it unreferenced.
		if (kind == CXCursor_DeclRefExpr || kind == CXCursor_CallExpr) {
			const CXCursor d = clang_getCursorReferenced(c);
			if (clang_getCursorKind(d) == CXCursor_FunctionDecl &&
			    function != clang::spelling(d))
				referenced.insert(clang::spelling(d));
		}
		if (kind != CXCursor_CallExpr)
			return;
		const std::string name = clang::spelling(c);
		if (!is_read_function(name))
			return;
		parsed.insert(start_of(c));
		calls.push_back({ c, name, function });
	};
	for (const CXCursor top : clang::children(clang_getTranslationUnitCursor(tu))) {
		if (!clang_Location_isFromMainFile(clang_getCursorLocation(top)))
			continue;
		const std::string function = clang_getCursorKind(top) == CXCursor_FunctionDecl
						     ? clang::spelling(top)
						     : "";
		clang::walk(top, [&](CXCursor c) { visit(c, function); });
	}
	// Rows are built only after the whole walk, since a function may first be referenced below its
	// own definition.
	for (const auto &[c, name, fn] : calls) {
		read_row row;
		row.from = from_text(c, main_file, shown);
		row.call = name;
		row.property = property_argument(c, name);
		row.status = read_status::not_reached;
		row.reason = referenced.contains(fn) ? "not on any path this board takes"
						     : "in " + fn + "(), which no probe calls";
		rows.push_back(std::move(row));
	}
	// A read whose statement clang dropped leaves only its tokens.
	const auto words = main_file_spelled_tokens(tu);
	// Written as i + 1 < size() because the body looks one token ahead, and so that an empty list
	// does not wrap around.
	for (std::size_t i = 0; i + 1 < words.size(); ++i) {
		if (words[i + 1].text != "(" || !is_read_function(words[i].text) ||
		    parsed.contains({ words[i].line, words[i].column }))
			continue;
		if (i > 0 && (words[i - 1].text == "int" || words[i - 1].text == "*" ||
			      words[i - 1].text == "define"))
			continue; // a declaration or a macro of that name
		read_row row;
		row.from = shown + ":" + std::to_string(words[i].line);
		row.call = words[i].text;
		row.status = read_status::not_evaluated;
		row.reason = "its statement did not parse (a type or macro it uses may be missing)";
		rows.push_back(std::move(row));
	}
	// Merges the two passes into source order. The number is taken after the last colon, so
	// "a:b.c:42" sorts as 42, and std::stoul throws if no number follows it. Being stable, the
	// sort keeps parsed calls ahead of unparsed ones on the same line.
	std::stable_sort(rows.begin(), rows.end(), [](const read_row &a, const read_row &b) {
		const auto line = [](const std::string &from) {
			return std::stoul(from.substr(from.rfind(':') + 1));
		};
		return line(a.from) < line(b.from);
	});
	return rows;
}

} // namespace tavik::tool::probe
