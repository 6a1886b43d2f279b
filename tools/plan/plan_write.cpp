// SPDX-License-Identifier: GPL-2.0
#include "tools/plan/plan.h"

#include "tools/read/parameters.h"

namespace tavik::tool {

namespace {

// Writes reads as the text lines that parse_plan takes back. plan_line assembles a line and passes
// its free text through plan_token, which quotes where the parser would otherwise split, shorten
// or lose a word; an empty text becomes "" so that the words after it keep their places. The
// escapes are those split_words undoes, and a newline must be one of them, because the parser cuts
// the text into lines before it looks at quotes.
bool needs_quotes(std::string_view text)
{
	if (text.empty())
		return true;
	for (const char c : text)
		if (c == ' ' || c == '\t' || c == '"' || c == '#' || c == '\\' ||
		    static_cast<unsigned char>(c) < 0x20)
			return true;
	return false;
}

std::string quoted(std::string_view text)
{
	std::string out = "\"";
	for (const char c : text) {
		if (c == '"' || c == '\\')
			out += '\\';
		out += c == '\n'   ? std::string("\\n")
		       : c == '\t' ? std::string("\\t")
				   : std::string(1, c);
	}
	return out + '"';
}

std::string numbers_text(const std::vector<std::int64_t> &values)
{
	std::string text;
	for (const auto v : values)
		text += (text.empty() ? "" : ",") + std::to_string(v);
	return text;
}

// The numeric parameters the reader takes, in the order of the C call.
std::string parameters_text(const plan_read &read)
{
	// Writes just the keys the parser knows, and those the reader takes.
	std::string text;
	for (const auto &p : call_parameters)
		if (p.in_plans && takes(*read.entry, p))
			text += " " + std::string(p.name) + "=" +
				std::to_string(read.args.*p.value);
	return text;
}

} // namespace

std::string plan_token(std::string_view text)
{
	return needs_quotes(text) ? quoted(text) : std::string(text);
}

std::string expect_text(const expectation &expect)
{
	switch (expect.kind) {
	case expect_kind::none:
		return "";
	case expect_kind::ok:
		return "ok";
	case expect_kind::fallback:
		return "fallback";
	case expect_kind::fail:
		return "fail";
	case expect_kind::value:
		break;
	}
	// Numbers are present for scalar, count and array readers, written as 1,2,-3; a string reader
	// leaves them empty and has its text quoted instead.
	return expect.values.empty() ? plan_token(expect.text) : numbers_text(expect.values);
}

std::string plan_line(const plan_read &read)
{
	// Must come before read.entry is used: an unplanned read may have no entry, while a planned
	// one needs it.
	if (!read.unplanned.empty())
		return "# " + (read.from.empty() ? "" : read.from + ": ") + read.function +
		       (read.where.empty() ? "" : " " + plan_token(read.where)) +
		       (read.args.prop.empty() ? "" : " " + plan_token(read.args.prop)) + ": " +
		       read.unplanned;
	std::string line = std::string(read.entry->name) + " " + plan_token(read.where) + " " +
			   plan_token(read.args.prop) + parameters_text(read);
	line += " tag=" + plan_token(read.args.tag);
	if (read.expect.kind != expect_kind::none)
		line += " expect=" + expect_text(read.expect);
	if (!read.from.empty())
		line += " from=" + plan_token(read.from);
	return line;
}

} // namespace tavik::tool
