// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/binding.h"

#include "host/node.h"
#include "src/dt/kernel_services.h"

#include <strings.h>

namespace tavik::tool::probe {

namespace {

// Asks for one string at a time, skipping i, until the helper returns less than 1 or leaves s
// null. A node without the property gives an empty list, and the strings keep the tree's order,
// which best_entry() relies on.
std::vector<std::string> compatibles_of(const device_node *np)
{
	std::vector<std::string> list;
	for (int i = 0;; ++i) {
		const char *s = nullptr;
		if (of_property_read_string_helper(np, "compatible", &s, 1, i) < 1 || !s)
			return list;
		list.emplace_back(s);
	}
}

// The kernel's own availability rule: no "status", or "okay" / "ok".
std::optional<std::string> disabled_status(const device_node *np)
{
	const char *status = nullptr;
	// A failed read counts as no status, so the node is taken as available.
	if (of_property_read_string(np, "status", &status) != 0)
		return std::nullopt;
	const std::string_view s(status);
	if (s == "okay" || s == "ok")
		return std::nullopt;
	return std::string(s);
}

std::string path_of(const device_node *np)
{
	const std::string p = host::node_path(np);
	return p.empty() ? "/" : p;
}

// The entry the kernel's __of_match_node picks: the one matching the
// node's earliest compatible (compared as of_compat_cmp does: ignoring
// case), the first such entry of the table.
const match_entry *best_entry(const device_node *np, const registered_driver &driver)
{
	const auto list = compatibles_of(np);
	// The node's list is the outer loop, so table order only breaks ties: a node listing "a", "b"
	// against a table of b, a gets the entry for a. The pointer returned points into
	// driver.of_match, so the driver must outlive the binding.
	for (const auto &compat : list)
		for (const auto &entry : driver.of_match)
			if (::strcasecmp(compat.c_str(), entry.compatible.c_str()) == 0)
				return &entry;
	return nullptr;
}

} // namespace

binding bind_driver(const host::device_tree &tree, const registered_driver &driver)
{
	binding b;
	if (driver.of_match.empty()) {
		b.not_bound = "the driver has no of_device_id table" +
			      (driver.driver_name.empty()
				       ? std::string()
				       : " (it binds by the name \"" + driver.driver_name +
						 "\", through a parent driver that is not given)");
		return b;
	}
	std::vector<std::string> refused;
	for (device_node *np : tree.nodes()) {
		const match_entry *entry = best_entry(np, driver);
		if (!entry)
			continue;
		std::optional<std::string> why;
		if (const auto status = disabled_status(np))
			why = path_of(np) + " is disabled (status \"" + *status + "\")";
		// Climbs only while no reason is found, so the nearest disabled ancestor is named. The
		// up->parent() test ends the climb below the root, whose own status is not read.
		for (const device_node *up = np->parent(); !why && up && up->parent();
		     up = up->parent())
			if (const auto status = disabled_status(up))
				why = path_of(np) + " is below " + path_of(up) +
				      ", which is disabled (status \"" + *status + "\")";
		if (why) {
			refused.push_back(*why);
			continue;
		}
		b.nodes.push_back({ np, entry });
	}
	// Refusals are dropped once any node binds; they explain only an empty result.
	if (!b.nodes.empty())
		return b;
	if (!refused.empty()) {
		std::string text;
		for (const auto &r : refused)
			text += (text.empty() ? "" : "; ") + r;
		b.not_bound = text;
		return b;
	}
	std::string list;
	for (const auto &e : driver.of_match)
		list += (list.empty() ? "" : ", ") + e.compatible;
	b.not_bound = "no node is compatible with " + list;
	return b;
}

} // namespace tavik::tool::probe
