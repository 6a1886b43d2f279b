// SPDX-License-Identifier: GPL-2.0
//
// The generator: the same seed gives the same subtree and calls, the subtree
// it writes is the shape it describes (loaded through dtc into the host
// tree), and the calls reach every reader, twin and extreme they claim to.
#include "gen.h"
#include "tree_writer.h"

#include "host/device_tree.h"
#include "host/node.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr std::uint64_t fixture_seed = 7; // the seed of gen7.dtb, built by CMake

// Each node's name points into its own path, so a copied tree would still point into the old one;
// on the heap the tree stays put while its owner changes.
std::unique_ptr<tavik_gen_tree> make_tree(std::uint64_t seed)
{
	auto tree = std::make_unique<tavik_gen_tree>();
	tavik_gen_make_tree(tree.get(), seed);
	return tree;
}

// Returned as a string because the name buffer belongs to the local call and ends with it.
std::string call_name(const tavik_gen_tree &tree, unsigned int index)
{
	tavik_gen_call call;
	tavik_gen_make_call(&tree, index, &call);
	return call.name;
}

TEST(generator, a_seed_gives_one_subtree_and_one_series_of_calls)
{
	const auto one = make_tree(1), again = make_tree(1), other = make_tree(2);
	EXPECT_EQ(tavik::gen::subtree_dtsi(*one), tavik::gen::subtree_dtsi(*again));
	EXPECT_NE(tavik::gen::subtree_dtsi(*one), tavik::gen::subtree_dtsi(*other));
	// Call 500 made alone is call 500 of the series.
	for (unsigned int i = 0; i < 500; i++)
		call_name(*one, i);
	EXPECT_EQ(call_name(*one, 500), call_name(*again, 500));
	EXPECT_NE(call_name(*one, 500), call_name(*other, 500));
}

TEST(generator, the_subtree_holds_the_shape_it_describes)
{
	// The shape is made afresh and compared with the blob, so fixture_seed and the seed gen7.dtb
	// is built from must change together.
	const auto shape = make_tree(fixture_seed);
	const auto tree = tavik::host::device_tree::from_file(TAVIK_FIXTURES "/gen7.dtb");
	std::set<unsigned int> depths;
	bool odd = false, empty = false, no_final_nul = false;
	for (const tavik_gen_node &n : shape->nodes) {
		SCOPED_TRACE(n.path);
		const device_node *np = tree.find_node(n.path);
		ASSERT_NE(np, nullptr);
		depths.insert(n.depth);
		unsigned int props = 0;
		for (const auto &p : np->properties()) {
			const std::string name = p.name();
			if (name == "name" || name == "compatible")
				continue;
			// Counting while comparing checks order as well as number: p0, p1, ... with no gap,
			// p10 after p9.
			EXPECT_EQ(name, "p" + std::to_string(props++));
			EXPECT_LE(p.length(), TAVIK_GEN_VALUE_MAX) << name;
			const auto *value = static_cast<const char *>(p.value());
			odd = odd || p.length() % 2;
			empty = empty || p.length() == 0;
			// The length test comes first: an empty value has no last byte to read.
			no_final_nul =
				no_final_nul || (p.length() > 0 && value[p.length() - 1] != 0);
		}
		EXPECT_EQ(props, n.props);
	}
	// Depths 0 to 4 make five, so the fixture's seed has to reach the deepest level too.
	EXPECT_EQ(depths.size(), TAVIK_GEN_DEPTH + 1u);
	EXPECT_TRUE(odd && empty && no_final_nul);
}

TEST(generator, ten_thousand_calls_reach_every_reader_and_extreme)
{
	const auto tree = make_tree(1);
	std::set<std::pair<int, int>> readers;
	std::set<std::uint32_t> masks;
	bool huge_len = false, negative_index = false, null_tag = false, null_out = false,
	     wrapping_shape = false;
	for (unsigned int i = 0; i < 10000; i++) {
		tavik_gen_call call;
		tavik_gen_make_call(tree.get(), i, &call);
		const tavik_case &c = call.row;
		readers.insert({ c.reader, c.by_compatible });
		masks.insert(c.level);
		// 0x3fffffff cells of four bytes are 0xfffffffc bytes, which still fits 32 bits; one cell
		// more wraps to 0.
		huge_len = huge_len || (c.reader == CASE_U32_ARRAY && c.value > 0x3fffffff);
		negative_index = negative_index || (c.reader == CASE_STRING_INDEX &&
						    static_cast<int32_t>(c.value) < 0);
		null_tag = null_tag || !c.tag;
		null_out = null_out || c.null_data;
		// Widened before multiplying, since a 32-bit product could never exceed UINT32_MAX:
		// 0x10000 by 0x10000 is 2^32 here but 0 in 32 bits.
		wrapping_shape = wrapping_shape || std::uint64_t { c.row } * c.col > UINT32_MAX;
	}
	// Eleven readers, each looked up by path and by compatible.
	EXPECT_EQ(readers.size(), 22u);
	for (std::uint32_t mask : { 0x00u, 0x07u, 0x08u, 0xf7u, 0xffu })
		EXPECT_TRUE(masks.count(mask)) << mask;
	EXPECT_TRUE(huge_len && negative_index && null_tag && null_out && wrapping_shape);
}

} // namespace
