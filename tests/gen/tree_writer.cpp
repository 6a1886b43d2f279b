// SPDX-License-Identifier: GPL-2.0
#include "tree_writer.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tavik::gen {
namespace {

using bytes = std::vector<std::uint8_t>;

// Each property draws from its own stream, after the calls' streams.
constexpr std::uint64_t value_streams = std::uint64_t { 1 } << 40;

// Holds its own state, so two objects never disturb each other's numbers; within one, adding or
// removing a draw changes whatever is drawn after it.
class rng {
public:
	rng(std::uint64_t seed, std::uint64_t stream) { tavik_gen_rng_init(&r_, seed, stream); }
	std::uint32_t below(std::uint32_t n) { return tavik_gen_below(&r_, n); }
	std::uint32_t next() { return tavik_gen_u32(&r_); }
	bool one_in(std::uint32_t n) { return below(n) == 0; }
	template <typename T, std::size_t N>
	const T &pick(const std::array<T, N> &values)
	{
		// Entries are equally likely, so a table gives a value more weight by repeating it.
		return values[below(N)];
	}

private:
	tavik_gen_rng r_;
};

void append(bytes &out, const std::string &text, bool terminated = true)
{
	out.insert(out.end(), text.begin(), text.end());
	if (terminated)
		out.push_back(0);
}

// An integer as text: the values at every edge kstrtoint has, in decimal,
// hex or octal, with signs, leading zeros, a newline or junk around it.
std::string integer_text(rng &r)
{
	// Magnitudes carry no sign: with "-" put before it, 0x80000000 is the lowest 32-bit int and
	// 0x80000001 is one below it.
	static constexpr std::array<unsigned long long, 14> magnitudes = {
		0,
		1,
		7,
		8,
		42,
		0x7fffffffULL,
		0x80000000ULL,
		0x80000001ULL,
		0xffffffffULL,
		0x100000000ULL,
		0x7fffffffffffffffULL,
		0x8000000000000000ULL,
		0xffffffffffffffffULL,
		1000000,
	};
	const unsigned long long magnitude = r.one_in(3) ? r.next() % 100000 : r.pick(magnitudes);
	static constexpr std::array<const char *, 8> signs = {
		"", "", "", "-", "-", "+", "+-", "--"
	};
	static constexpr std::array<const char *, 8> spaces = { "", "", "", "", "", "", " ", "\t" };
	static constexpr std::array<const char *, 10> tails = { "",   "",   "",	 "",	 "",
								"\n", "\n", " ", "\n\n", "x" };
	// The longest forms, 2^64 - 1 in octal or after "000", take 23 characters and a NUL.
	char digits[40];
	switch (r.below(6)) {
	case 0:
		std::snprintf(digits, sizeof(digits), "0x%llx", magnitude);
		break;
	case 1:
		std::snprintf(digits, sizeof(digits), "0X%llX", magnitude);
		break;
	case 2:
		std::snprintf(digits, sizeof(digits), "0%llo", magnitude);
		break;
	// Decimal digits behind zeros: where a leading 0 means octal, 42 written as "00042" reads as
	// 34, and "0008" holds a digit octal lacks.
	case 3:
		std::snprintf(digits, sizeof(digits), "000%llu", magnitude);
		break;
	default:
		std::snprintf(digits, sizeof(digits), "%llu", magnitude);
		break;
	}
	std::string text = std::string(r.pick(spaces)) + r.pick(signs) + digits + r.pick(tails);
	// Replaces the whole text with a prefix that has no digits or a digit its base does not allow.
	if (r.one_in(20))
		text = r.one_in(2) ? "0x" : "08";
	return text;
}

std::string word(rng &r)
{
	static constexpr char alphabet[] = "abcxyzABC019 -_,.\x80\xe9\xff";
	std::string w;
	// Zero to ten characters; the alphabet's own NUL is left out, so a word never splits into two
	// strings.
	for (std::uint32_t n = r.below(11); n > 0; n--)
		w += alphabet[r.below(sizeof(alphabet) - 1)];
	return w;
}

// Texts one after another, each NUL-terminated, as long as they fit; the
// last one sometimes loses its NUL.
template <typename Text>
bytes text_list(rng &r, Text text)
{
	bytes out;
	for (std::uint32_t n = 1 + r.below(8); n > 0; n--) {
		const std::string t = text(r);
		// The 1 is the NUL still to be added: after five ten-byte words (55 bytes) a sixth would
		// make 66, over the limit of 64.
		if (out.size() + t.size() + 1 > TAVIK_GEN_VALUE_MAX)
			break;
		append(out, t);
	}
	// If the last text is empty, this removes that entry and leaves the NUL of the one before:
	// "ab", "" becomes a terminated "ab".
	if (!out.empty() && r.one_in(6))
		out.pop_back();
	return out;
}

bytes cells(rng &r)
{
	static constexpr std::array<std::uint32_t, 6> edges = {
		0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0x12345678
	};
	bytes out;
	for (std::uint32_t n = 1 + r.below(TAVIK_GEN_VALUE_MAX / 4); n > 0; n--) {
		const std::uint32_t v = r.one_in(2) ? r.pick(edges) : r.next();
		// Most significant byte first, as device-tree cells are stored: 0x12345678 becomes 12 34
		// 56 78.
		for (int shift = 24; shift >= 0; shift -= 8)
			out.push_back(static_cast<std::uint8_t>(v >> shift));
	}
	return out;
}

bytes raw(rng &r)
{
	// The + 1 lets the length reach the maximum itself; 0 is possible too.
	bytes out(r.below(TAVIK_GEN_VALUE_MAX + 1));
	for (auto &b : out)
		b = r.one_in(4) ? 0 : static_cast<std::uint8_t>(r.next());
	return out;
}

// Out of 20: one empty, three raw, three cells, five word lists and eight integer lists.
bytes property_value(rng &r)
{
	switch (r.below(20)) {
	case 0:
		return {};
	case 1:
	case 2:
	case 3:
		return raw(r);
	case 4:
	case 5:
	case 6:
		return cells(r);
	case 7:
	case 8:
	case 9:
	case 10:
	case 11:
		return text_list(r, word);
	default:
		return text_list(r, integer_text);
	}
}

// One to three of the pool's texts in any case, now and then an empty entry
// or a missing final NUL.
bytes compatible_list(rng &r)
{
	bytes out;
	for (std::uint32_t n = 1 + r.below(3); n > 0; n--) {
		char text[32];
		tavik_gen_compatible(r.below(TAVIK_GEN_COMPATIBLES), text, sizeof(text));
		if (r.one_in(4))
			text[0] = 'T';
		append(out, r.one_in(8) ? "" : text);
	}
	// No check for empty is needed: the loop runs at least once and even an empty entry adds its
	// NUL.
	if (r.one_in(12))
		out.pop_back();
	return out;
}

// An empty value gets no "= [...]" and is written as "p3;", a property of length 0; bytes 0x12 and
// 0x34 give "p3 = [12 34];".
void write_property(std::string &out, const std::string &indent, const std::string &name,
		    const bytes &value)
{
	out += indent + name;
	if (!value.empty()) {
		out += " = [";
		char hex[4];
		for (std::size_t i = 0; i < value.size(); i++) {
			std::snprintf(hex, sizeof(hex), i ? " %02x" : "%02x", value[i]);
			out += hex;
		}
		out += "]";
	}
	out += ";\n";
}

void write_node(std::string &out, const tavik_gen_tree &tree, unsigned int k)
{
	const tavik_gen_node &n = tree.nodes[k];
	const std::string indent(n.depth + 1, '\t');
	out += std::string(n.depth, '\t') + n.name + " {\n";
	// Each node owns 64 streams: properties use 0 to 16 at most and the compatible list 63, so a
	// change in how one value is drawn leaves the others as they were.
	const std::uint64_t stream = value_streams + std::uint64_t { k } * 64;
	rng compat(tree.seed, stream + 63);
	if (!compat.one_in(3))
		write_property(out, indent, "compatible", compatible_list(compat));
	for (unsigned int j = 0; j < n.props; j++) {
		rng r(tree.seed, stream + j);
		write_property(out, indent, "p" + std::to_string(j), property_value(r));
	}
	// Starts at 1 because the root names itself as parent; from 0 it would write itself without
	// end. Children come after the properties, as device-tree source requires.
	for (unsigned int child = 1; child < TAVIK_GEN_NODES; child++)
		if (tree.nodes[child].parent == k)
			write_node(out, tree, child);
	out += std::string(n.depth, '\t') + "};\n";
}

} // namespace

// Starting at node 0 is enough: each other node's parent has a lower index, so every chain of
// parents ends at the root.
std::string subtree_dtsi(const tavik_gen_tree &tree)
{
	std::string out = "// Generated from seed " + std::to_string(tree.seed) + "\n";
	write_node(out, tree, 0);
	return out;
}

} // namespace tavik::gen
