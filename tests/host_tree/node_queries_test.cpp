// SPDX-License-Identifier: GPL-2.0
//
// Children, availability and compatible matching, as the kernel's
// for_each_child_of_node(), of_get_child_by_name(), __of_device_is_available()
// and of_match_node() see a node.
#include "fixture.h"

#include <climits>

namespace tavik::host::test {
namespace {

// Checks child listing, lookup by name, availability and compatible scoring on the nodes of
// queries.dtb. The tree is loaded on first use and then shared by the tests, so node pointers stay
// valid from one to the next. at() turns a path into a node, and paths() turns nodes back into
// strings that read well in a failure. No live_tree is set up, so these queries have to work on
// the nodes alone.
const device_tree &queries_tree()
{
	static const device_tree tree = device_tree::from_file(fixture_path("queries.dtb"));
	return tree;
}

device_node *at(const char *path)
{
	// A wrong path is reported here, but null is still returned and the calling test goes on.
	device_node *np = queries_tree().find_node(path);
	EXPECT_NE(np, nullptr) << path;
	return np;
}

std::vector<std::string> paths(const std::vector<device_node *> &nodes)
{
	std::vector<std::string> list;
	for (const device_node *np : nodes)
		list.push_back(node_path(np));
	return list;
}

TEST(HostTreeQueries, ChildrenInBlobOrderWithoutGrandchildren)
{
	EXPECT_EQ(paths(children(at("/parent"))),
		  (std::vector<std::string> { "/parent/cell@1", "/parent/cell@2", "/parent/cellar",
					      "/parent/Cell" }));
	EXPECT_TRUE(children(at("/parent/cell@1")).empty());
	EXPECT_TRUE(children(nullptr).empty());
}

TEST(HostTreeQueries, ChildByNameComparesTheNameBeforeTheUnit)
{
	struct row {
		const char *name;
		const char *found; // nullptr: none
	} rows[] = {
		{ "cell", "/parent/cell@1" }, // the first of two
		{ "Cell", "/parent/Cell" },   // case counts
		{ "cellar", "/parent/cellar" },
		{ "cell@1", nullptr }, // the unit address is not part of the name
		{ "cel", nullptr },
		{ "inner", nullptr }, // a grandchild
		{ "", nullptr },
	};
	for (const row &r : rows) {
		const device_node *np = child_by_name(at("/parent"), r.name);
		// Both sides map null to "(none)", so a missing child compares as text and a null path
		// never reaches the string.
		EXPECT_EQ(np ? node_path(np) : "(none)", r.found ? r.found : "(none)") << r.name;
	}
	EXPECT_EQ(child_by_name(nullptr, "cell"), nullptr);
	EXPECT_EQ(child_by_name(at("/parent"), nullptr), nullptr);
}

TEST(HostTreeQueries, AvailabilityAsTheKernelReadsStatus)
{
	struct row {
		const char *node;
		bool available;
	} rows[] = {
		{ "none", true },      { "okay", true },  { "ok", true },
		{ "disabled", false }, { "caps", false }, { "empty", false },
		{ "longer", false },   { "list", true },  { "unterminated", true },
	};
	for (const row &r : rows)
		EXPECT_EQ(is_available(at(("/status/" + std::string(r.node)).c_str())), r.available)
			<< r.node;
	EXPECT_FALSE(is_available(nullptr));
}

TEST(HostTreeQueries, CompatibleScoreFavoursEarlierStrings)
{
	const device_node *cell1 = at("/parent/cell@1");
	// The score drops by 4 for each step down the node's list: the first string gives INT_MAX / 2,
	// the second 4 less. 0 means no match.
	EXPECT_EQ(compatible_score(cell1, "vendor,other"), INT_MAX / 2);
	EXPECT_EQ(compatible_score(cell1, "acme,cell"), INT_MAX / 2 - 4); // case ignored
	EXPECT_EQ(compatible_score(cell1, "acme,cel"), 0);
	EXPECT_EQ(compatible_score(cell1, ""), 0);
	EXPECT_EQ(compatible_score(cell1, nullptr), 0);
	EXPECT_EQ(compatible_score(at("/parent/cellar"), "acme,cell"), 0); // no compatible
}

TEST(HostTreeQueries, BestMatchIsTheHighestScoreFirstOnATie)
{
	// Position in the node's list decides, not position in the table. In the first row entry 1
	// scores INT_MAX / 2 and entry 0 scores 4 less, so 1 is found. In the fourth row entries 1 and
	// 2 tie and the lower index stays.
	const device_node *cell1 = at("/parent/cell@1");
	struct row {
		std::vector<std::string> table;
		std::optional<std::size_t> found;
	} rows[] = {
		{ { "acme,cell", "vendor,other" }, 1 }, // the node's first string wins
		{ { "vendor,other", "acme,cell" }, 0 },
		{ { "ACME,CELL" }, 0 },
		{ { "x", "acme,cell", "acme,cell" }, 1 },
		{ { "x", "" }, std::nullopt },
		{ {}, std::nullopt },
	};
	for (const row &r : rows)
		EXPECT_EQ(best_match(cell1, r.table), r.found) << testing::PrintToString(r.table);
}

} // namespace
} // namespace tavik::host::test
