// SPDX-License-Identifier: GPL-2.0
#include "tools/plan/plan.h"

#include "tools/common/errors.h"
#include "tools/read/parameters.h"
#include "tools/tree/process.h"
#include "tools/tree/tree_input.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik::tool {

namespace {

// A line split into words: spaces separate, double quotes group ('\"',
// '\\', '\n' and '\t' inside), '#' outside quotes ends the line.
std::vector<std::string> split_words(std::string_view line)
{
	std::vector<std::string> words;
	// Optional, to tell no word from an empty one: a bare "" yields an empty word.
	std::optional<std::string> word;
	bool quoted = false;
	for (std::size_t i = 0; i < line.size(); ++i) {
		const char c = line[i];
		if (quoted && c == '\\') {
			// A backslash at the end of the line leaves quoted set, so the line is refused below
			// as unterminated.
			if (++i == line.size())
				break;
			const char e = line[i];
			*word += e == 'n' ? '\n' : e == 't' ? '\t' : e;
		} else if (c == '"') {
			// Quotes may open in the middle of a word: tag="a b" is the single word tag=a b.
			quoted = !quoted;
			if (!word)
				word.emplace();
		} else if (quoted) {
			*word += c;
		} else if (c == '#') {
			// Ends the line even inside a word; what was gathered before it is still added after
			// the loop.
			break;
		} else if (c == ' ' || c == '\t' || c == '\r') {
			// The carriage return counts as a space, so files with CRLF line ends parse the same.
			if (word)
				words.push_back(std::move(*word));
			// A moved-from optional still holds a string, so without the reset the next space
			// would add another word.
			word.reset();
		} else {
			if (!word)
				word.emplace();
			*word += c;
		}
	}
	if (quoted)
		throw usage_error("unterminated quoted text");
	if (word)
		words.push_back(std::move(*word));
	return words;
}

// The key=value words after the first three, by key, each key at most once.
struct keyed_words {
	std::vector<std::pair<std::string, std::string>> items;

	// The pointer leads into items and holds until another item is added.
	const std::string *find(std::string_view key) const
	{
		for (const auto &[k, v] : items)
			if (k == key)
				return &v;
		return nullptr;
	}
};

// Expects at least three words, which parse_words has checked. It accepts a key that plans know,
// without asking whether this reader takes it.
keyed_words split_keys(const std::vector<std::string> &words)
{
	static constexpr std::array<std::string_view, 3> other_keys = { "tag", "expect", "from" };
	const auto known = [](std::string_view key) {
		return std::find(other_keys.begin(), other_keys.end(), key) != other_keys.end() ||
		       std::any_of(call_parameters.begin(), call_parameters.end(),
				   [key](const call_parameter &p) {
					   return p.in_plans && p.name == key;
				   });
	};
	keyed_words keyed;
	for (std::size_t i = 3; i < words.size(); ++i) {
		// Splits at the first equals sign, so the value may contain more of them.
		const auto eq = words[i].find('=');
		if (eq == std::string::npos)
			throw usage_error("'" + words[i] + "' is not key=value");
		std::string key = words[i].substr(0, eq);
		if (!known(key))
			throw usage_error("unknown key '" + key + "'");
		// A repeated key is an error instead of letting the first or last one win.
		if (keyed.find(key))
			throw usage_error(key + "= given twice");
		keyed.items.emplace_back(std::move(key), words[i].substr(eq + 1));
	}
	return keyed;
}

void take_plan_parameters(plan_read &read, const keyed_words &keyed)
{
	// The first function gives a parameter's text, or null when the line leaves it out; the second
	// gives its spelling in a plan, such as "len=".
	const given_parameters given {
		[&keyed](const call_parameter &p) { return keyed.find(p.name); },
		[](const call_parameter &p) { return std::string(p.name) + "="; },
	};
	take_parameters(*read.entry, given, read.args);
}

std::vector<std::string> split_commas(const std::string &text)
{
	std::vector<std::string> parts;
	std::istringstream in(text);
	// An empty part between two commas is kept and reaches parse_number, while a trailing comma
	// adds no part.
	for (std::string part; std::getline(in, part, ',');)
		parts.push_back(part);
	return parts;
}

// An exact value: a text for the string readers, one number for the scalar
// and count readers (the value, the count), comma-separated numbers for the
// arrays, as many as the buffer holds.
expectation exact_value(const plan_read &read, const std::string &text)
{
	const reader_entry &entry = *read.entry;
	expectation expect { expect_kind::value, text, {} };
	// String readers keep values empty, which is how expect_text later knows to write the text.
	if (entry.output == output_kind::string)
		return expect;
	const num_type type =
		entry.output == output_kind::count ? num_type::s32 : entry.options.init;
	// Only arrays are split. For a scalar or a count the whole text must be one number.
	const auto parts = entry.output == output_kind::array ? split_commas(text)
							      : std::vector<std::string> { text };
	for (const auto &part : parts)
		expect.values.push_back(parse_number("expect=", part, type));
	// The size depends on the parameters in args, so these must be taken first. With a buffer of 3
	// elements, expect=1,2 is refused as having 2 values.
	const std::uint32_t elements = buffer_elements(entry, read.args);
	if (entry.output == output_kind::array && expect.values.size() != elements)
		throw usage_error("expect= has " + std::to_string(expect.values.size()) +
				  " values, the buffer " + std::to_string(elements));
	return expect;
}

expectation take_expectation(const plan_read &read, const std::string *text)
{
	if (!text)
		return {};
	// The three keywords are compared before exact values, for string readers too. The quotes are
	// gone by now, so expect="ok" means the same as expect=ok.
	if (*text == "ok")
		return { expect_kind::ok, {}, {} };
	if (*text == "fail")
		return { expect_kind::fail, {}, {} };
	if (*text == "fallback") {
		// Only a scalar reader has a default to store.
		if (read.entry->output != output_kind::scalar)
			throw usage_error(function_name(*read.entry) + " has no fallback value");
		return { expect_kind::fallback, {}, {} };
	}
	return exact_value(read, *text);
}

plan_read parse_words(const std::vector<std::string> &words)
{
	plan_read read;
	// Needs at least one word; parse_plan skips lines without any. The reader is looked up before
	// the words are counted, so that the error about missing ones can name it and say whether it
	// wants a node or a compatible.
	read.entry = find_reader(words[0]);
	if (!read.entry)
		throw usage_error("unknown reader '" + words[0] + "'");
	if (words.size() < 3)
		throw usage_error(function_name(*read.entry) + " needs a " +
				  (read.entry->by_compatible ? "compatible" : "node") +
				  " and a property");
	read.where = words[1];
	read.args.prop = words[2];
	// Stands when the line gives no tag.
	read.args.tag = "plan";
	const keyed_words keyed = split_keys(words);
	take_plan_parameters(read, keyed);
	if (const std::string *tag = keyed.find("tag"))
		read.args.tag = *tag;
	if (const std::string *from = keyed.find("from"))
		read.from = *from;
	// Comes after take_plan_parameters, because exact_value sizes the buffer from args.
	read.expect = take_expectation(read, keyed.find("expect"));
	// A quoted "" passes the word count, so emptiness is tested here; readers by compatible may
	// have it.
	if (!read.entry->by_compatible && read.where.empty())
		throw usage_error("an empty node path");
	return read;
}

// @text with its control characters written as escapes, so that a quoted
// "\n" in a plan's word cannot split the error line that shows it.
std::string one_line_text(std::string_view text)
{
	std::string out;
	for (const char c : text) {
		if (c == '\n')
			out += "\\n";
		else if (c == '\t')
			out += "\\t";
		else if (c == '\r')
			out += "\\r";
		else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
			static constexpr char hex[] = "0123456789abcdef";
			out += "\\x";
			out += hex[(c >> 4) & 0xf];
			out += hex[c & 0xf];
		} else
			out += c;
	}
	return out;
}

// A plan is a few hundred lines; anything far larger is not one.
constexpr std::size_t max_plan_bytes = std::size_t(16) << 20;

} // namespace

std::vector<plan_read> parse_plan(std::string_view text, const std::string &name)
{
	std::vector<plan_read> reads;
	std::size_t line_no = 0;
	std::istringstream in { std::string(text) };
	for (std::string line; std::getline(in, line);) {
		++line_no;
		try {
			const auto words = split_words(line);
			if (!words.empty()) {
				reads.push_back(parse_words(words));
				reads.back().line = line_no;
			}
		} catch (const usage_error &e) {
			throw plan_error(name + ":" + std::to_string(line_no) + ": " +
					 one_line_text(e.what()));
		}
	}
	return reads;
}

std::vector<plan_read> load_plan(const std::string &path)
{
	const bool from_stdin = path == "-";
	const std::string name = from_stdin ? std::string(stdin_name) : path;
	// Opened without blocking: a FIFO no one writes is refused, not waited for.
	unique_fd opened(from_stdin ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
	if (!from_stdin && opened.get() < 0)
		throw plan_error(name + ": cannot open the plan (" + std::strerror(errno) + ")");
	const int fd = from_stdin ? STDIN_FILENO : opened.get();
	struct stat st {};
	if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
		throw plan_error(name + ": a folder, not a plan");
	if (!from_stdin && !S_ISREG(st.st_mode))
		throw plan_error(name + ": not a regular file");
	// Read in pieces, stopping just past the limit: a plan is small, the
	// limit only guards against reading a device or a huge file whole.
	std::string text;
	std::array<char, 1 << 16> piece {};
	while (text.size() <= max_plan_bytes) {
		const ssize_t n = ::read(fd, piece.data(), piece.size());
		if (n < 0 && errno == EINTR)
			continue;
		if (n < 0)
			throw plan_error(name + ": cannot read the plan (" + std::strerror(errno) +
					 ")");
		if (n == 0)
			break;
		text.append(piece.data(), std::size_t(n));
	}
	if (text.size() > max_plan_bytes)
		throw plan_error(name + ": larger than " + std::to_string(max_plan_bytes >> 20) +
				 " MiB, not a plan");
	return parse_plan(text, name);
}

} // namespace tavik::tool
