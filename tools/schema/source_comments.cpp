// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/source_comments.h"

#include "tools/common/source_comment.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

namespace tavik::tool::schema {

namespace {

// Each source file's text, read once for one binding.
using file_texts = std::map<std::string, std::string>;

// Hands out a reference into the map, which stays valid while later files are added because map
// nodes do not move. A file that cannot be opened is kept as empty text, so it is not tried again.
const std::string &text_of(const std::string &file, file_texts &texts)
{
	auto [it, added] = texts.try_emplace(file);
	if (added) {
		std::ifstream in(file);
		it->second.assign(std::istreambuf_iterator<char>(in),
				  std::istreambuf_iterator<char>());
	}
	return it->second;
}

void describe(node_model &node, file_texts &texts)
{
	for (auto &prop : node.properties) {
		if (!prop.comment.empty())
			continue;
		// The last colon splits file from line, so a path with a colon in it stays whole:
		// "a:b.c:12" gives "a:b.c" and 12.
		const auto colon = prop.from.rfind(':');
		if (colon == std::string::npos)
			continue;
		const std::string_view digits = std::string_view(prop.from).substr(colon + 1);
		unsigned line = 0;
		const auto [end, err] =
			std::from_chars(digits.data(), digits.data() + digits.size(), line);
		// from_chars stops at the first non-digit without an error, so the end is compared too:
		// "12a" is skipped, as are an empty and an overflowing number.
		if (err != std::errc() || end != digits.data() + digits.size())
			continue;
		prop.comment =
			tool::comment_above(text_of(prop.from.substr(0, colon), texts), line);
	}
	for (auto &[name, child] : node.children)
		describe(child, texts);
}

} // namespace

std::string comment_above(const std::string &file, unsigned line)
{
	file_texts texts;
	return tool::comment_above(text_of(file, texts), line);
}

void describe_from_source(binding_model &model)
{
	file_texts texts;
	describe(model.node, texts);
}

} // namespace tavik::tool::schema
