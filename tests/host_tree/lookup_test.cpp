// SPDX-License-Identifier: GPL-2.0
//
// of_find_compatible_node() and node references.
#include "fixture.h"
#include "host/test_hooks.h"

namespace tavik::host::test {
namespace {

class HostTreeLookup : public live_fixture {
protected:
	// The path of the first match, "" for none; the reference is dropped.
	std::string first(const char *compat, const char *type = nullptr)
	{
		device_node *np = of_find_compatible_node(nullptr, type, compat);
		std::string path = np ? node_path(np) : "(none)";
		of_node_put(np);
		return path;
	}
};

TEST_F(HostTreeLookup, MatchesWholeStringsIgnoringCase)
{
	struct row {
		const char *compat;
		const char *type;
		const char *found;
	} rows[] = {
		{ "acme,board", nullptr, "" },		  // the root is searched too
		{ "acme,pmic", nullptr, "/soc/pmic@10" }, // status is ignored
		{ "ACME,PMIC", nullptr, "/soc/pmic@10" },
		{ "acme,pm", nullptr, "(none)" }, // no prefix match
		{ "acme,pmic2", nullptr, "(none)" },
		{ "acme,charger", nullptr, "/soc/charger@20" },
		{ "simple-bus", nullptr, "/soc" }, // a later entry of the list
		{ "acme,charger", "power", "/soc/charger@20" },
		{ "acme,charger", "POWER", "(none)" }, // device_type is case-sensitive
		{ "acme,charger", "", "/soc/charger@20" },
		{ "acme,soc", "power", "(none)" },
		{ "", "power", "/soc/charger@20" }, // type alone still selects
		{ "abcd", nullptr, "/soc/unterm" }, // unterminated last string
		{ "abc", nullptr, "(none)" },
		{ "acme,order", nullptr, "/order" },
		{ "", nullptr, "(none)" },
		{ nullptr, nullptr, "(none)" },
		{ "", "", "(none)" },
		// The kernel folds Latin-1 capitals: 0xE4 matches 0xC4, but the
		// multiplication sign 0xD7 has no lower case.
		{ "acme,\xe4", nullptr, "/soc/latin" },
		{ "ACME,\xc4", nullptr, "/soc/latin" },
		{ "a,\xd7", nullptr, "/soc/times" },
		{ "a,\xf7", nullptr, "(none)" },
	};
	for (const row &r : rows)
		EXPECT_EQ(first(r.compat, r.type), r.found)
			<< (r.compat ? r.compat : "NULL") << " / " << (r.type ? r.type : "NULL");
	for (device_node *np : fixture_tree().nodes())
		EXPECT_EQ(node_refcount(np), 1) << node_path(np);
}

TEST_F(HostTreeLookup, FromIsPutEvenWhenNothingMatches)
{
	device_node *from = of_node_get(node("/soc"));
	EXPECT_EQ(of_find_compatible_node(from, nullptr, nullptr), nullptr);
	EXPECT_EQ(node_refcount(from), 1);
	of_node_get(from);
	EXPECT_EQ(of_find_compatible_node(from, nullptr, "no,such"), nullptr);
	EXPECT_EQ(node_refcount(from), 1);
}

TEST_F(HostTreeLookup, WalksPreOrderFromAfterFromAndBalancesReferences)
{
	std::vector<std::string> seen;
	device_node *np = nullptr;
	while ((np = of_find_compatible_node(np, nullptr, "acme,order"))) {
		EXPECT_EQ(node_refcount(np), 2) << "the match carries a reference";
		seen.push_back(node_path(np));
	}
	const std::vector<std::string> expected = { "/order", "/order/first", "/order/first/deep",
						    "/order/second" };
	EXPECT_EQ(seen, expected);
	for (device_node *n : fixture_tree().nodes())
		EXPECT_EQ(node_refcount(n), 1) << node_path(n);

	// Starting from a node skips it but searches its descendants.
	device_node *from = of_node_get(node("/order/first"));
	np = of_find_compatible_node(from, nullptr, "acme,order");
	EXPECT_EQ(node_path(np), "/order/first/deep");
	EXPECT_EQ(node_refcount(from), 1);
	// Starting after the last match finds nothing, and still puts from.
	device_node *last = of_node_get(node("/order/second"));
	EXPECT_EQ(of_find_compatible_node(last, nullptr, "acme,order"), nullptr);
	EXPECT_EQ(node_refcount(last), 1);
	// A match before from is not found again.
	from = of_node_get(node("/order"));
	EXPECT_EQ(of_find_compatible_node(from, nullptr, "acme,board"), nullptr);
	tavik_node_put(np);
	EXPECT_EQ(node_refcount(np), 1);
}

TEST_F(HostTreeLookup, GetAndPutCountAndAcceptNull)
{
	device_node *np = node("/soc");
	EXPECT_EQ(of_node_get(np), np);
	EXPECT_EQ(of_node_get(np), np);
	EXPECT_EQ(node_refcount(np), 3);
	of_node_put(np);
	tavik_node_put(np);
	EXPECT_EQ(node_refcount(np), 1);
	EXPECT_EQ(of_node_get(nullptr), nullptr);
	of_node_put(nullptr);
	tavik_node_put(nullptr);
	EXPECT_EQ(node_refcount(nullptr), 0);
}

TEST(HostTreeLive, WithoutALiveTreeNothingIsFound)
{
	const device_tree &tree = fixture_tree();
	const device_node *strings = tree.find_node("/strings");
	const char *s = nullptr;
	std::uint32_t v = 0;
	EXPECT_EQ(of_find_compatible_node(nullptr, nullptr, "acme,board"), nullptr);
	EXPECT_EQ(of_property_read_string(strings, "hello", &s), -EINVAL);
	EXPECT_EQ(of_property_read_string_helper(strings, "list", nullptr, 0, 0), -EINVAL);
	EXPECT_EQ(of_property_count_elems_of_size(strings, "cell", 4), -EINVAL);
	EXPECT_EQ(of_property_read_variable_u32_array(strings, "cell", &v, 1, 0), -EINVAL);
	EXPECT_EQ(s, nullptr);

	// Scopes nest: the inner tree is live inside, the outer one again after.
	blob_builder b;
	b.begin("").prop("compatible", "inner").end();
	device_tree inner = device_tree::from_blob(b.finish());
	{
		live_tree outer(tree);
		{
			live_tree live(inner);
			device_node *np = of_find_compatible_node(nullptr, nullptr, "inner");
			EXPECT_EQ(np, inner.root());
			of_node_put(np);
			EXPECT_EQ(of_find_compatible_node(nullptr, nullptr, "acme,board"), nullptr);
		}
		device_node *np = of_find_compatible_node(nullptr, nullptr, "acme,board");
		EXPECT_EQ(np, tree.root());
		of_node_put(np);
	}
	EXPECT_EQ(of_find_compatible_node(nullptr, nullptr, "acme,board"), nullptr);
}

} // namespace
} // namespace tavik::host::test
