// SPDX-License-Identifier: GPL-2.0
#include "kapi_tree_writer.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tavik::gen {
namespace {

using bytes = std::vector<std::uint8_t>;

// Each property draws from its own stream, after the calls' streams.
constexpr std::uint64_t value_streams = std::uint64_t { 1 } << 40;

class rng {
public:
	rng(std::uint64_t seed, std::uint64_t stream) { tavik_gen_rng_init(&r_, seed, stream); }
	std::uint32_t below(std::uint32_t n) { return tavik_gen_below(&r_, n); }
	std::uint32_t next() { return tavik_gen_u32(&r_); }
	bool one_in(std::uint32_t n) { return below(n) == 0; }

private:
	tavik_gen_rng r_;
};

void append_cell(bytes &out, std::uint32_t v)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void append_text(bytes &out, const std::string &text)
{
	out.insert(out.end(), text.begin(), text.end());
	out.push_back(0);
}

std::uint32_t phandle_of(unsigned int k)
{
	return KAPI_GEN_PHANDLE + k;
}

// What each node's "#tavik-cells" says, or -1 when it has none.
std::vector<int> cells_of(const kapi_gen_tree &tree)
{
	std::vector<int> cells;
	for (unsigned int k = 0; k < KAPI_GEN_NODES; k++) {
		rng r(tree.seed, value_streams + std::uint64_t { k } * 64 + 60);
		cells.push_back(r.one_in(3) ? -1 : static_cast<int>(r.below(4)));
	}
	return cells;
}

bytes cells_value(rng &r)
{
	static constexpr std::array<std::uint32_t, 6> edges = {
		0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0x12345678
	};
	bytes out;
	for (std::uint32_t n = 1 + r.below(KAPI_BUFFER / 4); n > 0; n--)
		append_cell(out, r.one_in(2) ? edges[r.below(edges.size())] : r.next());
	return out;
}

// Bytes of any length, mostly one just off or on an element width.
bytes raw_value(rng &r)
{
	static constexpr std::array<std::uint32_t, 10> lengths = { 1, 2, 3, 4, 5, 6, 7, 8, 12, 16 };
	bytes out(r.one_in(3) ? 1 + r.below(KAPI_BUFFER) : lengths[r.below(lengths.size())]);
	for (auto &b : out)
		b = r.one_in(4) ? 0 : static_cast<std::uint8_t>(r.next());
	return out;
}

// Words of the pool (the calls match against them) and now and then bytes
// of no word; the last one sometimes loses its NUL.
bytes strings_value(rng &r)
{
	bytes out;
	for (std::uint32_t n = 1 + r.below(7); n > 0; n--) {
		std::string word = kapi_gen_word(r.below(KAPI_GEN_WORDS));
		if (r.one_in(6))
			word = std::string(1 + r.below(4), static_cast<char>(0x80 + r.below(0x7f)));
		if (out.size() + word.size() + 1 > KAPI_BUFFER)
			break;
		append_text(out, word);
	}
	if (!out.empty() && r.one_in(6))
		out.pop_back();
	return out;
}

bytes property_value(rng &r)
{
	switch (r.below(10)) {
	case 0:
		return {};
	case 1:
	case 2:
	case 3:
		return raw_value(r);
	case 4:
	case 5:
	case 6:
		return cells_value(r);
	default:
		return strings_value(r);
	}
}

// A phandle list: entries with as many arguments as their node's cells
// ask, now and then one too many or too few, an empty (0) entry, or a
// phandle no node has.
bytes refs_value(rng &r, const std::vector<int> &cells)
{
	bytes out;
	for (std::uint32_t n = 1 + r.below(4); n > 0; n--) {
		if (r.one_in(8)) {
			append_cell(out, 0);
			continue;
		}
		const unsigned int target = r.below(KAPI_GEN_NODES);
		append_cell(out, r.one_in(12) ? KAPI_GEN_PHANDLE - 1 : phandle_of(target));
		int args = cells[target] < 0 ? static_cast<int>(r.below(3)) : cells[target];
		if (r.one_in(6))
			args += r.one_in(2) ? 1 : -1;
		for (int i = 0; i < args; i++)
			append_cell(out, r.below(100));
	}
	return out;
}

bytes compatible_value(rng &r)
{
	bytes out;
	for (std::uint32_t n = 1 + r.below(3); n > 0; n--) {
		std::string text = "tavik-kgen,c" + std::to_string(r.below(KAPI_GEN_COMPATIBLES));
		if (r.one_in(4))
			text[0] = 'T';
		append_text(out, r.one_in(10) ? "" : text);
	}
	return out;
}

bytes status_value(rng &r)
{
	static constexpr std::array<const char *, 7> texts = { "okay",	   "okay",     "ok",
							       "disabled", "disabled", "fail",
							       "reserved" };
	bytes out;
	append_text(out, texts[r.below(texts.size())]);
	if (r.one_in(8))
		out.pop_back();
	return out;
}

// The kernel run sees an element as stored when a byte of it no longer
// holds the buffer's fill (KAPI_FILL), so no value holds that byte: an
// element made of it would not be seen as stored.
std::uint8_t unlike_the_fill(std::uint8_t b)
{
	return b == KAPI_FILL ? KAPI_FILL - 1 : b;
}

void write_property(std::string &out, const std::string &indent, const std::string &name,
		    const bytes &value)
{
	out += indent + name;
	if (!value.empty()) {
		out += " = [";
		char hex[4];
		for (std::size_t i = 0; i < value.size(); i++) {
			std::snprintf(hex, sizeof(hex), i ? " %02x" : "%02x",
				      unlike_the_fill(value[i]));
			out += hex;
		}
		out += "]";
	}
	out += ";\n";
}

// The properties every node may carry beside p0, p1, ...
void write_common(std::string &out, const std::string &indent, const kapi_gen_tree &tree,
		  unsigned int k, const std::vector<int> &cells)
{
	const std::uint64_t stream = value_streams + std::uint64_t { k } * 64;
	rng r(tree.seed, stream + 63);
	if (!r.one_in(6)) {
		bytes phandle;
		append_cell(phandle, phandle_of(k));
		write_property(out, indent, "phandle", phandle);
	}
	if (!r.one_in(3))
		write_property(out, indent, "compatible", compatible_value(r));
	if (r.one_in(2))
		write_property(out, indent, "status", status_value(r));
	if (cells[k] >= 0) {
		bytes value;
		append_cell(value, static_cast<std::uint32_t>(cells[k]));
		if (r.one_in(10))
			value.resize(2);
		write_property(out, indent, KAPI_GEN_CELLS, value);
	}
	if (r.one_in(2))
		write_property(out, indent, "refs", refs_value(r, cells));
	if (r.one_in(3)) {
		bytes gpio;
		append_cell(gpio, phandle_of(r.below(KAPI_GEN_NODES)));
		append_cell(gpio, r.below(8));
		append_cell(gpio, r.below(2));
		write_property(out, indent, "x-gpios", gpio);
	}
	for (const unsigned int length : KAPI_GEN_ODD_LENGTHS) {
		bytes value(length);
		for (auto &b : value)
			b = static_cast<std::uint8_t>(r.next());
		write_property(out, indent, "e" + std::to_string(length), value);
	}
	if (r.one_in(3)) {
		bytes supply;
		append_cell(supply, phandle_of(r.below(KAPI_GEN_NODES)));
		write_property(out, indent, "vdd-supply", supply);
	}
}

void write_node(std::string &out, const kapi_gen_tree &tree, unsigned int k,
		const std::vector<int> &cells)
{
	const kapi_gen_node &n = tree.nodes[k];
	const std::string indent(n.depth + 1, '\t');
	out += std::string(n.depth, '\t') + n.name + " {\n";
	write_common(out, indent, tree, k, cells);
	const std::uint64_t stream = value_streams + std::uint64_t { k } * 64;
	for (unsigned int j = 0; j < n.props; j++) {
		rng r(tree.seed, stream + j);
		write_property(out, indent, "p" + std::to_string(j), property_value(r));
	}
	for (unsigned int child = 1; child < KAPI_GEN_NODES; child++)
		if (tree.nodes[child].parent == k)
			write_node(out, tree, child, cells);
	out += std::string(n.depth, '\t') + "};\n";
}

} // namespace

std::string kapi_subtree_dtsi(const kapi_gen_tree &tree)
{
	std::string out = "// Generated from seed " + std::to_string(tree.seed) + "\n";
	write_node(out, tree, 0, cells_of(tree));
	return out;
}

} // namespace tavik::gen
