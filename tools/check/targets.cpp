// SPDX-License-Identifier: GPL-2.0
#include "tools/check/targets.h"

#include "src/dt/kernel_services.h"
#include "tools/plan/plan.h"

#include <sstream>

namespace tavik::tool {

namespace {

// Turns a read's NODE field into the nodes it runs on. A field that starts with match_prefix is
// split into a compatible table and an optional child name, and the tree's available nodes are
// filtered against that table; any other field is a single lookup. A target with a null node
// carries the reason in its shown text.
struct match_spec {
	std::vector<std::string> table;
	std::string child; // empty: the bound node itself
};

match_spec parse_match(std::string_view where)
{
	match_spec spec;
	std::string rest(where.substr(match_prefix.size()));
	const auto slash = rest.find('/');
	// Only the first slash splits: after the prefix, "a,b|c,d/port" gives the table {"a,b", "c,d"}
	// and the child "port".
	if (slash != std::string::npos) {
		spec.child = rest.substr(slash + 1);
		rest.resize(slash);
	}
	std::istringstream in(rest);
	for (std::string c; std::getline(in, c, '|');)
		spec.table.push_back(c);
	return spec;
}

std::vector<node_target> bound_targets(const host::device_tree &tree, std::string_view where)
{
	const match_spec spec = parse_match(where);
	std::vector<node_target> targets;
	for (const device_node *np : tree.nodes()) {
		if (!host::is_available(np) || !host::best_match(np, spec.table))
			continue;
		if (spec.child.empty()) {
			targets.push_back({ np, shown_path(np) });
			continue;
		}
		const device_node *child = host::child_by_name(np, spec.child.c_str());
		// A matching node without the child still yields a target, with a null node.
		targets.push_back({ child, child ? shown_path(child)
						 : shown_path(np) + ": no child " + spec.child });
	}
	return targets;
}

} // namespace

std::string shown_path(const device_node *np)
{
	const std::string path = host::node_path(np);
	return path.empty() ? "/" : path;
}

std::vector<node_target> by_node_targets(const host::device_tree &tree, std::string_view where)
{
	if (where.starts_with(match_prefix))
		return bound_targets(tree, where);
	const device_node *np = tree.find_node(where);
	return { { np, np ? shown_path(np) : "no node " + std::string(where) } };
}

std::string compatible_node_path(const std::string &compatible)
{
	device_node *np = of_find_compatible_node(nullptr, nullptr, compatible.c_str());
	if (!np)
		return "";
	std::string path = shown_path(np);
	// The lookup returned the node with a reference held; the path is already copied when it is
	// dropped.
	of_node_put(np);
	return path;
}

} // namespace tavik::tool
