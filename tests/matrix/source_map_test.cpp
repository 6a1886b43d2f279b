// SPDX-License-Identifier: GPL-2.0
//
// Reading dtc's annotated source back: where each node and property is
// written, how each value is written, and whether a value is written negative.
#include "tools/matrix/source_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace tavik::tool::matrix;

// As dtc 1.6 writes it for a node written in two files.
constexpr const char *annotated = R"(/dts-v1/;

/ { /* a.dtsi:1:3-6:3, b.dts:3:3-14:3 */

	bat: battery { /* a.dtsi:2:15-5:4, b.dts:15:6-15:26 */
		compatible = "simple-battery"; /* a.dtsi:3:3-3:33 */
		neg = <0xffffff38>; /* a.dtsi:4:3-4:18 */
		phandle = <0x01>; /* <no-file>:<no-line> */
	}; /* a.dtsi:2:15-5:4, b.dts:15:6-15:26 */

	node@1 { /* dir:with:colons/b.dts:4:9-13:4 */
		small = [05]; /* b.dts:6:3-6:24 */
		mid = /bits/ 16 <0x05 0x06>; /* b.dts:7:3-7:25 */
		wide = /bits/ 64 <0x05>; /* b.dts:7:3-7:25 */
		s = "a, b", "c;d /* x */"; /* b.dts:8:3-8:22 */
		mixed = "a", <0x01>; /* b.dts:10:3-10:20 */
		empty; /* b.dts:11:3-11:9 */
		child { /* b.dts:12:3-12:15 */
			x = <0x01 0x02>; /* b.dts:12:5-12:15 */
		}; /* b.dts:12:3-12:15 */
	}; /* b.dts:4:9-13:4 */
}; /* a.dtsi:1:3-6:3, b.dts:3:3-14:3 */
)";

// Each lookup matches a line of the annotated text above, so that text and the positions here
// change together.
TEST(SourceMap, PositionsAndKindsOfNodesAndProperties)
{
	const source_map map(annotated);
	// The node is written in two files, and its first position, the one in a.dtsi, is the one
	// given. The text form has the file and the starting line, without the column.
	EXPECT_EQ(map.node("/battery")->text(), "a.dtsi:2");
	// The path has colons of its own, so the line and column cannot be found by splitting at the
	// first one.
	EXPECT_EQ(map.node("/node@1")->text(), "dir:with:colons/b.dts:4");
	EXPECT_EQ(map.node("/node@1/child")->text(), "b.dts:12");
	EXPECT_FALSE(map.node("/missing"));
	EXPECT_EQ(map.property("/battery", "neg")->at->text(), "a.dtsi:4");
	// The property itself is in the map, only without a position.
	EXPECT_FALSE(map.property("/battery", "phandle")->at) << "dtc made it";
	EXPECT_EQ(map.property("/node@1/child", "x")->at->column, 5);
	EXPECT_EQ(map.property("/node@1", "x"), nullptr)
		<< "a child's property is not its parent's";
	// The string 's' has a comma, a semicolon and comment marks inside its quotes, none of which
	// may end the value.
	struct {
		const char *node, *name;
		written_as kind;
	} const kinds[] = {
		{ "/battery", "neg", written_as::cells },
		{ "/battery", "compatible", written_as::text },
		{ "/node@1", "small", written_as::bits8 },
		{ "/node@1", "mid", written_as::bits16 },
		{ "/node@1", "wide", written_as::bits64 },
		{ "/node@1", "s", written_as::text },
		{ "/node@1", "mixed", written_as::mixed },
		{ "/node@1", "empty", written_as::empty },
		{ "/node@1/child", "x", written_as::cells },
	};
	for (const auto &k : kinds) {
		const property_source *p = map.property(k.node, k.name);
		ASSERT_NE(p, nullptr) << k.name;
		EXPECT_EQ(p->kind, k.kind) << k.name;
	}
	EXPECT_TRUE(source_map("").empty());
}

// There are three answers: true when a number is written with a minus sign, even beside others;
// false when all are plain numbers; none for a macro, a label or an expression such as (5 - 3),
// whose minus is an operator.
TEST(SourceMap, NegativeIsToldOnlyFromPlainNumbers)
{
	// A name of this run's own: two suite runs at once must not share it.
	const std::filesystem::path file =
		std::filesystem::temp_directory_path() /
		("tavik-source-map-test-" + std::to_string(::getpid()) + ".dts");
	struct {
		const char *text;
		std::optional<bool> negative;
	} const cases[] = {
		{ "a = <(-200)>;", true },	  { "a = <( - 200) 5>;", true },
		{ "a = <200 0x1f 10U>;", false }, { "a = <(5 - 3)>;", std::nullopt },
		{ "a = <FOO>;", std::nullopt },	  { "a = <(~0)>;", std::nullopt },
		{ "a = <1 FOO>;", std::nullopt }, { "a = <&label>;", std::nullopt },
	};
	for (const auto &c : cases) {
		// The temporary stream is closed at the end of the statement, so the text is on disk
		// before it is read back. Each case overwrites the one before.
		std::ofstream(file) << "\t" << c.text << "\n";
		// The text starts at column 2, after the tab, and the end is the column just past it: "a =
		// <FOO>;" has 10 characters and ends at 12.
		const int end = 2 + static_cast<int>(std::string(c.text).size());
		EXPECT_EQ(written_negative({
				  file.string(),
				  1,
				  2,
				  1,
				  end,
			  }),
			  c.negative)
			<< c.text;
	}
	std::filesystem::remove(file);
	EXPECT_EQ(written_negative({ file.string(), 1, 2, 1, 5 }), std::nullopt) << "no file";
}

} // namespace
