// SPDX-License-Identifier: GPL-2.0
#include "tools/common/source_comment.h"

#include <vector>

namespace tavik::tool {

namespace {

std::string trimmed(const std::string &text)
{
	const auto first = text.find_first_not_of(" \t");
	if (first == std::string::npos)
		return "";
	return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool starts_with(const std::string &text, const char *start)
{
	return text.rfind(start, 0) == 0;
}

bool ends_with(const std::string &text, const char *end)
{
	const std::string e = end;
	return text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0;
}

// One line of a comment without its markers: "/*", "*/", a leading "*" or
// "//".
std::string comment_text(std::string line)
{
	line = trimmed(line);
	if (starts_with(line, "//"))
		return trimmed(line.substr(2));
	if (starts_with(line, "/*"))
		line = line.substr(2);
	if (ends_with(line, "*/"))
		line = line.substr(0, line.size() - 2);
	line = trimmed(line);
	if (starts_with(line, "*"))
		line = line.substr(1);
	return trimmed(line);
}

std::string joined(const std::vector<std::string> &lines)
{
	std::string text;
	for (const auto &l : lines)
		if (!l.empty())
			text += (text.empty() ? "" : "\n") + l;
	return text;
}

using source_lines = std::vector<std::string>;

source_lines lines_of(std::string_view source)
{
	source_lines lines;
	for (std::size_t at = 0; at < source.size();) {
		const std::size_t end = std::min(source.find('\n', at), source.size());
		lines.emplace_back(source.substr(at, end - at));
		at = end + 1;
	}
	return lines;
}

std::string above(const source_lines &lines, unsigned line)
{
	if (line < 2 || line - 1 > lines.size())
		return "";
	std::size_t at = line - 2; // the line above, 0-based
	const std::string last = trimmed(lines[at]);
	std::vector<std::string> found;
	if (starts_with(last, "//")) {
		for (;; --at) {
			const std::string l = trimmed(lines[at]);
			if (!starts_with(l, "//"))
				break;
			found.insert(found.begin(), comment_text(l));
			if (at == 0)
				break;
		}
		return joined(found);
	}
	if (!ends_with(last, "*/"))
		return "";
	for (;; --at) {
		const std::string l = trimmed(lines[at]);
		found.insert(found.begin(), comment_text(l));
		if (starts_with(l, "/*")) {
			const auto close = l.find("*/");
			// "/* a */ code; /* b */" is code with comments.
			if (close != std::string::npos && close != l.size() - 2)
				return "";
			return joined(found);
		}
		if (at == 0 || l.find("/*") != std::string::npos)
			return ""; // a comment that starts after code on its line
	}
}

} // namespace

std::string comment_above(std::string_view source, unsigned line)
{
	return above(lines_of(source), line);
}

} // namespace tavik::tool
