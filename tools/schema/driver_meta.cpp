// SPDX-License-Identifier: GPL-2.0
#include "tools/schema/driver_meta.h"

#include "tools/common/errors.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace tavik::tool::schema {

namespace {

// The adjacent string literals of a macro call's argument, joined.
std::string literal_text(const std::string &argument)
{
	// An escaped quote does not end a literal. Escapes are copied as written: "a" "b" gives ab,
	// while \n stays a backslash and an n.
	static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
	std::string text;
	for (auto it = std::sregex_iterator(argument.begin(), argument.end(), literal);
	     it != std::sregex_iterator(); ++it)
		text += (*it)[1].str();
	return text;
}

std::vector<std::string> macro_arguments(const std::string &source, const char *macro)
{
	// The argument has to consist of string literals alone, so a call that passes a macro or
	// another expression is passed over rather than half read.
	const std::regex call(std::string(R"(\b)") + macro +
			      R"(\s*\(((?:\s*"(?:[^"\\]|\\.)*")+)\s*\))");
	std::vector<std::string> found;
	for (auto it = std::sregex_iterator(source.begin(), source.end(), call);
	     it != std::sregex_iterator(); ++it)
		found.push_back(literal_text((*it)[1].str()));
	return found;
}

} // namespace

driver_meta read_driver_meta(const std::string &file)
{
	std::ifstream in(file);
	if (!in)
		throw tool_error("cannot read " + file);
	std::ostringstream text;
	text << in.rdbuf();
	const std::string source = text.str();
	driver_meta meta;
	if (auto d = macro_arguments(source, "MODULE_DESCRIPTION"); !d.empty())
		meta.description = d.front();
	// The whole string has to be a name, one space and an address in angle brackets. An author
	// given by name alone is left out, which may leave the list empty.
	static const std::regex address(R"(^[^<>]*[^<>\s] <[^<>@\s]+@[^<>@\s]+>$)");
	for (const auto &author : macro_arguments(source, "MODULE_AUTHOR"))
		if (std::regex_match(author, address))
			meta.authors.push_back(author);
	return meta;
}

} // namespace tavik::tool::schema
