// SPDX-License-Identifier: GPL-2.0
#include "tools/common/source_comment.h"

#include <optional>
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

// A comment is walked up at most this many lines: a longer one is no
// description, and each read's row would walk all of it.
constexpr unsigned max_comment_lines = 1000;

// The line that ends right before @start, the start of a line, moving @start
// to that line's start; none at the top of @source.
std::optional<std::string> line_before(std::string_view source, std::size_t &start)
{
	if (start == 0 || start > source.size())
		return std::nullopt;
	const std::size_t end = start - 1; // its '\n'
	const std::size_t newline = end == 0 ? std::string_view::npos : source.rfind('\n', end - 1);
	start = newline == std::string_view::npos ? 0 : newline + 1;
	return trimmed(std::string(source.substr(start, end - start)));
}

// The comment ending on the line above the one starting at @start.
std::string above(std::string_view source, std::size_t start)
{
	auto line = line_before(source, start);
	if (!line)
		return "";
	std::vector<std::string> found;
	if (starts_with(*line, "//")) {
		for (; line && starts_with(*line, "//"); line = line_before(source, start)) {
			if (found.size() == max_comment_lines)
				return "";
			found.push_back(comment_text(*line));
		}
		return joined({ found.rbegin(), found.rend() });
	}
	if (!ends_with(*line, "*/"))
		return "";
	for (; line && found.size() < max_comment_lines; line = line_before(source, start)) {
		found.push_back(comment_text(*line));
		if (starts_with(*line, "/*")) {
			const auto close = line->find("*/");
			// "/* a */ code; /* b */" is code with comments.
			if (close != std::string::npos && close != line->size() - 2)
				return "";
			return joined({ found.rbegin(), found.rend() });
		}
		if (line->find("/*") != std::string::npos)
			return ""; // a comment that starts after code on its line
	}
	return "";
}

} // namespace

std::string comment_above(std::string_view source, unsigned line)
{
	std::size_t start = 0;
	for (unsigned n = 1; n < line; ++n) {
		start = source.find('\n', start);
		if (start == std::string_view::npos)
			return "";
		++start;
	}
	return line < 2 ? "" : above(source, start);
}

std::string comment_above_offset(std::string_view source, std::size_t offset)
{
	if (offset > source.size())
		return "";
	const std::size_t newline =
		offset == 0 ? std::string_view::npos : source.rfind('\n', offset - 1);
	return above(source, newline == std::string_view::npos ? 0 : newline + 1);
}

} // namespace tavik::tool
