// SPDX-License-Identifier: GPL-2.0
#include "tools/check/targets.h"

#include "src/dt/kernel_services.h"
#include "tools/plan/plan.h"

#include <algorithm>
#include <sstream>

namespace tavik::tool {

namespace {

std::vector<std::string> string_list(const device_node *np, const char *prop)
{
	std::vector<std::string> list;
	const int count = of_property_read_string_helper(np, prop, nullptr, 0, 0);
	for (int i = 0; i < count; ++i) {
		const char *text = nullptr;
		if (of_property_read_string_helper(np, prop, &text, 1, i) > 0)
			list.emplace_back(text);
	}
	return list;
}

// As of_device_is_available(): no "status", or "okay" / "ok".
bool is_enabled(const device_node *np)
{
	const char *status = nullptr;
	if (of_property_read_string(np, "status", &status) != 0)
		return true;
	return std::string_view(status) == "okay" || std::string_view(status) == "ok";
}

bool matches(const device_node *np, const std::vector<std::string> &table)
{
	const auto compatibles = string_list(np, "compatible");
	return std::any_of(table.begin(), table.end(), [&](const std::string &c) {
		return std::find(compatibles.begin(), compatibles.end(), c) != compatibles.end();
	});
}

// A node's name without its unit address, as of_node_name_eq() compares it.
std::string base_name(const std::string &path)
{
	const std::string last = path.substr(path.rfind('/') + 1);
	return last.substr(0, last.find('@'));
}

// As of_get_child_by_name(): the first child of @parent called @name.
const device_node *child_by_name(const host::device_tree &tree, const device_node *parent,
				 const std::string &name)
{
	const std::string parent_path = host::node_path(parent);
	for (const device_node *np : tree.nodes()) {
		const std::string path = host::node_path(np);
		if (path.size() > parent_path.size() && path.starts_with(parent_path + "/") &&
		    path.find('/', parent_path.size() + 1) == std::string::npos &&
		    base_name(path) == name)
			return np;
	}
	return nullptr;
}

struct match_spec {
	std::vector<std::string> table;
	std::string child; // empty: the bound node itself
};

match_spec parse_match(std::string_view where)
{
	match_spec spec;
	std::string rest(where.substr(match_prefix.size()));
	const auto slash = rest.find('/');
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
		if (!is_enabled(np) || !matches(np, spec.table))
			continue;
		if (spec.child.empty()) {
			targets.push_back({ np, shown_path(np) });
			continue;
		}
		const device_node *child = child_by_name(tree, np, spec.child);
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
	if (np)
		return { { np, shown_path(np) } };
	std::string why = "no node " + std::string(where);
	if (!where.starts_with('/'))
		why += " (" + tree.why_not_found(where) + ")";
	return { { nullptr, why } };
}

std::string compatible_node_path(const std::string &compatible)
{
	device_node *np = of_find_compatible_node(nullptr, nullptr, compatible.c_str());
	if (!np)
		return "";
	std::string path = shown_path(np);
	of_node_put(np);
	return path;
}

} // namespace tavik::tool
