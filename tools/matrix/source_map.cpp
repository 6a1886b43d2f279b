// SPDX-License-Identifier: GPL-2.0
#include "tools/matrix/source_map.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace tavik::tool::matrix {

namespace {

// Builds a lookup from node paths and property names to source positions out of dtc's annotated
// text, and separately reads the original source to find negated cells. The constructor feeds the
// text line by line to parser, whose stack of open nodes turns nested names into full paths and
// whose references fill the map's own members. node and property then only look up.
// written_negative does not use the map: it takes a span, reopens that file and scans the
// characters after the equals sign.
std::string_view trimmed(std::string_view s)
{
	while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
		s.remove_prefix(1);
	while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
		s.remove_suffix(1);
	return s;
}

// "a.dtsi:4:3-4:18, b.dts:15:6-15:26": the first position; none for
// "<no-file>:<no-line>".
std::optional<source_span> first_position(std::string_view comment)
{
	const std::size_t comma = comment.find(", ");
	// A copy, because sscanf below needs a terminated string.
	std::string one(trimmed(comment.substr(0, comma)));
	// FILE:L:C-L:C, where FILE may itself hold ':'.
	const std::size_t dash = one.rfind('-');
	if (dash == std::string::npos)
		return std::nullopt;
	const std::size_t col = one.rfind(':', dash);
	const std::size_t line = col == std::string::npos ? col : one.rfind(':', col - 1);
	if (line == std::string::npos)
		return std::nullopt;
	source_span span;
	span.file = one.substr(0, line);
	if (std::sscanf(one.c_str() + line + 1, "%d:%d-%d:%d", &span.line, &span.column,
			&span.end_line, &span.end_column) != 4)
		return std::nullopt;
	return span;
}

// The kind of one comma-separated piece of a value as dtc writes it.
written_as piece_kind(std::string_view piece)
{
	piece = trimmed(piece);
	if (piece.starts_with("\""))
		return written_as::text;
	if (piece.starts_with("["))
		return written_as::bits8;
	if (piece.starts_with("/bits/ 8 "))
		return written_as::bits8;
	if (piece.starts_with("/bits/ 16 "))
		return written_as::bits16;
	if (piece.starts_with("/bits/ 64 "))
		return written_as::bits64;
	return written_as::cells;
}

// Splits a value at the commas between its pieces, outside strings.
written_as value_kind(std::string_view value)
{
	value = trimmed(value);
	if (value.empty())
		return written_as::empty;
	std::optional<written_as> kind;
	bool in_string = false;
	std::size_t start = 0;
	// Runs one step past the end, where a made-up comma closes the last piece.
	for (std::size_t i = 0; i <= value.size(); i++) {
		const char c = i < value.size() ? value[i] : ',';
		if (in_string) {
			// Skips the escaped character, so that \" does not end the string.
			if (c == '\\')
				i++;
			else if (c == '"')
				in_string = false;
			continue;
		}
		if (c == '"') {
			in_string = true;
		} else if (c == ',') {
			// For "a,b", <1> the comma inside the quotes is passed over, and the pieces text and
			// cells make the value mixed.
			const written_as piece = piece_kind(value.substr(start, i - start));
			if (kind && *kind != piece)
				return written_as::mixed;
			kind = piece;
			start = i + 1;
		}
	}
	return *kind;
}

// Holds references to the source_map's members, so it is used only while that object is being
// constructed.
struct parser {
	std::vector<std::string> stack; // the open nodes' paths
	std::map<std::string, std::optional<source_span>> &nodes;
	std::map<std::string, std::map<std::string, property_source, std::less<>>> &properties;

	void open_node(std::string_view head, std::string_view comment)
	{
		// "label: name" or "name"; labels end in ':'.
		const std::size_t space = head.rfind(' ');
		std::string name(space == std::string_view::npos ? head : head.substr(space + 1));
		std::string path;
		// The outermost node is the root whatever its head says. Below it, "i2c0: i2c@1000" inside
		// "/soc" becomes "/soc/i2c@1000"; a parent of "/" adds nothing, which avoids a double
		// slash.
		if (stack.empty())
			path = "/";
		else
			path = (stack.back() == "/" ? "" : stack.back()) + "/" + name;
		nodes[path] = first_position(comment);
		stack.push_back(path);
	}

	void add_property(std::string_view body, std::string_view comment)
	{
		if (stack.empty())
			return;
		// Without " = " the whole body is the name and the value is empty, which value_kind
		// reports as a flag.
		const std::size_t eq = body.find(" = ");
		const std::string name(trimmed(body.substr(0, eq)));
		const std::string_view value =
			eq == std::string_view::npos ? std::string_view() : body.substr(eq + 3);
		properties[stack.back()][name] = { first_position(comment), value_kind(value) };
	}

	void line(std::string_view text)
	{
		text = trimmed(text);
		std::string_view comment;
		if (text.ends_with("*/")) {
			const std::size_t at = text.rfind("/* ");
			if (at == std::string_view::npos)
				return;
			comment = text.substr(at + 3, text.size() - at - 5);
			text = trimmed(text.substr(0, at));
		}
		if (text.ends_with("{")) {
			open_node(trimmed(text.substr(0, text.size() - 1)), comment);
		} else if (text == "};") {
			if (!stack.empty())
				stack.pop_back();
		} else if (text.ends_with(";") && !text.starts_with("/")) {
			// Lines starting with a slash are directives such as /dts-v1/; and not properties.
			add_property(text.substr(0, text.size() - 1), comment);
		}
	}
};

} // namespace

source_map::source_map(std::string_view annotated)
{
	parser p { {}, nodes_, properties_ };
	while (!annotated.empty()) {
		const std::size_t end = annotated.find('\n');
		p.line(annotated.substr(0, end));
		// Without the npos case, end + 1 would wrap to 0 and the loop would never end.
		annotated.remove_prefix(end == std::string_view::npos ? annotated.size() : end + 1);
	}
}

std::optional<source_span> source_map::node(const std::string &path) const
{
	// None stands for two cases: an unknown path, and a known node whose comment gave no position.
	const auto it = nodes_.find(path);
	return it == nodes_.end() ? std::nullopt : it->second;
}

const property_source *source_map::property(const std::string &path, const std::string &name) const
{
	const auto node = properties_.find(path);
	if (node == properties_.end())
		return nullptr;
	const auto it = node->second.find(name);
	// The pointer leads into the map and is valid only as long as the map is.
	return it == node->second.end() ? nullptr : &it->second;
}

namespace {

// The text of @span in its file, or none when it cannot be read.
std::optional<std::string> span_text(const source_span &span)
{
	std::ifstream in(span.file);
	if (!in)
		return std::nullopt;
	std::string text, line;
	for (int n = 1; n <= span.end_line && std::getline(in, line); n++) {
		if (n < span.line)
			continue;
		// Columns count from 1 and the end column is exclusive: 4:3-4:18 takes 15 characters from
		// offset 2. Lines between the first and last are taken whole.
		const std::size_t from = n == span.line ? std::size_t(span.column - 1) : 0;
		const std::size_t to =
			n == span.end_line ? std::size_t(span.end_column - 1) : line.size();
		// Catches a span that does not fit the file. A column of 0 wraps to a huge value and is
		// caught here too.
		if (from > line.size() || to > line.size() || to < from)
			return std::nullopt;
		text += line.substr(from, to - from) + '\n';
	}
	if (text.empty())
		return std::nullopt;
	return text;
}

} // namespace

std::optional<bool> written_negative(const source_span &span)
{
	const auto text = span_text(span);
	if (!text)
		return std::nullopt;
	// Text without an equals sign is a flag, which has no cell to negate.
	const std::size_t eq = text->find('=');
	if (eq == std::string::npos)
		return false;
	bool negative = false;
	char before = 0; // the last character that is not a space
	bool in_number = false;
	for (std::size_t i = eq + 1; i < text->size(); i++) {
		const auto c = static_cast<unsigned char>((*text)[i]);
		// A space ends a number but leaves before alone, so "( -200)" still counts as a unary
		// minus.
		if (std::isspace(c)) {
			in_number = false;
			continue;
		}
		// A letter outside a number (0x1f, 10U are numbers) is a macro or
		// a label; a string or an operator other than minus may hide
		// the sign.
		if (std::isalpha(c) && !in_number)
			return std::nullopt;
		if (c == '"' || std::strchr("~*/%^|!?:+&", c))
			return std::nullopt;
		// "(-200)" is negative; in "(5 - 3)" the character before the minus is 5, so the sign
		// cannot be told without evaluating.
		if (c == '-') {
			if (before != '(')
				return std::nullopt; // a subtraction
			negative = true;
		}
		// Only a digit starts a number, and letters may then continue it, which lets the x and f
		// of 0x1f pass the letter test above.
		in_number = std::isalnum(c) && (in_number || std::isdigit(c));
		before = static_cast<char>(c);
	}
	return negative;
}

} // namespace tavik::tool::matrix
