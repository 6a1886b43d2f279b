// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/source_comments.h"

#include <fstream>
#include <map>
#include <vector>

namespace tavik::tool::schema {

namespace {

std::string trimmed(const std::string &text)
{
	// Only spaces and tabs are stripped; a string of nothing else gives "".
	const auto first = text.find_first_not_of(" \t");
	if (first == std::string::npos)
		return "";
	return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool starts_with(const std::string &text, const char *start)
{
	// Searching backwards from position 0 can match only there, so the rest of the line is not
	// scanned.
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
	// Blank comment lines are dropped, so paragraphs run together with a single '\n' between them.
	for (const auto &l : lines)
		if (!l.empty())
			text += (text.empty() ? "" : "\n") + l;
	return text;
}

using source_lines = std::vector<std::string>;

// Reads a file once and keeps its lines for the rest of the run. A file that cannot be opened is
// kept as an empty list, for which above() returns "". The reference stays valid as more files are
// added, since std::map does not move its elements.
const source_lines &lines_of(const std::string &file)
{
	static std::map<std::string, source_lines> cache;
	auto [it, added] = cache.try_emplace(file);
	if (added) {
		std::ifstream in(file);
		for (std::string l; std::getline(in, l);)
			it->second.push_back(l);
	}
	return it->second;
}

std::string above(const source_lines &lines, unsigned line)
{
	if (line < 2 || line - 1 > lines.size())
		return "";
	std::size_t at = line - 2; // the line above, 0-based
	const std::string last = trimmed(lines[at]);
	std::vector<std::string> found;
	if (starts_with(last, "//")) {
		// Walks upwards, inserting at the front to keep source order. The index is unsigned, so 0
		// has to end the loop before the decrement.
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

void describe(node_model &node)
{
	for (auto &prop : node.properties) {
		if (!prop.comment.empty())
			continue;
		// The last colon separates the line number, so a path may itself contain colons.
		const auto colon = prop.from.rfind(':');
		if (colon == std::string::npos)
			continue;
		const unsigned line =
			static_cast<unsigned>(std::stoul(prop.from.substr(colon + 1)));
		prop.comment = comment_above(prop.from.substr(0, colon), line);
	}
	for (auto &[name, child] : node.children)
		describe(child);
}

} // namespace

std::string comment_above(const std::string &file, unsigned line)
{
	return above(lines_of(file), line);
}

void describe_from_source(binding_model &model)
{
	describe(model.node);
}

} // namespace tavik::tool::schema
