// SPDX-License-Identifier: GPL-2.0
#include "tools/trace/trace_fields.h"

#include <charconv>
#include <stdexcept>

namespace tavik::tool::trace {

namespace {

// A recursive-descent reader over one cursor, pos_. Each reading method starts at pos_ and leaves
// it just past what it consumed, which is what lets the next one go on from there; a failure
// throws with the cursor's column.
class field_reader {
public:
	explicit field_reader(std::string_view text) : text_(text) {}

	std::vector<field> all()
	{
		std::vector<field> fields;
		// An empty text gives no fields. A space at the end is consumed as a separator, and one()
		// then fails for want of a field.
		while (pos_ < text_.size()) {
			if (!fields.empty())
				expect(' ', "fields are separated by one space");
			fields.push_back(one());
		}
		return fields;
	}

private:
	std::string_view text_;
	std::size_t pos_ = 0;

	[[noreturn]] void fail(const std::string &why) const
	{
		// Columns count from 1 at the start of the fields, not of the whole event line.
		throw std::invalid_argument(why + " at column " + std::to_string(pos_ + 1));
	}

	bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

	void expect(char c, const std::string &why)
	{
		if (!at(c))
			fail(why);
		++pos_;
	}

	field one()
	{
		const std::size_t eq = text_.find('=', pos_);
		const std::size_t space = text_.find(' ', pos_);
		// An '=' after the next space belongs to a later field, as in "a b=1"; one at pos_ means
		// an empty key. In the last field space is npos, which is larger than any position.
		if (eq == std::string_view::npos || eq > space || eq == pos_)
			fail("a field is not key=value");
		field f;
		f.key = text_.substr(pos_, eq - pos_);
		pos_ = eq + 1;
		// The first character decides the kind: a letter or '_' starts a symbol. Values are
		// consumed whole, so spaces and '=' inside a quoted text split nothing.
		if (pos_ < text_.size() && is_identifier_start(text_[pos_])) {
			f.value = identifier();
			f.symbol = true;
		} else {
			f.value = scalar_or_list();
		}
		return f;
	}

	static bool is_identifier_start(char c)
	{
		return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
	}

	std::string identifier()
	{
		const std::size_t start = pos_;
		while (pos_ < text_.size() && (is_identifier_start(text_[pos_]) ||
					       (text_[pos_] >= '0' && text_[pos_] <= '9')))
			++pos_;
		if (pos_ < text_.size() && text_[pos_] != ' ')
			fail("an unquoted value is not a C identifier");
		return std::string(text_.substr(start, pos_ - start));
	}

	bool alone(char c) const
	{
		// Tells the value "-" from the sign of "-5", which goes on to integer().
		return at(c) && (pos_ + 1 == text_.size() || text_[pos_ + 1] == ' ');
	}

	trace::value scalar_or_list()
	{
		if (at('{'))
			return list();
		if (at('"'))
			return quoted();
		if (alone('-')) {
			++pos_;
			return std::monostate {};
		}
		if (alone('?')) {
			++pos_;
			return not_shown {};
		}
		return integer();
	}

	number integer()
	{
		// The sign is taken by hand, since from_chars reads no minus into an unsigned type.
		// Characters after the digits, as in "12ab", are left for the caller's expect() to refuse.
		const bool negative = at('-');
		const std::size_t start = pos_ + (negative ? 1 : 0);
		number magnitude = 0;
		const char *first = text_.data() + start;
		const char *last = text_.data() + text_.size();
		const auto [end, ec] = std::from_chars(first, last, magnitude);
		if (ec != std::errc() || end == first)
			fail(ec == std::errc::result_out_of_range
				     ? "an integer out of range"
				     : "a value is not an integer, a text, "
				       "a list, - or ?");
		// A negative number may go down to -2^63, a positive one up to 2^64-1.
		if (negative && magnitude > (number { 1 } << 63))
			fail("an integer out of range");
		pos_ = static_cast<std::size_t>(end - text_.data());
		// Two's complement: -5 becomes 2^64-5, which a cast to int64_t turns back into -5.
		return negative ? ~magnitude + 1 : magnitude;
	}

	char escaped()
	{
		const char c = pos_ < text_.size() ? text_[pos_++] : '\0';
		switch (c) {
		case '\\':
		case '"':
			return c;
		case 'n':
			return '\n';
		case 't':
			return '\t';
		case 'x':
			return hex_byte();
		default:
			// Steps back so that the column is that of the unknown letter.
			--pos_;
			fail("a text holds an unknown escape");
		}
	}

	char hex_byte()
	{
		unsigned byte = 0;
		const char *first = text_.data() + pos_;
		// from_chars would take upper-case digits, so they are refused here. With fewer than two
		// characters left it is given an empty range and reads nothing beyond the text.
		const bool lower = pos_ + 2 <= text_.size() && first[0] != '+' &&
				   std::string_view(first, 2).find_first_of("ABCDEF") ==
					   std::string_view::npos;
		const auto [end, ec] = std::from_chars(first, first + (lower ? 2 : 0), byte, 16);
		if (!lower || ec != std::errc() || end != first + 2)
			fail("\\x takes two lower-case hex digits");
		pos_ += 2;
		return static_cast<char>(byte);
	}

	std::string quoted()
	{
		expect('"', "a text starts with a quote");
		std::string out;
		while (!at('"')) {
			if (pos_ >= text_.size())
				fail("a text is not closed");
			const char c = text_[pos_++];
			// The cast keeps bytes from 0x80 up, negative where char is signed, from counting as
			// control characters.
			if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
				fail("a text holds a control character unescaped");
			out += c == '\\' ? escaped() : c;
		}
		++pos_;
		return out;
	}

	trace::value list()
	{
		expect('{', "a list starts with {");
		if (at('}')) {
			++pos_;
			return std::vector<number> {};
		}
		// The first element fixes the list's kind, so {1,"a"} fails in integer() and {"a",1} in
		// quoted().
		if (at('"'))
			return elements<std::string>([this] { return quoted(); });
		return elements<number>([this] { return integer(); });
	}

	template <typename T, typename Next>
	std::vector<T> elements(Next next)
	{
		// Braces make a vector holding the first value, not one of that many elements. After a
		// comma an element must follow, so {1,} is refused.
		std::vector<T> out { next() };
		while (at(',')) {
			++pos_;
			out.push_back(next());
		}
		expect('}', "a list's elements are of one kind, separated by ',' and closed by }");
		return out;
	}
};

} // namespace

std::vector<field> split_fields(std::string_view text)
{
	return field_reader(text).all();
}

} // namespace tavik::tool::trace
