// SPDX-License-Identifier: GPL-2.0
#include "tools/probe/binding.h"

#include "host/node.h"
#include "src/dt/kernel_services.h"

namespace tavik::tool::probe {

namespace {

// Why @np is not available, as __of_device_is_available() decides it;
// nullopt when it is.
std::optional<std::string> disabled_status(const device_node *np)
{
	if (host::is_available(np))
		return std::nullopt;
	const char *status = nullptr;
	// A status that cannot be read as a string leaves no text to quote, and building a std::string
	// from a null pointer is undefined, so both cases get a fixed wording.
	if (of_property_read_string(np, "status", &status) != 0 || !status)
		return std::string("an empty status");
	return "status \"" + std::string(status) + "\"";
}

std::string path_of(const device_node *np)
{
	const std::string p = host::node_path(np);
	return p.empty() ? "/" : p;
}

// The entry the kernel's of_match_node() picks for @np, or nullptr.
const match_entry *best_entry(const device_node *np, const registered_driver &driver)
{
	// The copy keeps the order of of_match, so the index best_match() returns also picks the entry
	// there. The result points into @driver, which must therefore outlive the binding that stores
	// it.
	std::vector<std::string> table;
	for (const auto &entry : driver.of_match)
		table.push_back(entry.compatible);
	const auto best = host::best_match(np, table);
	return best ? &driver.of_match[*best] : nullptr;
}

} // namespace

// What to do about a table the preprocessor left out.
constexpr const char *left_out_hint =
	" (give the kernel's build folder with -p: its configuration decides it)";

binding bind_driver(const host::device_tree &tree, const registered_driver &driver)
{
	binding b;
	// Tested before the plain empty table below, which would also catch this case and lose the
	// hint about the build folder.
	if (driver.of_match.empty() && !driver.table_left_out.empty()) {
		b.not_bound = "the driver has no of_device_id table in this parse: " +
			      driver.table_left_out + left_out_hint;
		return b;
	}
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
		// Matching comes first, so a disabled node is reported only when the driver would have
		// matched it.
		const match_entry *entry = best_entry(np, driver);
		if (!entry)
			continue;
		std::optional<std::string> why;
		if (const auto status = disabled_status(np))
			why = path_of(np) + " is disabled (" + *status + ")";
		// Climbs from the parent and stops at the nearest disabled ancestor; for /soc/i2c/codec it
		// tests i2c, then soc. The root has no parent, so its own status is not tested. A node
		// already refused for its own status skips the climb.
		for (const device_node *up = np->parent(); !why && up && up->parent();
		     up = up->parent())
			if (const auto status = disabled_status(up))
				why = path_of(np) + " is below " + path_of(up) +
				      ", which is disabled (" + *status + ")";
		if (why) {
			refused.push_back(*why);
			continue;
		}
		b.nodes.push_back({ np, entry });
	}
	// One bound node is enough: the refusals of other nodes are dropped and not_bound stays unset.
	if (!b.nodes.empty())
		return b;
	if (!refused.empty()) {
		std::string text;
		for (const auto &r : refused)
			text += (text.empty() ? "" : "; ") + r;
		b.not_bound = text;
		return b;
	}
	// Reached only when no node matched the table at all, disabled ones included.
	std::string list;
	for (const auto &e : driver.of_match)
		list += (list.empty() ? "" : ", ") + e.compatible;
	b.not_bound = "no node is compatible with " + list;
	return b;
}

} // namespace tavik::tool::probe
